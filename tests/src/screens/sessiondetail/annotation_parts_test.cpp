/*
 * Exercises the building blocks of the annotation screen: the code-to-picture mapping, the option
 * row, two reusable cells, the value pickers with their panel, and the collection data source. The
 * mapping tests are plain functions without a fixture; tests that need views or the language
 * setting build on the session detail fixture. Interaction tests run in one pattern: set up a
 * view, send a touch, event or data change, call settle() where an animation must end, then
 * compare the state with what a recording delegate or callback collected. The picture name lists
 * from the mapping helper also feed the option row and its cell, so their order matters in both
 * places.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_pickers_view.h"
#include "src/screens/sessiondetail/vx_reuseable_collection_view_data_source.h"
#include "src/screens/sessiondetail/vx_visual_option_view.h"
#include "tests/src/screens/sessiondetail/sessiondetail_fixture.h"
#include "tests/support/idle_probe.h"

using platform::Value;
using platform::graphics::Rect;
using H = VXAdditionalInfoIconHelper;

namespace kv::test {
namespace {

// Code <-> option index, both ways, for each row; outside codes and indexes give
// "none" (index -1, code 0).
TEST(AdditionalInfoIconHelper, CodesAndOptionIndexesMapBothWays) {
  struct Case {
    const char* row;
    std::int64_t (*indexFor)(std::int64_t);
    std::int64_t (*codeFor)(std::int64_t);
    // The position in this list is the option index and the value is the code. Feeling index 1
    // holds code 5, so indexes and codes must not be used for one another.
    std::vector<std::int64_t> codesByIndex;
  };
  const Case cases[] = {
      {"feeling", H::feelingIndexForFeeling, H::feelingForIndex, {1, 5, 2, 3, 4}},
      {"surface", H::surfaceIndexForSurface, H::surfaceForIndex, {1, 4, 2, 3, 5}},
      {"weather", H::weatherIndexForWeather, H::weatherForIndex, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    for (std::int64_t i = 0; i < 5; ++i) {
      EXPECT_EQ(c.codeFor(i), c.codesByIndex[i]);
      EXPECT_EQ(c.indexFor(c.codesByIndex[i]), i);
    }
    // 0 lies outside too, since codes start at 1. The failure values differ because index 0 is a
    // real option, while code 0 is not.
    for (std::int64_t code : {0, -1, 6, 99})
      EXPECT_EQ(c.indexFor(code), -1) << code;
    for (std::int64_t index : {-1, -2, 5, 42})
      EXPECT_EQ(c.codeFor(index), 0) << index;
  }
  EXPECT_EQ(H::feelingIndexForFeeling(5), 1);
  EXPECT_EQ(H::surfaceIndexForSurface(4), 1);
}

// A name is the row's prefix plus the code, with "_multi" added when selected: weather 3 gives
// ic_weather_3 or ic_weather_3_multi. Code 0 ignores the selected flag. Surface 7 still yields a
// name although the row has only five options, so a name does not prove that its code is valid.
TEST(AdditionalInfoIconHelper, ImageNames) {
  struct Case {
    std::string (*name)(std::int64_t, bool);
    std::int64_t code;
    bool selected;
    const char* expected;
  };
  const Case cases[] = {
      {H::weatherImageNameForWeather, 3, true, "ic_weather_3_multi"},
      {H::weatherImageNameForWeather, 3, false, "ic_weather_3"},
      // Not set: the same empty picture for all three, never one of the choices.
      {H::weatherImageNameForWeather, 0, true, "ic_annotation_unset_multi"},
      {H::weatherImageNameForWeather, 0, false, "ic_annotation_unset_multi"},
      {H::feelingImageNameForFeeling, 0, true, "ic_annotation_unset_multi"},
      {H::surfaceImageNameForSurface, 0, false, "ic_annotation_unset_multi"},
      {H::feelingImageNameForFeeling, 4, true, "ic_feeling_4_multi"},
      {H::surfaceImageNameForSurface, 7, false, "ic_surface_7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.name(c.code, c.selected), c.expected);
  // The lists follow option order, not code order: feeling 5 comes second. The normal and selected
  // lists must keep the same order, so that one position means one option in both.
  EXPECT_EQ(H::arrayOfFeelingImageNamesForOptionViews(),
            (std::vector<std::string>{"ic_feeling_1", "ic_feeling_5", "ic_feeling_2",
                                      "ic_feeling_3", "ic_feeling_4"}));
  EXPECT_EQ(
      H::arrayOfSelectedSurfaceImageNamesForOptionViews(),
      (std::vector<std::string>{"ic_surface_1_multi", "ic_surface_4_multi", "ic_surface_2_multi",
                                "ic_surface_3_multi", "ic_surface_5_multi"}));
  // Every name the rows use is drawn in the app's resources.
  for (const auto& names : {H::arrayOfFeelingImageNamesForOptionViews(),
                            H::arrayOfSelectedFeelingImageNamesForOptionViews(),
                            H::arrayOfSurfaceImageNamesForOptionViews(),
                            H::arrayOfSelectedSurfaceImageNamesForOptionViews()})
    for (const auto& name : names)
      EXPECT_NE(platform::graphics::Image::imageNamed(name), nullptr) << name;
}

class AnnotationPartsTest : public SessionDetailTest {};

// Codes 1 to 5 and the unset 0 have a text, while codes outside that range give nullopt, so a
// caller can tell "not set" from "no such weather".
TEST_F(AnnotationPartsTest, WeatherNamesInEveryLanguage) {
  EXPECT_EQ(H::weatherStringForWeather(3), "Rainy");
  EXPECT_EQ(H::weatherStringForWeather(0), "Undefined");
  EXPECT_EQ(H::weatherStringForWeather(6), std::nullopt);
  EXPECT_EQ(H::weatherStringForWeather(-1), std::nullopt);
  // The next lookup must follow the new language, so texts cannot be kept from an earlier call.
  // The text for 0 stays the same in German.
  useLanguage(DetailLanguage::German);
  EXPECT_EQ(H::weatherStringForWeather(3), "Regnerisch");
  EXPECT_EQ(H::weatherStringForWeather(0), "Undefined");
}

// Keeps the reported indexes in call order. A cleared selection arrives as -1, so the list shows
// both what was chosen and when it was dropped.
class RecordingOptionDelegate : public VisualOptionViewDelegate {
 public:
  std::vector<std::int32_t> indexes;
  void visualOptionViewDidSelectIndex(VXVisualOptionView&, std::int32_t index) override {
    indexes.push_back(index);
  }
};

// A window with one feeling row, 300 points wide, at (20, 100).
class OptionRowTest : public AnnotationPartsTest {
 protected:
  // The base set-up has to come first, because the window used here belongs to it. The row must
  // hang in that window, since taps are sent through the window and not to the row itself.
  void SetUp() override {
    AnnotationPartsTest::SetUp();
    auto root = std::make_shared<platform::ui::ViewController>();
    show(root);
    row = std::make_shared<VXVisualOptionView>(Rect(20, 100, 300, 40));
    root->view()->addSubview(row);
    row->setNormalOptionImageNames(H::arrayOfFeelingImageNamesForOptionViews(),
                                   H::arrayOfSelectedFeelingImageNamesForOptionViews());
    row->setDelegate(delegate);
    // Forces layout now, so the options have their frames before a test taps or measures them.
    window->layoutIfNeeded();
  }
  // Five options share 300 points, so each is 60 wide. Option 2 is hit at x = 20 + 120 + 30 = 170,
  // its middle, and y = 120 is the middle of the 40-point row. On return the bounce has ended.
  void tapOption(int i) {
    platform::ui::TouchSynthesizer(*window).tap({20 + 60.0 * i + 30, 120});
    settle();
  }
  // Option pictures carry tag 100 + i. The cast result is used at once, so i must be 0 to 4 and
  // the row must already have its names.
  std::shared_ptr<const platform::graphics::Image> imageOf(int i) {
    return dynamic_cast<platform::ui::ImageView*>(row->viewWithTag(100 + i))->image();
  }
  std::shared_ptr<VXVisualOptionView> row;
  // Created along with the fixture object, before SetUp() runs, so it can be handed to the row
  // there.
  std::shared_ptr<RecordingOptionDelegate> delegate = std::make_shared<RecordingOptionDelegate>();
};

// Each option is a picture tagged 100 + i and a button tagged 1000 + i with the same frame. Option
// 3 starts at 3 * 60 = 180, measured from the row's own edge, and five options make ten subviews.
TEST_F(OptionRowTest, OptionsAreEquallyWideAndTagged) {
  auto* image = row->viewWithTag(103);
  auto* button = row->viewWithTag(1003);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(image->frame(), Rect(180, 0, 60, 40));
  EXPECT_EQ(button->frame(), Rect(180, 0, 60, 40));
  EXPECT_EQ(row->subviews().size(), 10u);
  EXPECT_EQ(row->selectedIndex(), -1);
}

TEST_F(OptionRowTest, TapSelectsWithBounceAndSecondTapClears) {
  auto normal = imageOf(2);
  tapOption(2);
  EXPECT_EQ(row->selectedIndex(), 2);
  // Compares image pointers: a selected option must show another image object than the one
  // remembered before the tap.
  EXPECT_NE(imageOf(2), normal);
  tapOption(2);
  EXPECT_EQ(row->selectedIndex(), -1);
  EXPECT_EQ(delegate->indexes, (std::vector<std::int32_t>{2, -1}));
  // Back to the normal picture (same name, same drawing).
  ASSERT_NE(imageOf(2), nullptr);
  // Sizes are compared here rather than pointers, because the restored picture may be a new object
  // loaded under the same name.
  EXPECT_EQ(imageOf(2)->size(), normal->size());
  EXPECT_FALSE(row->optionWasClicked());
}

TEST_F(OptionRowTest, TapBouncesAndCodeDoesNot) {
  // Sends the touch directly instead of through tapOption(), whose settle() would finish the
  // bounce before it could be seen.
  platform::ui::TouchSynthesizer(*window).tap({20 + 60.0 * 4 + 30, 120});
  auto* icon = row->viewWithTag(104);
  // The first step grows the icon.
  EXPECT_TRUE(icon->layer()->hasAnimations());
  // The field a is the horizontal scale of the transform. It reads 1.4 as soon as the growing step
  // begins and must return to exactly 1.0, or the icon would stay enlarged.
  EXPECT_DOUBLE_EQ(icon->transform().a, 1.4);
  settle();
  EXPECT_DOUBLE_EQ(icon->transform().a, 1.0);

  // Selecting from code replaces option 4 with option 1. The checks follow without settle(), so an
  // animation started by this call would still be running and be noticed.
  row->setSelectedIndex(1);
  auto* second = row->viewWithTag(101);
  EXPECT_FALSE(second->layer()->hasAnimations());
  EXPECT_DOUBLE_EQ(second->transform().a, 1.0);
  EXPECT_EQ(row->selectedIndex(), 1);
}

// Valid indexes are 0 to 4, and 7 is treated like -1. Both calls reach the delegate although the
// selection was already empty, so a listener must expect repeated -1 reports.
TEST_F(OptionRowTest, OutOfRangeSelectsNothing) {
  row->setSelectedIndex(7);
  row->setSelectedIndex(-1);
  EXPECT_EQ(row->selectedIndex(), -1);
  EXPECT_EQ(delegate->indexes, (std::vector<std::int32_t>{-1, -1}));
}

TEST_F(AnnotationPartsTest, ReusedOptionCellShowsNoOptionsUntilNamesAreSet) {
  auto cell = std::make_shared<VXVisualOptionViewCell>(Rect(0, 0, 375, 75));
  auto delegate = std::make_shared<RecordingOptionDelegate>();
  cell->visualOptionView()->setNormalOptionImageNames(
      H::arrayOfSurfaceImageNamesForOptionViews(),
      H::arrayOfSelectedSurfaceImageNamesForOptionViews());
  cell->visualOptionView()->setDelegate(delegate);
  cell->setTag(2);
  // The row is inset by 10 on each side, 375 - 20 = 355, and centred in height, (75 - 40) / 2 =
  // 17.5. The separator is inset by 20 and takes the last point, y = 74.
  EXPECT_EQ(cell->visualOptionView()->frame(), Rect(10, 17.5, 355, 40));
  EXPECT_EQ(cell->separatorView()->frame(), Rect(20, 74, 335, 1));
  // Reuse drops the options, the delegate and the tag, so whoever dequeues the cell must set all
  // three again. Otherwise a tap could be reported to the previous owner.
  cell->prepareForReuse();
  EXPECT_TRUE(cell->visualOptionView()->subviews().empty());
  EXPECT_EQ(cell->visualOptionView()->delegate(), nullptr);
  EXPECT_EQ(cell->tag(), 0);
}

TEST_F(AnnotationPartsTest, SmallCellEmptiesOnReuse) {
  auto cell =
      cellFromNib<VXAfterSessionSmallCell>(VXAfterSessionSmallCell::kNibName, Rect(0, 0, 187, 75));
  ASSERT_NE(cell, nullptr);
  // Label, separator and picture are each moved away from their empty state first, so the checks
  // after reuse prove a real reset. The separator comes back visible, not hidden.
  cell->firstLineValueLabel.lock()->setText("142 bpm");
  cell->separatorView.lock()->setHidden(true);
  cell->imageView.lock()->setImage(platform::graphics::Image::imageNamed("ic_weather_1"));
  cell->prepareForReuse();
  EXPECT_EQ(cell->firstLineValueLabel.lock()->text(), "");
  EXPECT_FALSE(cell->separatorView.lock()->isHidden());
  EXPECT_EQ(cell->imageView.lock()->image(), nullptr);
}

// Pickers panel and its data sources.

class RecordingValues : public VXPickersViewDataSourceDelegate {
 public:
  // Each entry is the value followed by its component, in the order reported.
  std::vector<std::pair<float, int>> values;
  void pickerViewDidSelectValue(platform::ui::PickerView&, float value, int component) override {
    values.emplace_back(value, component);
  }
};

// Heart rate rows equal their value, 0 to 249, in both components. Temperature rows are shifted by
// 60: row 0 is -60°C, row 60 is 0°C and row 119, the last, is 59°C. The base data source offers no
// components, so a usable picker needs one of the derived ones.
TEST_F(AnnotationPartsTest, PickerRowsAndTitles) {
  platform::ui::PickerView picker(Rect(0, 0, 320, 172));
  VXPickersViewHeartRateDataSource heart;
  EXPECT_EQ(heart.pickerViewNumberOfRowsInComponent(picker, 0), 250);
  EXPECT_EQ(heart.pickerViewNumberOfRowsInComponent(picker, 1), 250);
  EXPECT_EQ(heart.pickerViewTitleForRow(picker, 249, 1), "249 bpm");
  VXPickersViewWeatherDataSource weather;
  EXPECT_EQ(weather.pickerViewNumberOfRowsInComponent(picker, 0), 5);
  EXPECT_EQ(weather.pickerViewNumberOfRowsInComponent(picker, 1), 120);
  EXPECT_EQ(weather.pickerViewTitleForRow(picker, 60, 1), "0°C");
  EXPECT_EQ(weather.pickerViewTitleForRow(picker, 0, 1), "-60°C");
  VXPickersViewDataSource none;
  EXPECT_EQ(none.numberOfComponentsInPickerView(picker), 0);
}

// Defaults are selected and reported; one outside its range goes to the nearest row
// rather than to a row the wheel does not have.
TEST_F(AnnotationPartsTest, DefaultsAreClampedSelectedAndReported) {
  struct Case {
    std::int32_t weather, temperature;
    float reportedWeather, reportedTemperature;
    int weatherRow, temperatureRow;
  };
  // The weather row is the code minus 1 and the temperature row is the degrees plus 60. For {9,
  // 80} the weather is held at 5, row 4, and the temperature at 59, row 119.
  const Case cases[] = {
      {3, 12, 3, 12, 2, 72},
      {0, 0, 1, 0, 0, 60},  // the initial weather default lies below the range
      {9, 80, 5, 59, 4, 119},
      {1, -99, 1, -60, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weather);
    auto source = std::make_shared<VXPickersViewWeatherDataSource>();
    auto values = std::make_shared<RecordingValues>();
    // The delegate must be in place before the defaults are applied, because the reports are made
    // during that call.
    source->setDelegate(values);
    source->defaultWeather = c.weather;
    source->defaultTemperature = c.temperature;
    platform::ui::PickerView picker(Rect(0, 0, 320, 172));
    picker.setDataSource(source);
    picker.setDelegate(source);
    // The picker has to know its rows before one can be selected.
    picker.reloadAllComponents();
    source->updatePickerViewWithDefaultValue(picker);
    EXPECT_EQ(picker.selectedRowInComponent(0), c.weatherRow);
    EXPECT_EQ(picker.selectedRowInComponent(1), c.temperatureRow);
    // Comparing the whole list also proves that there is exactly one report per component,
    // component 0 first, carrying the clamped value and not the requested one.
    EXPECT_EQ(values->values, (std::vector<std::pair<float, int>>{{c.reportedWeather, 0},
                                                                  {c.reportedTemperature, 1}}));
  }
  auto heart = std::make_shared<VXPickersViewHeartRateDataSource>();
  auto values = std::make_shared<RecordingValues>();
  heart->setDelegate(values);
  // One default serves both components. 300 is beyond the last row, so each reports 249.
  heart->defaultHeartRate = 300;
  platform::ui::PickerView picker(Rect(0, 0, 320, 172));
  picker.setDataSource(heart);
  picker.setDelegate(heart);
  picker.reloadAllComponents();
  heart->updatePickerViewWithDefaultValue(picker);
  EXPECT_EQ(values->values, (std::vector<std::pair<float, int>>{{249, 0}, {249, 1}}));
}

// The type number decides the content: 0 builds a value picker, 2 a date picker, and 1 leaves the
// container empty. Callers must therefore check both picker accessors for null.
TEST_F(AnnotationPartsTest, PanelTypesAndClose) {
  struct Finish : VXPickersViewDelegate {
    int calls = 0;
    void pickersViewDidFinish(VXPickersView&) override { ++calls; }
  };
  auto value = VXPickersView::make(Rect(0, 0, 320, 216), 0);
  ASSERT_NE(value->leftPicker(), nullptr);
  EXPECT_EQ(value->leftPicker()->frame(), Rect(0, 0, 320, 172));
  EXPECT_TRUE(value->leftPicker()->showsSelectionIndicator());
  EXPECT_EQ(value->datePicker(), nullptr);
  auto date = VXPickersView::make(Rect(0, 0, 320, 216), 2);
  EXPECT_NE(date->datePicker(), nullptr);
  EXPECT_EQ(date->leftPicker(), nullptr);
  auto none = VXPickersView::make(Rect(0, 0, 320, 216), 1);
  EXPECT_EQ(none->leftPicker(), nullptr);
  EXPECT_EQ(none->datePicker(), nullptr);
  EXPECT_TRUE(none->pickerContainerView.lock()->subviews().empty());
  auto finish = std::make_shared<Finish>();
  value->delegate = finish;
  // Fires the button's action directly, so the panel needs no window or touch.
  value->closeButton.lock()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(finish->calls, 1);
}

// Reusable data source.

class DataSourceTest : public AnnotationPartsTest {
 protected:
  // The link goes both ways: the view asks the source for its content, and the source tells the
  // view about changes. The first reload lets the view start from zero sections, which later
  // inserts are counted against.
  void SetUp() override {
    AnnotationPartsTest::SetUp();
    auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
    view = std::make_shared<platform::ui::CollectionView>(Rect(0, 0, 320, 480), layout);
    source->collectionView = view;
    view->setDataSource(source);
    view->reloadData();
  }
  // Returns a shared array, since the source edits the very array it was given and the caller sees
  // those edits.
  static VXReuseableCollectionViewDataSource::SectionItems items(std::vector<Value> v) {
    return std::make_shared<VXReuseableCollectionViewDataSource::Items>(std::move(v));
  }
  std::shared_ptr<platform::ui::CollectionView> view;
  std::shared_ptr<VXReuseableCollectionViewDataSource> source =
      std::make_shared<VXReuseableCollectionViewDataSource>();
};

TEST_F(DataSourceTest, RefusalsChangeNothing) {
  ASSERT_TRUE(source->addSection(items({Value("a"), Value("b")}), 7, false, nullptr));
  ASSERT_TRUE(source->addSection(items({}), 9, false, nullptr));
  struct Case {
    const char* what;
    // The calls are stored and run one by one in the loop below, so the state is checked after
    // each refusal and a failure names the call that caused it.
    std::function<bool()> call;
  };
  // Section 7 holds "a" and "b", and section 9 is empty. Position 5 lies past the two sections,
  // item index 2 equals the count and so is one too far, and a second "b" is refused because items
  // must differ within a section.
  const Case refused[] = {
      {"add present id", [&] { return source->addSection(items({}), 7, true, nullptr); }},
      {"add null array", [&] { return source->addSection(nullptr, 3, true, nullptr); }},
      {"remove absent", [&] { return source->removeSectionWithIdentifer(3, true, nullptr); }},
      {"insert present", [&] { return source->insertSection(items({}), 9, 0, true, nullptr); }},
      {"insert past end", [&] { return source->insertSection(items({}), 3, 5, true, nullptr); }},
      {"item absent id", [&] { return source->insertItem(Value("c"), 3, 0, true, nullptr); }},
      {"item null", [&] { return source->insertItem(Value(), 7, 0, true, nullptr); }},
      {"item equal", [&] { return source->insertItem(Value("b"), 7, 0, true, nullptr); }},
      {"remove at count",
       [&] { return source->removeItemInSectionWithIdentifier(7, 2, true, nullptr); }},
      {"remove absent id",
       [&] { return source->removeItemInSectionWithIdentifier(3, 0, true, nullptr); }},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(source->sectionIdentifiers(), (std::vector<std::int64_t>{7, 9})) << c.what;
    EXPECT_EQ(source->sectionForIdentifier(7)->size(), 2u) << c.what;
    // The view must agree with the source: an update sent to it for a refused change would leave
    // the two with different counts.
    EXPECT_EQ(view->numberOfSections(), 2) << c.what;
  }
}

// Index 0 is a valid answer, so an unknown identifier gives nullopt instead. Callers must test
// whether there is a value, not whether it is zero.
TEST_F(DataSourceTest, IdQueriesTellAbsentFromFirst) {
  ASSERT_TRUE(source->addSection(items({Value("a")}), 7, false, nullptr));
  EXPECT_EQ(source->indexPathSectionForIdentifer(7), 0u);
  EXPECT_EQ(source->indexPathSectionForIdentifer(8), std::nullopt);
  EXPECT_EQ(source->identifierForIndexPathSection(0), 7);
  EXPECT_EQ(source->identifierForIndexPathSection(1), std::nullopt);
  EXPECT_EQ(source->itemForSectionIdentifier(7, 0), Value("a"));
  EXPECT_EQ(source->itemForSectionIdentifier(7, 1), std::nullopt);
  EXPECT_EQ(source->sectionForIdentifier(8), nullptr);
}

TEST_F(DataSourceTest, AnimatedChangesCompleteAfterTheBatchAndReloadsAtOnce) {
  auto section = items({Value(1)});
  ASSERT_TRUE(source->addSection(section, 1, false, nullptr));
  std::vector<std::string> log;
  // Without animation the callback runs before the call returns, and it receives false. That is
  // why the log is checked without settle().
  ASSERT_TRUE(source->insertItem(Value(2), 1, 1, false, [&](bool f) {
    log.push_back(std::string("reload ") + (f ? "yes" : "no"));
  }));
  EXPECT_EQ(log, (std::vector<std::string>{"reload no"}));
  // The caller's array is changed in place.
  EXPECT_EQ(section->size(), 2u);
  // Identifier 0 goes in at position 0 and pushes identifier 1 to view section 1. Identifiers stay
  // fixed while positions move.
  ASSERT_TRUE(source->insertSection(items({Value("x")}), 0, 0, true, [&](bool f) {
    log.push_back(std::string("batch ") + (f ? "yes" : "no"));
  }));
  // The animated callback is still pending here, so the log holds only the reload entry until
  // settle() lets the batch finish.
  EXPECT_EQ(log.size(), 1u);
  settle();
  EXPECT_EQ(log.back(), "batch yes");
  EXPECT_EQ(view->numberOfSections(), 2);
  EXPECT_EQ(view->numberOfItemsInSection(1), 2);
  ASSERT_TRUE(source->removeItemInSectionWithIdentifier(1, 0, true, nullptr));
  // The second animated change starts before the first has settled. Both must be applied in order,
  // leaving identifier 1 at position 0 with only Value(2).
  ASSERT_TRUE(source->removeSectionWithIdentifer(0, true, nullptr));
  settle();
  EXPECT_EQ(view->numberOfSections(), 1);
  EXPECT_EQ(view->numberOfItemsInSection(0), 1);
  EXPECT_EQ(source->itemForSectionIdentifier(1, 0), Value(2));
}

TEST_F(DataSourceTest, WithoutDelegateCellsAreBlank) {
  ASSERT_TRUE(source->addSection(items({Value(1), Value(2)}), 4, false, nullptr));
  // Cells are created during layout, so without this the lookup below would find none.
  view->layoutIfNeeded();
  auto cell = view->cellForItemAtIndexPath(platform::ui::IndexPath::forItem(1, 0));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->reuseIdentifier(), VXReuseableCollectionViewDataSource::kBlankCellIdentifier);
}

}  // namespace
}  // namespace kv::test
