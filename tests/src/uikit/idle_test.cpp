// Every shared control and cell, shown in a window, lets the run loop go idle
// within a few passes and stays idle while time passes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"
#include "platform/ui/lists/collection_view.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/navigation_controller.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/parallax/vx_parallax_view.h"
#include "src/uikit/pickers/vx_icon_picker_view.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/uikit/readymade/vx_activity_overlay_view.h"
#include "src/uikit/readymade/vx_circular_progress_view.h"
#include "src/uikit/readymade/vx_plot_view.h"
#include "src/uikit/readymade/vx_pop_tip_view.h"
#include "src/uikit/readymade/vx_pull_to_refresh_view.h"
#include "src/uikit/readymade/vx_star_rating_view.h"
#include "src/uikit/readymade/vx_tag_list_view.h"
#include "src/uikit/slidingtab/vx_sliding_tab.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"
#include "src/uikit/views/vx_badge_bar_button_item.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "src/uikit/views/vx_expand_collection_view_cell.h"
#include "src/uikit/views/vx_pointing_view.h"
#include "src/uikit/views/vx_separator_reusable_view.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/uikit/views/vx_text_view.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;
using platform::ui::ViewController;

// Makes a picture of one solid colour, so the cases need no image file for it. The side counts
// bitmap pixels, and the colour has alpha in its top byte, as in 0xffd03020 for an opaque red.
std::shared_ptr<const Image> idleSquare(std::uint32_t argb, int side = 40) {
  return Image::withBitmap(platform::graphics::Bitmap(side, side, argb), 2);
}

// A settings screen's rows: one of each label cell, as the screens fill them.
class IdleSettingsRows : public platform::ui::TableViewDataSource,
                         public platform::ui::TableViewDelegate {
 public:
  // Adds seven rows, one for each kind of label cell, with enough content set that the cell has
  // something to lay out. The order of the calls is the order of the rows in the table.
  IdleSettingsRows() {
    // Stores the model first and returns it to be filled in. The row and the caller share the same
    // object, so values set afterwards still reach the cell.
    auto add = [&](const char* cell, unsigned long type) {
      auto model = VXSettingsCell::initWithType(type);
      rows.push_back({cell, model});
      return model;
    };
    auto plain = add("VXLabelCell", 1);
    plain->title = "Units";
    plain->imageName = "ic_settings";
    plain->showDisclosureIcon = true;
    auto toggle = add("VXLabelSwitchCell", 3);
    toggle->title = "Auto pause";
    toggle->image = idleSquare(0xff20a040, 32);
    toggle->drawCircleAroundIcon = true;
    // The cache is a member with its own initializer, so it exists before the constructor body
    // runs.
    toggle->imageCache = cache;
    toggle->switchOn = true;
    auto subline = add("VXLabelSublineCell", 0);
    subline->title = "Voice coach";
    subline->sublineText = "Every kilometre";
    subline->showDisclosureIcon = true;
    auto segments = add("VXLabelSegmentCell", 0);
    segments->title = "Distance";
    segments->segments = {"km", "mi"};
    // The index counts from zero, so 1 selects "mi".
    segments->selectedSegmentIndex = 1;
    auto button = add("VXLabelButtonCell", 6);
    button->title = "Connect";
    button->buttonImage = idleSquare(0xff2060d0, 24);
    auto slider = add("VXLabelSliderCell", 0);
    slider->title = "Volume";
    slider->sliderValue = 0.6f;
    auto value = add("VXLabelValueCell", 1);
    value->title = "Weight";
    value->valueText = "72.5 kg";
    value->showDisclosureIcon = true;
    // This row has both a disclosure icon and an accessory view of its own, so the cell has to
    // place the two together.
    value->customAccessoryView = std::make_shared<View>(Rect(0, 0, 20, 20));
  }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override {
    return static_cast<int>(rows.size());
  }
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return 28;
  }
  std::shared_ptr<View> tableViewViewForHeaderInSection(platform::ui::TableView& table,
                                                        int) override {
    auto header = table.dequeueReusableHeaderFooterViewWithIdentifier(
        kVXTableViewHeaderFooterViewReuseIdentifier);
    // The header comes from the table's registered classes. If the table has none for this
    // identifier, the null is passed on and the text is skipped.
    if (header)
      header->textLabel()->setText("General");
    return header;
  }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override {
    // The row number is used as an index directly. It stays in range because the row count given
    // to the table is the size of this same vector.
    auto& row = rows[static_cast<size_t>(path.row)];
    // The identifier stored with the row picks the cell class. The cast yields null for anything
    // that is not a label cell, and then no model is applied.
    auto cell =
        std::dynamic_pointer_cast<VXLabelCell>(table.dequeueReusableCellWithIdentifier(row.first));
    if (cell)
      cell->updateWithModel(*row.second);
    return cell;
  }

  std::shared_ptr<VXCircleIconCache> cache = std::make_shared<VXCircleIconCache>(10);
  // Pairs of reuse identifier and model, indexed by table row.
  std::vector<std::pair<std::string, std::shared_ptr<VXSettingsCell>>> rows;
};

