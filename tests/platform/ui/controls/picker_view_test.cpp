#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/time_zone.h"
#include "platform/ui/controls/date_picker.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/picker_view.h"
#include "platform/ui/desktop_input.h"
#include "platform/ui/lists/table_view.h"
#include "tests/platform/ui/controls/controls_test_util.h"

namespace platform::ui {
namespace {

// A number wheel (values 0, 5, ... 95 on 30-point rows) beside a narrow empty wheel,
// and a third wheel whose rows depend on the first, as the app's duration pickers do.
struct Wheels : PickerViewDataSource, PickerViewDelegate {
  std::vector<std::pair<int, int>> reported;  // component, row
  PickerView* reloadOnSelect = nullptr;
  int numberOfComponentsInPickerView(PickerView&) override { return 3; }
  int pickerViewNumberOfRowsInComponent(PickerView& p, int c) override {
    if (c == 1)
      return 1;
    if (c == 2)
      return p.selectedRowInComponent(0) == 0 ? 5 : 60;
    return 20;
  }
  double pickerViewWidthForComponent(PickerView&, int c) override { return c == 1 ? 5 : 100; }
  double pickerViewRowHeightForComponent(PickerView&, int) override { return 30; }
  std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int c) override {
    if (c == 1)
      return std::string();
    return std::to_string(c == 0 ? row * 5 : row);
  }
  void pickerViewDidSelectRow(PickerView& p, int row, int c) override {
    reported.emplace_back(c, row);
    if (c == 0 && reloadOnSelect) {
      p.reloadComponent(2);
      p.selectRow(p.selectedRowInComponent(2), 2, false);
    }
  }
};

// A window on the virtual clock, with drags that end still (no flick).
struct WheelTest : test::ControlsTest {
  std::shared_ptr<Window> window;

  void wait(double s) {
    for (double t = 0; t < s; t += 0.05) {
      clock.advance(0.05);
      test::drainRunLoop();
    }
  }
  // Down, moves to `to` (window points), still for a moment, up.
  void dragAndHold(Point from, Point to) {
    TouchSynthesizer touch(*window);
    auto t = touch.down(from);
    for (int i = 1; i <= 10; ++i) {
      TouchSynthesizer::wait(0.05);
      touch.move(t, Point{from.x, from.y + (to.y - from.y) * i / 10});
    }
    TouchSynthesizer::wait(0.2);
    touch.move(t, to);
    touch.up(t);
  }
  // Where a row's view lies in the picker, or a null rect when it is not shown.
  static Rect rowRect(PickerView& picker, int row, int component) {
    auto v = picker.viewForRow(row, component);
    return v ? picker.convertRectFromView(v->frame(), v->superview()) : Rect::null();
  }
};

struct PickerWheelTest : WheelTest {
  std::shared_ptr<Wheels> wheels = std::make_shared<Wheels>();
  std::shared_ptr<PickerView> picker = std::make_shared<PickerView>(Rect(0, 0, 320, 216));
  double x0 = 0;

