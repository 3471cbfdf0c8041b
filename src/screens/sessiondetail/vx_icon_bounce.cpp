/*
 * Scales a view through a fixed table of steps, where the end of each animation starts the next
 * one.
 */
#include "src/screens/sessiondetail/vx_icon_bounce.h"

#include <iterator>

namespace {

void bounceIconStep(std::shared_ptr<platform::ui::View> view,
                    size_t step,
                    std::function<void()> completion) {
  struct Step {
    double scale;
    double duration;
  };
  static constexpr Step kSteps[] = {{1.4, 0.15}, {1, 0.15}, {1.1, 0.1}, {1, 0.1}};
  // Index 4, one past the last entry, ends the chain.
  if (step == std::size(kSteps)) {
    if (completion)
      completion();
    return;
  }
  const Step s = kSteps[step];
  platform::ui::View::animateWithDuration(
      s.duration,
      [view, s] {
        view->setTransform(platform::graphics::AffineTransform::makeScale(s.scale, s.scale));
      },
      [view, step, completion = std::move(completion)](bool) {
        // The finished flag is ignored, so an interrupted step still leads to the next and the
        // completion is still reached. The captured view stays alive throughout.
        bounceIconStep(view, step + 1, completion);
      });
}

}  // namespace

void VXBounceIcon(std::shared_ptr<platform::ui::View> view, std::function<void()> completion) {
  bounceIconStep(std::move(view), 0, std::move(completion));
}