// A table of picker rows, each cell holding its picker.
class IdlePickerRows : public platform::ui::TableViewDataSource,
                       public platform::ui::TableViewDelegate {
 public:
  // Registers the picker cells with the given table, so that must be the same table that later
  // asks this object for its rows.
  explicit IdlePickerRows(platform::ui::TableView& table) {
    add<VXDistancePickerCell>(table);
    add<VXPacePickerCell>(table);
    add<VXDistanceAndDurationCell>(table);
    add<VXDurationPickerCell>(table);
    add<VXSpeedPickerCell>(table);
    add<VXHeartRatePickerCell>(table);
    add<VXBpmPickerCell>(table);
    add<VXCaloriesPickerCell>(table);
    add<VXWeightPickerCell>(table);
    add<VXTemperaturePickerCell>(table);
    add<VXWeatherAndTemperaturePickerCell>(table);
  }
  // Registers a cell class and notes its identifier in one step, so a row cannot name an
  // identifier that was never registered. A new picker cell needs just one more call in the
  // constructor.
  template <typename Cell>
  void add(platform::ui::TableView& table) {
    table.registerClassForCellReuseIdentifier<Cell>(Cell::cellIdentifier());
    ids.push_back(Cell::cellIdentifier());
  }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override {
    return static_cast<int>(ids.size());
  }
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    // The same height that picker() gives a picker standing alone.
    return 216;
  }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override {
    // The cell is returned as it comes from the table; nothing is filled in, because each cell
    // brings its own picker.
    return table.dequeueReusableCellWithIdentifier(ids[static_cast<size_t>(path.row)]);
  }
  std::vector<std::string> ids;
};

// Supplies a small fixed curve, so the plot has a line to draw and the data never changes while
// the loop is watched.
class IdlePlotValues : public VXPlotDataSource {
 public:
  size_t numberOfRecordsForPlot(VXLinePlot&) override { return 6; }
  std::optional<double> numberForPlot(VXLinePlot&, int field, size_t i) override {
    // For i from 0 to 5 the values are 0, 2, 4, 1, 3, 0. Both x and y therefore stay inside the 0
    // to 5 ranges set on the plot view.
    return field == kFieldX ? double(i) : double((i * 7) % 5);
  }
};

// Adds to the fixture what the cases need. The cases are free functions that receive the fixture,
// so the helpers they call, settle and show included, must be public.
class UikitIdleTest : public UikitTest {
 public:
  using UikitTest::settle;
  using UikitTest::show;
  // A shown white screen to put views on.
  std::shared_ptr<View> screen() {
    // Every call makes and shows a new controller. A case that places several views therefore
    // calls this once and holds on to the returned root view.
    auto holder = std::make_shared<ViewController>();
    show(holder);
    holder->view()->setBackgroundColor(Color::whiteColor());
    keep.push_back(holder);
    return holder->view();
  }
  // A picker of the kind standing alone on the screen, as a form shows it.
  template <typename P>
  std::shared_ptr<P> picker() {
    // Sets the unit before the picker is returned, so a value the case sets afterwards, such as
    // 5000 for the distance, meets a picker that is already metric.
    auto p = std::make_shared<P>(Rect(0, 100, 375, 216));
    p->setIsMetric(true);
    screen()->addSubview(p);
    return p;
  }
  // Holds whatever a case must keep alive after its function returns: controllers, data sources,
  // alerts, overlays. A shared pointer to void takes any type and still destroys the object as
  // what it was made. The test empties the list between cases.
  std::vector<std::shared_ptr<void>> keep;
};

// The name appears in failure messages; the function builds the control and puts it on show, and
// the test does the waiting.
struct IdleCase {
  const char* name;
  std::function<void(UikitIdleTest&)> show;
};