  void SetUp() override {
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
    window = windowWith(picker);
    x0 = picker->rectForComponent(0).midX();
  }
  Rect rowRect(int row, int component) { return WheelTest::rowRect(*picker, row, component); }
};

TEST_F(PickerWheelTest, DragTurnsTheWheelAndSettlesOnARowReportedOnce) {
  // Two rows up, held still: no glide, the wheel rests on row 2 at once.
  dragAndHold(Point{x0, 150}, Point{x0, 90});
  EXPECT_FALSE(picker->isWheelTurning(0));
  wait(0.1);
  EXPECT_EQ(picker->selectedRowInComponent(0), 2);
  EXPECT_EQ(wheels->reported, (std::vector<std::pair<int, int>>{{0, 2}}));
  EXPECT_NEAR(rowRect(2, 0).midY(), 108, 1e-9);

  // Let go between rows: the wheel glides to the nearer row and reports it when it rests.
  wheels->reported.clear();
  dragAndHold(Point{x0, 150}, Point{x0, 110});  // 40 points: 1.33 rows
  EXPECT_TRUE(picker->isWheelTurning(0));
  EXPECT_TRUE(wheels->reported.empty());  // nothing while it turns
  wait(3);
  EXPECT_FALSE(picker->isWheelTurning(0));
  EXPECT_EQ(picker->selectedRowInComponent(0), 3);
  EXPECT_EQ(wheels->reported, (std::vector<std::pair<int, int>>{{0, 3}}));
  EXPECT_NEAR(rowRect(3, 0).midY(), 108, 1e-9);

  // Back where it started: the selection did not change, so nothing is reported.
  wheels->reported.clear();
  dragAndHold(Point{x0, 150}, Point{x0, 180});
  dragAndHold(Point{x0, 150}, Point{x0, 120});
  wait(3);
  EXPECT_EQ(picker->selectedRowInComponent(0), 3);
  EXPECT_EQ(wheels->reported, (std::vector<std::pair<int, int>>{{0, 2}, {0, 3}}));
}

TEST_F(PickerWheelTest, FlickGlidesOnTheClockAndStopsAtTheEnds) {
  TouchSynthesizer touch(*window);
  touch.drag(Point{x0, 200}, Point{x0, 20}, 6, 0.06);  // fast flick upwards
  EXPECT_TRUE(picker->isWheelTurning(0));
  double before =
      picker->convertRectFromView(Rect(0, 0, 1, 1), picker->viewForRow(5, 0).get()).minY();
  wait(0.2);
  // Still turning on the clock: the rows moved on without a finger.
  auto later = picker->viewForRow(5, 0);
  EXPECT_TRUE(!later || rowRect(5, 0).minY() < before);
  wait(5);
  EXPECT_FALSE(picker->isWheelTurning(0));
  EXPECT_EQ(picker->selectedRowInComponent(0), 19);  // the glide ends on the last row
  EXPECT_EQ(wheels->reported, (std::vector<std::pair<int, int>>{{0, 19}}));

  // Pulled below the first row, the wheel springs back to it.
  picker->selectRow(0, 0, false);
  wheels->reported.clear();
  dragAndHold(Point{x0, 50}, Point{x0, 200});
  wait(3);
  EXPECT_EQ(picker->selectedRowInComponent(0), 0);
  EXPECT_NEAR(rowRect(0, 0).midY(), 108, 1e-9);
  EXPECT_TRUE(wheels->reported.empty());

  // A one-row wheel does not turn.
  Point narrow{picker->rectForComponent(1).midX(), 150};
  dragAndHold(narrow, Point{narrow.x, 60});
  wait(1);
  EXPECT_EQ(picker->selectedRowInComponent(1), 0);
  EXPECT_TRUE(wheels->reported.empty());
}

TEST_F(PickerWheelTest, DelegateMayReloadAndReselectWhenAWheelSettles) {
  wheels->reloadOnSelect = picker.get();
  EXPECT_EQ(picker->numberOfRowsInComponent(2), 5);
  picker->selectRow(4, 2, false);
  dragAndHold(Point{x0, 150}, Point{x0, 120});
  wait(1);
  EXPECT_EQ(picker->selectedRowInComponent(0), 1);
  EXPECT_EQ(picker->numberOfRowsInComponent(2), 60);
  EXPECT_EQ(picker->selectedRowInComponent(2), 4);
  EXPECT_NEAR(rowRect(4, 2).midY(), 108, 1e-9);
  EXPECT_NEAR(rowRect(1, 0).midY(), 108, 1e-9);

  // The other wheel turns on its own.
  Point third{picker->rectForComponent(2).midX(), 150};
  dragAndHold(third, Point{third.x, 60});
  wait(1);
  EXPECT_EQ(picker->selectedRowInComponent(2), 7);
  EXPECT_EQ(wheels->reported.back(), (std::pair<int, int>{2, 7}));
  EXPECT_EQ(picker->selectedRowInComponent(0), 1);
}

TEST_F(PickerWheelTest, DrawsRowsAboveAndBelowTheBand) {
  picker->setShowsSelectionIndicator(true);
  picker->setBackgroundColor(Color::whiteColor());
  picker->selectRow(3, 0, false);
  picker->selectRow(7, 2, false);
  // Rows fill the height; those away from the band are fainter.
  for (int row = 0; row <= 6; ++row)
    EXPECT_TRUE(picker->viewForRow(row, 0)) << row;
  EXPECT_LT(picker->viewForRow(0, 0)->alpha(), picker->viewForRow(2, 0)->alpha());
  EXPECT_EQ(picker->viewForRow(3, 0)->alpha(), 1);
  EXPECT_TRUE(test::looksLike(*picker, "picker_wheels.png"));
}

// 2023-11-14 22:13:20 UTC, shown in GMT.
struct DatePickerWheelTest : WheelTest {
  std::shared_ptr<DatePicker> picker = std::make_shared<DatePicker>(Rect(0, 0, 320, 216));
  int changes = 0;

