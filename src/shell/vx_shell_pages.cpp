#include "src/shell/vx_shell_pages.h"

#include "src/shell/tryout_content_view_controller.h"
#include "src/shell/vx_startup_view_controller.h"
#include "src/shell/vx_tour_helper.h"

namespace {

// Keeps the finished callback for the what's-new page: the page holds its target weakly
// and its action strongly, so the action keeps this alive as long as the page.
class VXTourFinishTarget : public platform::Object {
 public:
  explicit VXTourFinishTarget(std::function<void()> finished) : finished_(std::move(finished)) {}
  void finish() const {
    if (finished_)
      finished_();
  }

 private:
  std::function<void()> finished_;
};

}  // namespace

std::shared_ptr<platform::ui::ViewController> VXMakeStartupViewController() {
  return std::make_shared<VXStartupViewController>();
}

VXTourPages VXMakeTourPages(int tourType, std::function<void()> finished) {
  std::shared_ptr<VXTourFinishTarget> target;
  std::function<void()> action;
  if (finished) {
    target = std::make_shared<VXTourFinishTarget>(std::move(finished));
    action = [target] { target->finish(); };
  }
  VXTourPages tour;
  if (auto pages = VXTourHelper::tourPagesForTourType(tourType, target, std::move(action))) {
    tour.pages = std::move(*pages);
    tour.backgroundImages = VXTourHelper::backgroundImages();
    tour.backgroundImageOffsets = VXTourHelper::backgroundImageOffsets();
  }
  return tour;
}

std::vector<std::shared_ptr<platform::ui::ViewController>> VXMakeTryoutContentViewControllers() {
  std::vector<std::shared_ptr<platform::ui::ViewController>> pages;
  for (auto& page : TryoutContentViewController::makeAdvantagePages())
    pages.push_back(page);
  return pages;
}