// Each case shows one control the way the app's screens do.
std::vector<IdleCase> idleCases() {
  using T = UikitIdleTest;
  // A new shared control gets its own entry here. An entry must leave its control in the window
  // and put into keep what would otherwise die with the lambda.
  return {
      {"settings rows in a table with a section header",
       [](T& t) {
         auto table = std::make_shared<platform::ui::TableView>(Rect(0, 0, 375, 667));
         // Cell and header classes are registered before the data source is set, since the rows
         // are dequeued by identifier.
         VXLabelCell::registerCells(*table);
         table->registerClassForHeaderFooterViewReuseIdentifier<VXTableViewHeaderFooterView>(
             kVXTableViewHeaderFooterViewReuseIdentifier);
         auto rows = std::make_shared<IdleSettingsRows>();
         table->setDataSource(rows);
         table->setDelegate(rows);
         t.screen()->addSubview(table);
         // Keeps the rows alive while the table is shown, whether or not the table owns its data
         // source.
         t.keep.push_back(rows);
       }},
      {"picker cells in a table",
       [](T& t) {
         auto table = std::make_shared<platform::ui::TableView>(Rect(0, 0, 375, 667));
         // Constructing the rows also registers their cells, so it comes before the table gets its
         // data source.
         auto rows = std::make_shared<IdlePickerRows>(*table);
         table->setDataSource(rows);
         table->setDelegate(rows);
         t.screen()->addSubview(table);
         t.keep.push_back(rows);
       }},
      {"base picker", [](T& t) { t.picker<VXBasePickerView>(); }},
      {"distance picker", [](T& t) { t.picker<VXDistancePickerView>()->setCurrentValue(5000); }},
      {"pace picker", [](T& t) { t.picker<VXPacePickerView>()->setCurrentValue(330); }},
      {"distance and duration picker", [](T& t) { t.picker<VXDistanceAndDurationPicker>(); }},
      {"duration picker", [](T& t) { t.picker<VXDurationPickerView>()->setCurrentValue(3725); }},
      {"speed picker", [](T& t) { t.picker<VXSpeedPickerView>()->setCurrentValue(12.5); }},
      {"heart-rate picker", [](T& t) { t.picker<VXHeartRatePickerView>(); }},
      {"bpm picker", [](T& t) { t.picker<VXBpmPickerView>(); }},
      {"calories picker", [](T& t) { t.picker<VXCaloriesPickerView>(); }},
      {"weight picker", [](T& t) { t.picker<VXWeightPickerView>()->setCurrentValue(72.5); }},
      {"temperature picker", [](T& t) { t.picker<VXTemperaturePickerView>(); }},
      {"weather and temperature picker",
       [](T& t) { t.picker<VXWeatherAndTemperaturePickerView>(); }},
      {"icon picker",
       [](T& t) {
         t.picker<VXIconPickerView>()->setIconImages(
             {idleSquare(0xffd03020), idleSquare(0xff30a040), idleSquare(0xff2060d0)});
       }},
      {"alert view",
       [](T& t) {
         // The returned view is not needed, but a screen must be on show for the alert to be
         // presented over.
         t.screen();
         auto header = std::make_shared<View>(Rect(0, 0, 270, 80));
         header->setBackgroundColor(Color::rgba(0.2, 0.5, 0.8));
         // An empty delegate is passed: nobody listens for the close, and the alert is never
         // closed by a button here.
         auto alert =
             VXAlertView::make(header, {}, "Great run", "You beat your record.", "OK", "Cancel");
         alert->showWithAnimation(VXAlertViewAnimationPlain);
         t.keep.push_back(alert);
       }},
      {"network alert",
       [](T& t) {
         t.screen();
         t.keep.push_back(VXAlertHelper::showNetworkUnavailableAlertWithDelegate({}));
       }},
      {"sliding tabs",
       [](T& t) {
         // The controller is shown directly in place of the plain white screen, with its three
         // tabs already added.
         auto tabs = std::make_shared<VXSlidingTabViewController>();
         for (const char* name : {"Day", "Week", "Month"}) {
           auto page = std::make_shared<ViewController>();
           page->setTitle(name);
           tabs->addSlidingTab(VXSlidingTab::tabWithViewController(page, std::string(name)), false);
         }
         t.show(tabs);
       }},
      {"image tabs",
       [](T& t) {
         auto root = t.screen();
         auto image = VXSlidingTabImageTabView::create(Rect(0, 100, 120, 44));
         auto titled = VXSlidingTabTextImageTabView::create(Rect(120, 100, 120, 44));
         root->addSubview(image);
         root->addSubview(titled);
       }},
      {"pop tip",
       [](T& t) {
         auto root = t.screen();
         auto target = std::make_shared<View>(Rect(100, 300, 80, 30));
         // The target joins the root first, because the tip is then asked to point at it within
         // that root.
         root->addSubview(target);
         auto tip = std::make_shared<VXPopTipView>("Please provide your first name!");
         tip->presentPointingAtView(*target, *root, true);
         t.keep.push_back(tip);
       }},
      {"pull to refresh",
       [](T& t) {
         auto scroll = std::make_shared<platform::ui::ScrollView>(Rect(0, 0, 375, 500));
         // The content is three times as tall as the 500-point frame, so the view can really
         // scroll.
         scroll->setContentSize({375, 1500});
         scroll->setAlwaysBounceVertical(true);
         t.screen()->addSubview(scroll);
         // Attached once the scroll view is on the screen. The refresh action is empty, as nothing
         // here pulls the view down.
         t.keep.push_back(VXPullToRefreshView::attachToScrollView(scroll, [] {}));
       }},
      {"parallax view",
       [](T& t) {
         auto foreground = std::make_shared<platform::ui::ScrollView>(Rect(0, 0, 320, 480));
         // 1500 points of content in a 480-point frame leave room for the foreground to scroll
         // over the background.
         foreground->setContentSize({320, 1500});
         auto background = std::make_shared<View>(Rect(0, 0, 320, 200));
         background->setBackgroundColor(Color::rgba(0.3, 0.6, 0.9));
         t.screen()->addSubview(
             VXParallaxView::initWithFrame(Rect(0, 0, 320, 480), foreground, background));
       }},
      {"parallax scroll view",
       [](T& t) {
         auto content = std::make_shared<View>(Rect(0, 0, 320, 900));
         auto header = std::make_shared<View>(Rect(0, 0, 320, 200));
         t.screen()->addSubview(
             VXParallaxScrollView::initWithFrame(Rect(0, 0, 320, 480), content, header));
       }},
      {"activity overlay after its error",
       [](T& t) {
         auto root = t.screen();
         auto overlay = std::make_shared<VXActivityOverlayView>();
         // Goes through both states on one overlay: first loading, then the error that takes its
         // place.
         overlay->showLoadingInView(*root, "Loading Friends...");
         overlay->showErrorWithText("No connection");
         // Waits one second longer than the error is displayed, so the idle check starts when that
         // time has run out and not in the middle of it.
         t.settle(VXActivityOverlayView::kErrorDisplaySeconds + 1);
         t.keep.push_back(overlay);
       }},
      {"circular progress",
       [](T& t) {
         auto ring = std::make_shared<VXCircularProgressView>(Rect(20, 20, 30, 30));
         ring->setProgress(0.4f);
         t.screen()->addSubview(ring);
       }},
      {"plot",
       [](T& t) {
         auto values = std::make_shared<IdlePlotValues>();
         auto plot = std::make_shared<VXLinePlot>();
         // The plot has its data source and the view its ranges before the view enters the window,
         // so the first drawing already has everything.
         plot->setDataSource(values);
         auto view = std::make_shared<VXPlotView>(Rect(0, 100, 375, 200));
         view->setXRange({0, 5});
         view->setYRange({0, 5});
         view->addPlot(plot);
         t.screen()->addSubview(view);
         t.keep.push_back(values);
       }},
      {"star rating",
       [](T& t) {
         auto stars = std::make_shared<VXStarRatingView>(Rect(20, 100, 150, 30));
         stars->setFullImage(idleSquare(0xfff0c020, 24));
         stars->setEmptyImage(idleSquare(0xff808080, 24));
         // A rate between two whole numbers, set after both pictures are there.
         stars->setRate(3.5f);
         t.screen()->addSubview(stars);
       }},
      {"tag list",
       [](T& t) {
         auto tags = std::make_shared<VXTagListView>(Rect(10, 100, 220, 100));
         tags->setTags({"Running", "Cycling", "Hiking", "Skiing"});
         t.screen()->addSubview(tags);
       }},
      {"small views",
       [](T& t) {
         auto root = t.screen();
         auto icon = Image::imageNamed("ic_settings");
         root->addSubview(std::make_shared<VXHairlineView>(Rect(10, 80, 140, 1)));
         auto dashed = std::make_shared<VXDashedLine>(Rect(10, 60, 100, 2));
         dashed->setDashPattern({4, 3});
         root->addSubview(dashed);
         // The picture may not be found, and the view is built from the picture itself, so it is
         // left out in that case. The other small views are still checked.
         if (icon) {
           auto iconView =
               std::make_shared<VXImageIconView>(*icon, Color::rgba(0, 0.38, 0.7), Size{40, 40});
           iconView->setFrame(Rect(10, 10, 40, 40));
           root->addSubview(iconView);
         }
         // The factory can return null, and only a view that was really made is added.
         if (auto filled = VXFilledImageView::withImageName(
                 "ic_values_heartrate", Color::redColor(), Rect(110, 10, 40, 40)))
           root->addSubview(filled);
         root->addSubview(std::make_shared<VXBlurView>(Rect(0, 300, 375, 100)));
         root->addSubview(std::make_shared<VXPointingView>(Rect(10, 420, 100, 40)));
         root->addSubview(std::make_shared<VXTextView>(Rect(10, 470, 200, 80)));
         root->addSubview(std::make_shared<VXSeparatorReusableView>(Rect(0, 560, 375, 1)));
       }},
      {"still blur",
       [](T& t) {
         auto root = t.screen();
         // The stripe covers y from 100 to 140, inside the blur's 60 to 180, so there is an edge
         // behind the blur for it to work on.
         auto stripe = std::make_shared<View>(Rect(0, 100, 375, 40));
         stripe->setBackgroundColor(Color::rgba(0.2, 0.4, 0.8));
         root->addSubview(stripe);
         auto blur = std::make_shared<VXDynamicBlurView>(Rect(0, 60, 375, 120));
         // Turned off before the blur joins the window, so it is never on show in its dynamic
         // mode.
         blur->setDynamic(false);
         root->addSubview(blur);
         auto background = std::make_shared<VXBlurredBackgroundImageView>(idleSquare(0xff4080c0));
         background->setFrame(Rect(0, 300, 375, 200));
         root->addSubview(background);
       }},
      {"expanding cell",
       [](T& t) {
         auto cell = std::make_shared<VXExpandCollectionViewCell>(Rect(100, 100, 64, 50));
         std::vector<VXExpandCollectionViewCell::ImagePair> images;
         // The second picture of each pair is the same colour with one more bit set in red, green
         // and blue where it was clear: 0xff2060d0 becomes 0xff3070d0, while 0xffd03020 changes
         // only in blue, to 0xffd03030.
         for (std::uint32_t c : {0xffd03020u, 0xff30a040u, 0xff2060d0u})
           images.push_back({idleSquare(c), idleSquare(c | 0x00101010u)});
         cell->setImages(images, 1);
         t.screen()->addSubview(cell);
       }},
      {"screen base with a badge item",
       [](T& t) {
         auto screen = std::make_shared<VXKestravonBaseViewController>();
         screen->navigationItem()->rightBarButtonItems = {VXBadgeBarButtonItem::initWithImage(
             idleSquare(0xff000000, 22), idleSquare(0xffd03020, 10),
             [](platform::ui::BarButtonItem&) {})};
         // The bar button belongs to the screen's navigation item, so the screen is put into a
         // navigation controller, whose bar shows it.
         t.show(std::make_shared<platform::ui::NavigationController>(screen));
       }},
      {"empty table placeholder",
       [](T& t) { t.show(std::make_shared<VXEmptyTableViewController>()); }},
      {"network unavailable screen",
       [](T& t) { t.show(std::make_shared<VXNetworkUnavailableViewController>()); }},
  };
}