  void SetUp() override {
    picker->setTimeZone(TimeZone::gmt());
    picker->setDate(Date(1700000000));
    picker->addTarget([this](Control&, const Event*) { ++changes; }, kControlEventValueChanged);
    window = windowWith(picker);
  }
  PickerView& wheels() { return *picker->wheels(); }
  std::string shown(int component) {
    int row = wheels().selectedRowInComponent(component);
    auto label = std::dynamic_pointer_cast<Label>(wheels().viewForRow(row, component));
    return label ? label->text() : "";
  }
  // Turns a wheel by whole rows (positive: later rows) and lets it come to rest.
  void turn(int component, int rows) {
    Point p{wheels().rectForComponent(component).midX(), 108};
    double dy = -rows * wheels().rowSizeForComponent(component).height;
    Point from{p.x, dy < 0 ? 200.0 : 10.0};
    dragAndHold(from, Point{p.x, from.y + dy});
    wait(2);
  }
};

TEST_F(DatePickerWheelTest, DateWheelsTurnTheDateAndKeepTheDayInTheMonth) {
  picker->setDatePickerMode(DatePickerMode::Date);
  ASSERT_EQ(wheels().numberOfComponents(), 3);
  EXPECT_EQ(shown(0), "November");
  EXPECT_EQ(shown(1), "14");
  EXPECT_EQ(shown(2), "2023");

  turn(1, 3);  // the 17th, same time of day
  EXPECT_EQ(picker->date().timeIntervalSince1970(), 1700000000 + 3 * 86400 - 20);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(shown(1), "17");

  picker->setDate(Date(1698710400));  // 2023-10-31 00:00
  turn(0, 1);                         // November has no 31st: its 30th
  EXPECT_EQ(picker->date().timeIntervalSince1970(), 1701302400);
  EXPECT_EQ(shown(0), "November");
  EXPECT_EQ(shown(1), "30");
  EXPECT_EQ(changes, 2);
}

TEST_F(DatePickerWheelTest, TimeWheelsSpringBackIntoRangeOnTheInterval) {
  picker->setDatePickerMode(DatePickerMode::Time);
  picker->setMinuteInterval(15);
  Date min(1699999200), max(1700004600);  // 22:00 to 23:30
  picker->setMinimumDate(min);
  picker->setMaximumDate(max);
  picker->setDate(Date(1700001000));  // 22:30
  ASSERT_EQ(wheels().numberOfComponents(), 2);
  EXPECT_EQ(wheels().numberOfRowsInComponent(1), 4);
  EXPECT_EQ(shown(0), "22");
  EXPECT_EQ(shown(1), "30");

  turn(1, 1);  // 22:45
  EXPECT_EQ(picker->date().timeIntervalSince1970(), 1700001900);
  EXPECT_EQ(changes, 1);

  turn(0, -3);  // 19:45 is before the minimum: back to 22:00
  EXPECT_EQ(picker->date(), min);
  EXPECT_EQ(shown(0), "22");
  EXPECT_NEAR(rowRect(wheels(), 22, 0).midY(), 108, 1e-9);  // the wheel turned back
  EXPECT_EQ(shown(1), "00");
  EXPECT_EQ(changes, 2);

  turn(0, 1);  // 23:00 within range
  turn(1, 3);  // 23:45 is past the maximum: 23:30
  EXPECT_EQ(picker->date(), max);
  EXPECT_EQ(shown(1), "30");
  EXPECT_EQ(changes, 4);
}

TEST_F(DatePickerWheelTest, DayAndTimeAndCountDownWheels) {
  ASSERT_EQ(wheels().numberOfComponents(), 3);  // date and time: day, hour, minute
  EXPECT_EQ(shown(0), "Today");
  EXPECT_EQ(shown(1), "22");
  EXPECT_EQ(shown(2), "13");
  turn(0, 1);
  EXPECT_EQ(shown(0), "Wed Nov 15");
  EXPECT_EQ(picker->date().timeIntervalSince1970(), 1700000000 + 86400 - 20);
  EXPECT_EQ(changes, 1);

  // Bounds limit the day wheel to their days.
  picker->setMinimumDate(Date(1700000000));
  picker->setMaximumDate(Date(1700000000 + 2 * 86400));
  EXPECT_EQ(wheels().numberOfRowsInComponent(0), 3);

  picker->setDatePickerMode(DatePickerMode::CountDownTimer);
  picker->setMinuteInterval(5);
  picker->setCountDownDuration(3900);  // 1:05
  EXPECT_EQ(shown(0), "1 hour");
  EXPECT_EQ(shown(1), "5 min");
  turn(1, 2);
  EXPECT_EQ(picker->countDownDuration(), 3600 + 15 * 60);
  turn(0, 1);
  EXPECT_EQ(picker->countDownDuration(), 2 * 3600 + 15 * 60);
  EXPECT_EQ(shown(0), "2 hours");
  EXPECT_EQ(changes, 3);
}

// A list whose picker row opens under a tapped row, as the app's forms and settings do: the
// picker's row comes in faded, inside an animation, in a cell made for it then.
struct ListWithPicker : TableViewDataSource, TableViewDelegate {
  std::shared_ptr<PickerView> picker;
  bool open = false;
  std::vector<std::string> selected;
  int tableViewNumberOfRowsInSection(TableView&, int) override { return open ? 12 : 11; }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t,
                                                                const IndexPath& p) override {
    if (open && p.row == 1) {
      auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Picker");
      cell->setBackgroundColor(Color::whiteColor());
      picker->setFrame(Rect(0, 0, 320, 216));
      cell->contentView()->addSubview(picker);
      return cell;
    }
    auto cell = t.dequeueReusableCellWithIdentifier("Cell", p);
    cell->textLabel()->setText("row " + std::to_string(p.row));
    return cell;
  }
  std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& p) override {
    return open && p.row == 1 ? 216.0 : 44.0;
  }
  void tableViewDidSelectRowAtIndexPath(TableView& t, const IndexPath& p) override {
    selected.push_back(p.description());
    if (p.row == 0 && !open) {
      open = true;
      t.beginUpdates();
      t.insertRowsAtIndexPaths({IndexPath::forRow(1, 0)}, TableViewRowAnimation::Fade);
      t.endUpdates();
    }
    t.deselectRowAtIndexPath(p, true);
  }
};

