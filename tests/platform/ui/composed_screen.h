/*
 * Assembles a window, navigation controller and list screen in one step, and hides the window
 * again when the object dies. ComposedScreen's constructor wires list into nav and nav into window
 * and shows the window last; ComposedListScreen::loadView builds the table and its header, and the
 * table asks ComposedRuns for its cells. Cell content depends on the row number alone, so the same
 * row looks the same each time. The rows at 60 points each plus the 96-point header come to 1296
 * points, more than the 667-point table shows at once.
 */
#pragma once

// A believable phone screen built from the UI stand-in, shared by the screen
// composition test and the frame benchmark: a navigation controller with its
// translucent bar, a 20-row subtitle table with round icons, check marks and
// chevrons, and a table header with a German label, a button and a switch.
#include <memory>
#include <string>

#include "platform/graphics/image_context.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/value_controls.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace platform::ui::test {

// A round icon: a coloured disc with a white ring inside.
inline std::shared_ptr<Image> roundIcon(const Color& color) {
  auto ctx = graphics::Context::createImageContext(Size{30, 30}, 2, false);
  ctx->setFillColor(color);
  ctx->fillEllipseInRect(Rect(0, 0, 30, 30));
  ctx->setStrokeColor(Color::whiteColor());
  ctx->setLineWidth(2);
  // The stroke is centred on a circle of radius 6, so the 2-point line covers radii 5 to 7 around
  // (15, 15).
  ctx->strokeEllipseInRect(Rect(9, 9, 12, 12));
  return ctx->makeImage();
}

class ComposedRuns : public TableViewDataSource {
 public:
  int tableViewNumberOfRowsInSection(TableView&, int) override { return 20; }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table,
                                                                const IndexPath& p) override {
    auto cell = table.dequeueReusableCellWithIdentifier("Run");
    if (!cell)
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "Run");
    static const char* const kTitles[] = {"Morgenlauf", "Intervalle", "Radtour", "Erholungslauf"};
    // Texts, icon and accessory are set on each call because a dequeued cell may still carry
    // another row's content. Row 19 gives "Erholungslauf 20" (19 % 4 = 3) and "8,2 km · 39:14 min"
    // (3 + 19 % 7 = 8).
    cell->textLabel()->setText(std::string(kTitles[p.row % 4]) + " " + std::to_string(p.row + 1));
    cell->detailTextLabel()->setText(std::to_string(3 + p.row % 7) + ",2 km · " +
                                     std::to_string(20 + p.row) + ":14 min");
    static const Color kColors[] = {Color::rgba(0.2, 0.6, 0.9), Color::rgba(0.95, 0.45, 0.2),
                                    Color::rgba(0.3, 0.75, 0.4)};
    // Each of the three icons is drawn on first use, then shared by the rows with the same
    // remainder.
    cell->imageView()->setImage(icons_[p.row % 3]
                                    ? icons_[p.row % 3]
                                    : (icons_[p.row % 3] = roundIcon(kColors[p.row % 3])));
    cell->setAccessoryType(p.row % 3 == 0 ? TableViewCellAccessoryType::Checkmark
                                          : TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
  }

 private:
  std::shared_ptr<Image> icons_[3];
};

class ComposedListScreen : public ViewController {
 public:
  void loadView() override {
    auto table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
    table->setRowHeight(60);
    table->setDataSource(runs_);
    auto header = std::make_shared<View>(Rect(0, 0, 375, 96));
    header->setBackgroundColor(Color::white(0.95));
    auto label = std::make_shared<Label>(Rect(15, 10, 345, 40));
    label->setText("Übersicht für Ältere: Öffnungszeiten & Straßenläufe");
    label->setNumberOfLines(2);
    label->setFont(graphics::Font::systemFontOfSize(15));
    header->addSubview(label);
    auto button = Button::buttonWithType(ButtonType::System);
    button->setTitle("Alle anzeigen", kControlStateNormal);
    button->setFrame(Rect(15, 56, 120, 30));
    header->addSubview(button);
    // Ends at x = 360, as the label does, which leaves 15 points on the right.
    auto toggle = std::make_shared<Switch>(Rect(309, 56, 51, 31));
    toggle->setOn(true);
    header->addSubview(toggle);
    table->setTableHeaderView(header);
    setView(table);
    label_ = label;
  }
  // The cast holds only while the view is the TableView that loadView sets.
  TableView& table() { return static_cast<TableView&>(*view()); }
  // Null until loadView has run.
  std::shared_ptr<Label> label() const { return label_; }

 private:
  std::shared_ptr<ComposedRuns> runs_ = std::make_shared<ComposedRuns>();
  std::shared_ptr<Label> label_;
};

struct ComposedScreen {
  std::shared_ptr<Window> window = std::make_shared<Window>();
  std::shared_ptr<ComposedListScreen> list = std::make_shared<ComposedListScreen>();
  std::shared_ptr<NavigationController> nav;

  ComposedScreen() {
    list->setTitle("Aktivitäten");
    list->navigationItem()->setRightBarButtonItem(
        std::make_shared<BarButtonItem>("Bearbeiten", BarButtonItemStyle::Plain));
    nav = std::make_shared<NavigationController>(list);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }
  // The window is shared and may outlive this object, so it is hidden here rather than left
  // showing.
  ~ComposedScreen() { window->setHidden(true); }
};

}  // namespace platform::ui::test
