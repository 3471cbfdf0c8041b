/*
 * Gives the training screens shared helpers for placing views and tables, setting up the
 * navigation bar, running segues and taking out child screens. The functions keep no state and
 * work on the view or screen passed in. Filling a container is only one step of adding a child
 * screen, so the caller adds the controller before it and reports the finished move after it,
 * while removal is done whole in one call.
 */
#include "src/screens/training/vx_training_layout.h"

#include "platform/foundation/log.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/view_controller.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

void VXTrainingAddFillingSubview(platform::ui::View& container,
                                 const std::shared_ptr<platform::ui::View>& view) {
  // A loaded controller's view has been laid out with its frame already; it follows the
  // container by its autoresizing mask, which fills it as "H:|-(0)-[view]-(0)-|" and
  // "V:|-(0)-[view]-(0)-|" would.
  view->setFrame(container.bounds());
  // The mask keeps the distances to the edges as they are, so it fills the container only because
  // the frame starts out equal to the bounds. If the container grows from 375 to 414 points in
  // width, the view grows to 414 too.
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  container.addSubview(view);
}

// The text is looked up at the time of the call, so a later change of language needs another call.
void VXTrainingSetLocalizedBackItem(platform::ui::ViewController& screen) {
  screen.navigationItem()->backBarButtonItem = std::make_shared<platform::ui::BarButtonItem>(
      VXTrainingLocalized("Back"), platform::ui::BarButtonItemStyle::Plain);
}

// Registers no cells and sets no footer, data source or delegate; that is left to the caller.
std::shared_ptr<platform::ui::TableView> VXTrainingAddTable(platform::ui::View& root,
                                                            platform::ui::TableViewStyle style) {
  auto table = std::make_shared<platform::ui::TableView>(root.bounds(), style);
  table->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  root.addSubview(table);
  return table;
}

void VXTrainingShowDrawerButton(platform::ui::ViewController& screen,
                                std::function<void()> action) {
  // Outside a navigation controller this step is skipped but the button is still set, so call it
  // once the screen is inside one.
  if (auto* navigation = screen.navigationController())
    navigation->navigationBar()->setTranslucent(false);
  auto sheet = VXStyleSheet::globalStyleSheet();
  // The item keeps the action, and the screen keeps the item. An action that holds the screen by a
  // strong pointer would thus keep it alive for good; a weak one avoids that.
  auto item = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain,
      [action = std::move(action)](platform::ui::BarButtonItem&) { action(); });
  if (auto icon = imageNamed("ic_drawer",
                             sheet->colorWhite().value_or(platform::graphics::Color::whiteColor())))
    item->image = resizedImageWithSize(
        *icon, sheet->navBarIconSize().value_or(platform::graphics::Size{24, 24}));
  // The item has an empty title, so this label is what a screen reader has to read out.
  item->accessibilityLabel = VXAccessibilityText("Menu");
  screen.navigationItem()->setLeftBarButtonItem(item);
}

// Looks the segue up, lets the source prepare it and only then performs it. A missing storyboard
// and a missing segue end the same way, with a log entry and false, and prepareForSegue is not
// called.
bool VXTrainingPerformSegue(platform::ui::ViewController& source,
                            const std::shared_ptr<platform::ui::ViewController>& self,
                            const std::string& storyboardName,
                            const std::string& identifier,
                            const std::shared_ptr<platform::Object>& sender) {
  auto storyboard = source.storyboard();
  if (!storyboard)
    storyboard = platform::ui::Storyboard::storyboardWithName(storyboardName);
  auto segue = storyboard ? storyboard->segue(identifier, self) : nullptr;
  if (!segue) {
    platform::logInfo("The screen of \"" + identifier + "\" is not available");
    return false;
  }
  // The source fills in the destination here, so this has to come before the segue shows it.
  source.prepareForSegue(*segue, sender);
  segue->perform();
  return true;
}

// Follows the order for removing a child: notice of the move, then the view, then the controller.
// The last step ends the parent's hold on the child, so the caller should own a pointer to it
// until this returns.
void VXTrainingRemoveChild(platform::ui::ViewController& child) {
  child.willMoveToParentViewController(nullptr);
  child.view()->removeFromSuperview();
  child.removeFromParentViewController();
}

// The row is read before it is deselected, since the table has no selection to report afterwards.
// A null table or one without a selection gives no value.
std::optional<platform::ui::IndexPath> VXTrainingDeselectSelectedRow(
    const std::shared_ptr<platform::ui::TableView>& table) {
  auto selected = table ? table->indexPathForSelectedRow() : std::nullopt;
  if (selected)
    table->deselectRowAtIndexPath(*selected, true);
  return selected;
}
