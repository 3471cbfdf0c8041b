// The annotation pages' rows alone: made from the session, placed in the list's sections by
// identity, and showing what the wheels chose.
#include "src/screens/sessiondetail/vx_annotation_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/lists/collection_view.h"
#include "platform/ui/window.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/screens/sessiondetail/vx_reuseable_collection_view_data_source.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"

namespace kv::test {
namespace {

using platform::Value;
using platform::ui::IndexPath;

using AnnotationRowsTest = AfterSessionTest;

// A session's annotation fills the rows; an unset one shows as not set, not as zero.
TEST_F(AnnotationRowsTest, RowsShowTheSessionsAnnotationAndUnsetAsNotSet) {
  VXSettings::settings()->set(settings::isMetric, true);
  VXSettings::settings()->set(settings::isCelsius, true);
  auto session = finishedRun();
  auto info = session->additionInfo();
  info->setWeather(3);
  info->setTemperature(Value(-7.0));
  info->setWindSpeedInKph(Value(36.0));
  info->setHumidityInPercent(Value(55.0));
  info->setFeeling(2);
  info->setNote("Hill repeats");
  session->liveTrackingInfo()->setNumberOfCheers(Value(4.0));

  VXAnnotationRows rows;
  rows.load(session.get());
  EXPECT_EQ(rows.weather->valueImageName, "ic_weather_3_multi");
  EXPECT_EQ(rows.temperature->valueString, "-7 °C");
  EXPECT_EQ(rows.wind->valueString, "36.0 kph");
  EXPECT_EQ(rows.humidity->valueString, "55%");
  EXPECT_EQ(rows.note->valueString, "Hill repeats");
  EXPECT_EQ(rows.cheers->valueString, "4");
  EXPECT_EQ(rows.friends->valueString, "-");
  EXPECT_EQ(rows.feeling->optionImageNames.size(), 5u);
  EXPECT_GE(rows.feeling->selectedOption, 0);

  VXAnnotationRows unset;
  unset.load(nullptr);
  EXPECT_EQ(unset.temperature->valueString, "- °C");
  EXPECT_EQ(unset.wind->valueString, "-");
  EXPECT_EQ(unset.humidity->valueString, "-");
  EXPECT_EQ(unset.note->valueString, "");
  EXPECT_TRUE(unset.isChooser(unset.feeling));
  EXPECT_TRUE(unset.isChooser(unset.surface));
  EXPECT_FALSE(unset.isChooser(unset.note));
  EXPECT_FALSE(unset.isChooser(nullptr));
}

// Rows are found by identity wherever their section sits; a row left out of a section, or a
// place without a row, has none.
TEST_F(AnnotationRowsTest, RowsAreFoundByIdentityNotByPosition) {
  VXAnnotationRows rows;
  rows.load(nullptr);
  auto source = std::make_shared<VXReuseableCollectionViewDataSource>();
  rows.setDataSource(source);
  std::shared_ptr<VXSessionDetailData> absent;
  rows.addSection(7, {rows.weather, rows.temperature});
  rows.addSection(3, {rows.feeling, absent, rows.surface, rows.note});
  EXPECT_EQ(rows.positionOf(3, rows.surface), 1);
  EXPECT_EQ(rows.positionOf(3, rows.note), 2);
  EXPECT_EQ(rows.positionOf(7, rows.note), std::nullopt);
  EXPECT_EQ(rows.positionOf(9, rows.note), std::nullopt);
  EXPECT_EQ(rows.indexPathOf(3, rows.note), IndexPath::forItem(2, 1));
  EXPECT_EQ(rows.rowAt(IndexPath::forItem(1, 0)), rows.temperature);
  EXPECT_EQ(rows.rowAt(3, 0), rows.feeling);
  EXPECT_EQ(rows.rowAt(3, 3), nullptr);
  EXPECT_EQ(rows.rowAt(IndexPath::forItem(0, 2)), nullptr);
}

// The picker opens at its place among the sections and tells where it went in; closing runs
// what waits for it, at once when the picker is not open.
TEST_F(AnnotationRowsTest, ThePickerOpensAtItsPlaceAndClosingRunsWhatWaits) {
  VXAnnotationRows rows;
  rows.load(nullptr);
  // The list in a shown window: the picker's section comes and goes animated.
  auto page = std::make_shared<platform::ui::ViewController>();
  window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
  window->setRootViewController(page);
  window->makeKeyAndVisible();
  auto list = std::make_shared<platform::ui::CollectionView>(
      page->view()->bounds(), std::make_shared<platform::ui::CollectionViewFlowLayout>());
  page->view()->addSubview(list);
  auto source = std::make_shared<VXReuseableCollectionViewDataSource>();
  source->collectionView = list;
  list->setDataSource(source);
  rows.setDataSource(source);
  rows.setPickerSection(5, 1);
  rows.addSection(7, {rows.weather, rows.temperature});
  rows.addSection(3, {rows.note});
  int closed = 0;
  rows.closePicker([&] { ++closed; });
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(rows.pickerOpen());
  std::optional<std::size_t> openedAt;
  rows.openPicker([&](std::size_t section) { openedAt = section; });
  settle();
  EXPECT_TRUE(rows.pickerOpen());
  EXPECT_EQ(openedAt, 1u);
  EXPECT_EQ(source->sectionIdentifiers(), (std::vector<std::int64_t>{7, 5, 3}));
  EXPECT_EQ(rows.indexPathOf(3, rows.note), IndexPath::forItem(0, 2));
  EXPECT_EQ(rows.rowAt(IndexPath::forItem(0, 1)), nullptr) << "the picker's place has no row";
  rows.closePicker([&] { ++closed; });
  settle();
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(rows.pickerOpen());
  EXPECT_EQ(source->sectionIdentifiers(), (std::vector<std::int64_t>{7, 3}));
}

// What the wheels choose shows in the weather and temperature rows, in the unit set.
TEST_F(AnnotationRowsTest, AChosenWeatherAndTemperatureShowInTheirRows) {
  struct Case {
    bool celsius;
    double degrees;
    const char* shown;
  } cases[] = {
      {true, 21, "21 °C"}, {true, -4, "-4 °C"}, {false, 10, "50 °F"}, {false, -40, "-40 °F"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    VXSettings::settings()->set(settings::isCelsius, c.celsius);
    VXAnnotationRows rows;
    rows.load(nullptr);
    rows.showWeather(2);
    rows.showTemperature(c.degrees);
    EXPECT_EQ(rows.weather->valueImageName, "ic_weather_2_multi");
    EXPECT_EQ(rows.temperature->valueString, c.shown);
  }
}

}  // namespace
}  // namespace kv::test