struct PickerInListTest : WheelTest {
  std::shared_ptr<Wheels> wheels = std::make_shared<Wheels>();
  std::shared_ptr<PickerView> picker = std::make_shared<PickerView>(Rect(0, 0, 320, 216));
  std::shared_ptr<ListWithPicker> list = std::make_shared<ListWithPicker>();
  std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, 0, 320, 480));

  void SetUp() override {
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
    list->picker = picker;
    table->registerClassForCellReuseIdentifier<TableViewCell>("Cell");
    table->setDataSource(list);
    table->setDelegate(list);
    window = windowWith(table);
    // The user opens the picker with a tap on the first row.
    TouchSynthesizer(*window).tap(Point{160, 22});
    wait(1);
    ASSERT_TRUE(picker->window());
    list->selected.clear();
  }
  void TearDown() override {
    window->setHidden(true);
    WheelTest::TearDown();
  }
  Point wheelPoint(int component, double y) {
    return picker->convertPointToView(Point{picker->rectForComponent(component).midX(), y},
                                      nullptr);
  }
};

TEST_F(PickerInListTest, TapsDragsAndTheWheelTurnThePickerNotTheList) {
  struct Case {
    const char* name;
    std::function<void()> act;
    int component;
    int row;  // the picker's row afterwards
  };
  const Case cases[] = {
      {"a tap two rows below the band", [&] { TouchSynthesizer(*window).tap(wheelPoint(0, 168)); },
       0, 2},
      {"a tap one row above it", [&] { TouchSynthesizer(*window).tap(wheelPoint(0, 78)); }, 0, 1},
      {"a drag up by three rows", [&] { dragAndHold(wheelPoint(0, 180), wheelPoint(0, 90)); }, 0,
       4},
      {"three notches of the mouse wheel",
       [&] {
         desktop::scrollAt(*window, wheelPoint(0, 108), 0, 3 * desktop::kPointsPerWheelNotch);
       },
       0, 7},
      {"a notch back", [&] { desktop::scrollAt(*window, wheelPoint(0, 30), 0, -40); }, 0, 6},
      {"a notch over the third wheel",
       [&] { desktop::scrollAt(*window, wheelPoint(2, 108), 0, 40); }, 2, 1},
  };
  size_t reports = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    wait(2);
    EXPECT_EQ(picker->selectedRowInComponent(c.component), c.row);
    ASSERT_EQ(wheels->reported.size(), ++reports);
    EXPECT_EQ(wheels->reported.back(), (std::pair<int, int>{c.component, c.row}));
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_TRUE(list->selected.empty());
  }
}

TEST_F(PickerInListTest, TheListKeepsWhatStartsBesideThePicker) {
  // The wheel at its first row: more notches up turn nothing, and the list stays put.
  EXPECT_TRUE(desktop::scrollAt(*window, wheelPoint(0, 108), 0, -80));
  EXPECT_EQ(table->contentOffset().y, 0);
  EXPECT_TRUE(wheels->reported.empty());
  // A drag on the narrow wheel of one empty row is the picker's too.
  dragAndHold(wheelPoint(1, 180), wheelPoint(1, 60));
  wait(2);
  EXPECT_EQ(table->contentOffset().y, 0);
  // Below the picker the list scrolls, by the wheel and by a drag, and its rows take taps.
  EXPECT_TRUE(desktop::scrollAt(*window, Point{160, 400}, 0, 40));
  EXPECT_EQ(table->contentOffset().y, 40);
  dragAndHold(Point{160, 400}, Point{160, 380});
  wait(2);
  EXPECT_EQ(table->contentOffset().y, 60);
  TouchSynthesizer(*window).tap(Point{160, 300});
  wait(1);
  EXPECT_EQ(list->selected, (std::vector<std::string>{IndexPath::forRow(4, 0).description()}));
}

}  // namespace
}  // namespace platform::ui
