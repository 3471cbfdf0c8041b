#include "src/screens/training/vx_training_layout.h"

#include "platform/ui/view_controller.h"
#include "src/screens/training/vx_training_texts.h"

void VXTrainingAddFillingSubview(platform::ui::View& container,
                                 const std::shared_ptr<platform::ui::View>& view) {
  // A loaded controller's view has been laid out with its frame already; it follows the
  // container by its autoresizing mask, which fills it as "H:|-(0)-[view]-(0)-|" and
  // "V:|-(0)-[view]-(0)-|" would.
  view->setFrame(container.bounds());
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  container.addSubview(view);
}

void VXTrainingSetLocalizedBackItem(platform::ui::ViewController& screen) {
  screen.navigationItem()->backBarButtonItem = std::make_shared<platform::ui::BarButtonItem>(
      VXTrainingLocalized("Back"), platform::ui::BarButtonItemStyle::Plain);
}
