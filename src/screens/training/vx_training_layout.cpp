#include "src/screens/training/vx_training_layout.h"

#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view_controller.h"
#include "src/screens/training/vx_training_texts.h"

void VXTrainingPinToSuperviewEdges(const std::shared_ptr<platform::ui::View>& view) {
  using platform::ui::LayoutConstraint;
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  for (const char* format : {"H:|-(0)-[emptyTableViewControllerView]-(0)-|",
                             "V:|-(0)-[emptyTableViewControllerView]-(0)-|"})
    if (auto constraints = LayoutConstraint::constraintsWithVisualFormat(
            format, 0, {}, {{"emptyTableViewControllerView", view}}))
      LayoutConstraint::activateConstraints(*constraints);
}

void VXTrainingSetLocalizedBackItem(platform::ui::ViewController& screen) {
  screen.navigationItem()->backBarButtonItem = std::make_shared<platform::ui::BarButtonItem>(
      VXTrainingLocalized("Back"), platform::ui::BarButtonItemStyle::Plain);
}