// Runs all cases in one window, one after the other. The checks are expectations, not assertions,
// so a control that keeps the loop busy is reported by name and the remaining ones still run.
TEST_F(UikitIdleTest, EverySharedControlLetsTheLoopGoIdle) {
  for (auto& c : idleCases()) {
    SCOPED_TRACE(c.name);
    c.show(*this);
    // Counts the loop passes until nothing is left to do. The result tests as false if the loop
    // never went idle, and then says what kept it busy.
    auto idle = passesUntilIdle(clock, *window);
    EXPECT_TRUE(idle) << c.name << " keeps the loop busy: " << idle.busy;
    // A few passes are allowed for layout and drawing to follow each other; more than four count
    // as a failure even if the loop does go idle in the end.
    EXPECT_LE(idle.passes, 4) << c.name;
    // A loop that never became idle cannot stay idle, so the second check would only repeat the
    // failure.
    if (idle) {
      // Lets 60 seconds pass on the test clock, which catches a timer that wakes the loop only now
      // and then. The text returned names what woke it and is shown when the check fails.
      EXPECT_EQ(staysIdleFor(clock, *window, 60), "") << c.name;
    }
    // Takes the control off the window before keep is cleared, so data sources and other helpers
    // are released only after the views that use them have left the screen.
    window->setRootViewController(nullptr);
    window->setHidden(true);
    keep.clear();
    // Lets the work caused by the removal finish here, so it is not counted in the passes of the
    // next case.
    settle();
  }
}

}  // namespace
}  // namespace kv::test
