// The heart-rate page and the zones editor over a stored user in a temp home.

#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "platform/ui/navigation_controller.h"
#include "src/rules/cards/vx_upselling_cards.h"
#include "src/screens/settings/vx_settings_heart_rate_view_controller.h"
#include "src/screens/settings/vx_settings_heart_rate_zone_view_controller.h"
#include "src/session/zones/vx_heart_rate_zones_helper.h"
#include "src/session/zones/vx_user_heart_rate.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "tests/src/screens/settings/settings_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;
using Zone = VXSettingsHeartRateZoneViewController;

// Lists the six borders from lowest to highest, so a test can compare a whole set with one literal
// and a mismatch prints as plain numbers.
std::vector<std::int32_t> borders(const VXHeartRateZones& z) {
  return {z.zoneBegin, z.zone12, z.zone23, z.zone34, z.zone45, z.zoneEnd};
}

// Fixture for the tests that need a user or a screen. The usual order is storedUser, then
// showZones or showHeartRate, then taps and picker turns, and last leave, after which the tests
// look at what reached the user. The tests of the section arithmetic and the zone model do without
// it.
class HeartRateSettingsTest : public SettingsScreenTest {
 protected:
  void SetUp() override {
    SettingsScreenTest::SetUp();
    VXRegisterSettingsScreens2();
  }
  // The locale override outlives a single screen, so it is dropped here; otherwise a test that set
  // ja_JP would change the rows seen by the next one.
  void TearDown() override {
    platform::Locale::overrideCurrent(std::nullopt);
    SettingsScreenTest::TearDown();
  }
  // A stored user (anonymous login) with a maximum of 190 and a resting rate of 60.
  std::shared_ptr<VXDatabaseUser> storedUser(bool withRates = true) {
    // The reply is set up before the login starts, so it is there by the time it can be asked for.
    server.get(api("/apps/me"), Reply::json(R"({"notifications": []})"));
    module->loginAnonymously();
    // The user turns up some time after the login call, hence the wait. EXPECT is used because
    // gtest's ASSERT macros cannot stand in a function that returns a value.
    EXPECT_TRUE(waitFor([&] { return module->currentUser() != nullptr; }));
    auto user = module->currentUser();
    // A failed wait does not end the function, so the pointer is tested before use. Without rates
    // the user keeps whatever the login gave it.
    if (user && withRates) {
      user->setMaxHeartRate(190);
      user->setRestingHeartRate(60);
      user->setHeartRateZones(VXHeartRateZonesHelper::heartRateZonesForMaxHeartRate(190, 60));
      EXPECT_TRUE(user->save());
    }
    // Null when the login did not finish; the failed expectation above has then marked the test as
    // failed.
    return user;
  }
  std::shared_ptr<Zone> showZones() {
    return showScene<Zone>(kVXSettingsStoryboardName, Zone::kSceneName);
  }
  std::shared_ptr<VXSettingsHeartRateViewController> showHeartRate() {
    return showScene<VXSettingsHeartRateViewController>(
        kVXSettingsStoryboardName, VXSettingsHeartRateViewController::kSceneName);
  }
  // Leaves the screen the way the back button does.
  void leave() {
    // A blank controller pushed on top makes the zones editor go out of sight, which is the moment
    // it stores its values. The caller's pointer to the screen stays usable.
    navigation->pushViewController(std::make_shared<platform::ui::ViewController>(), false);
    settle();
  }
  // Turns the zone-border picker that is open to the value.
  void turnBorderPicker(Zone& screen, int value) {
    // The caller must have opened a border picker by tapping its zone first; the section it sits
    // in also tells where to find its cell.
    ASSERT_TRUE(screen.sections.borderPickerSection());
    auto cell =
        cellAt<VXBpmPickerCell>(*screen.tableView(), *screen.sections.borderPickerSection(), 0);
    ASSERT_TRUE(cell);
    auto picker = cell->typedPickerView();
    // The picker's rows count up from the lowest value on offer. For "Aerobic" with a lowest value
    // of 139, the value 145 is row 145 - 139 = 6. The delegate method is called directly, so no
    // wheel has to be scrolled.
    picker->pickerViewDidSelectRow(*picker->pickerView(),
                                   static_cast<int>(value - screen.actMinValue), 0);
    settle();
  }
  // Turns the rest (component 0) or maximum (2) wheel of the open rest/max picker.
  void turnRestMax(Zone& screen, int value, int component) {
    // The rest/max picker takes section 0 and pushes the zones down, so its cell is found at a
    // fixed place.
    auto cell = cellAt<VXHeartRatePickerCell>(*screen.tableView(), 0, 0);
    ASSERT_TRUE(cell);
    auto picker = cell->typedPickerView();
    // Row 0 of both wheels stands for 25 bpm, so 180 is row 155 and 50 is row 25.
    picker->pickerViewDidSelectRow(*picker->pickerView(), value - 25, component);
    settle();
  }
};

// --- section arithmetic

TEST(HeartRateZoneSections, ZonesAndSectionsMapBothWaysWithEitherPickerOpen) {
  // One state of the pickers and the section expected for zones 0 ("Red Line") to 4 ("Easy").
  struct Case {
    bool restMax;
    std::optional<int> picker;  // section of an open border picker
    std::vector<int> sectionOfZone;
  };
  // A border picker in section p belongs to zone p - 1, and the zones from p on move down by one.
  // With the picker in section 3, zones 0 to 2 stay in sections 0 to 2 while zones 3 and 4 go to 4
  // and 5. The rest/max picker sits above the zones and so moves all five.
  const std::vector<Case> cases = {
      {false, std::nullopt, {0, 1, 2, 3, 4}},
      {true, std::nullopt, {1, 2, 3, 4, 5}},
      {false, 1, {0, 2, 3, 4, 5}},  // picker below "Red Line"
      {false, 3, {0, 1, 2, 4, 5}},  // picker below "Aerobic"
      {false, 5, {0, 1, 2, 3, 4}},  // picker below "Easy"
  };
  for (const auto& c : cases) {
    VXHeartRateZoneSections sections;
    if (c.restMax)
      sections.openRestMaxPicker();
    if (c.picker)
      sections.openBorderPicker(*c.picker);
    EXPECT_EQ(sections.pickerOpen(), c.restMax || c.picker);
    // Five zones and the hint make six sections; an open picker adds one.
    EXPECT_EQ(sections.count(), sections.pickerOpen() ? 7 : 6);
    for (int zone = 0; zone < VXHeartRateZoneModel::kZoneCount; ++zone) {
      const int section = sections.sectionForZone(zone);
      EXPECT_EQ(section, c.sectionOfZone[static_cast<size_t>(zone)]) << "zone " << zone;
      // The way back must give the same zone, since a tap arrives as a section while the model is
      // asked by zone.
      EXPECT_EQ(sections.zoneForSection(section), zone);
      EXPECT_TRUE(sections.isZone(section));
      EXPECT_FALSE(sections.isRestMaxPicker(section));
      EXPECT_FALSE(sections.isBorderPicker(section));
      EXPECT_FALSE(sections.isHint(section));
    }
    // The hint stays in the last section whether or not a picker is open, so its number changes
    // from 5 to 6.
    EXPECT_TRUE(sections.isHint(sections.count() - 1));
    EXPECT_FALSE(sections.isZone(sections.count() - 1));
    // Section 0 is the rest/max picker while that is open and the first zone otherwise.
    EXPECT_EQ(sections.isRestMaxPicker(0), c.restMax);
    if (c.picker) {
      EXPECT_TRUE(sections.isBorderPicker(*c.picker));
      EXPECT_EQ(sections.borderPickerIndexPath(), IndexPath::forRow(0, *c.picker));
    }
    // One call closes whichever picker is open, and is harmless when none is; zone 4 is then back
    // in section 4.
    sections.closePicker();
    EXPECT_FALSE(sections.pickerOpen());
    EXPECT_EQ(sections.sectionForZone(4), 4);
  }
}

// At most one picker is open at a time, which is why the section arithmetic has to allow for a
// single extra section. Opening one replaces the other without a call to closePicker between them.
TEST(HeartRateZoneSections, OpeningOnePickerClosesTheOther) {
  VXHeartRateZoneSections sections;
  sections.openBorderPicker(3);
  sections.openRestMaxPicker();
  EXPECT_FALSE(sections.borderPickerSection());
  EXPECT_EQ(sections.sectionForZone(0), 1);
  // The section given here is counted as if the rest/max picker were already gone. Picker 2 lies
  // below zone 1, so zones 0 and 1 return to their own sections and zone 2 lands in 3.
  sections.openBorderPicker(2);
  EXPECT_FALSE(sections.restMaxPickerOpen());
  EXPECT_EQ(sections.sectionForZone(0), 0);
  EXPECT_EQ(sections.sectionForZone(1), 1);
  EXPECT_EQ(sections.sectionForZone(2), 3);
}

// --- the zone model

TEST(HeartRateZoneModel, ZoneTableGivesBordersRangesAndNothingOutsideIt) {
  VXHeartRateZoneModel model;
  // The maximum goes in before the borders, because a change of rest or maximum recomputes them
  // and would replace the round numbers set here.
  model.setMaxHeartRate(190);
  model.setZones({100, 110, 120, 130, 140, 190});
  // Zone 0 is the highest zone, so the table runs from the top border down. A range starts one
  // above the border below and ends before the border above: 120 lies between 110 and 130, which
  // gives 111 up to but not including 130. The top zone is bounded by the maximum of 190, the
  // lowest zone by a fixed 24.
  const std::vector<std::pair<std::int32_t, std::array<std::int64_t, 2>>> expected = {
      {140, {131, 190}}, {130, {121, 140}}, {120, {111, 130}}, {110, {101, 120}}, {100, {24, 110}}};
  for (int zone = 0; zone < 5; ++zone) {
    EXPECT_EQ(model.border(zone), expected[zone].first);
    EXPECT_EQ(model.borderRange(zone), expected[zone].second);
    EXPECT_TRUE(model.borderMovable(zone));
    EXPECT_FALSE(VXHeartRateZoneModel::zoneName(zone).empty());
    EXPECT_FALSE(VXHeartRateZoneModel::zoneDescription(zone).empty());
  }
  // The numbers just outside the table at both ends, and one further off. Reading gives zero or
  // empty text, and writing is refused and leaves the six borders as they were.
  for (int zone : {-1, 5, 9}) {
    EXPECT_EQ(model.border(zone), 0);
    EXPECT_FALSE(model.borderMovable(zone));
    EXPECT_TRUE(VXHeartRateZoneModel::zoneName(zone).empty());
    EXPECT_TRUE(VXHeartRateZoneModel::zoneDescription(zone).empty());
    EXPECT_FALSE(model.setBorder(zone, 77));
    EXPECT_EQ(borders(model.zones()), (std::vector<std::int32_t>{100, 110, 120, 130, 140, 190}));
  }
}

// A border moves only strictly between its neighbours, so the borders keep ascending.
TEST(HeartRateZoneModel, ABorderMovesOnlyWithinItsNeighbours) {
  struct Case {
    int zone;
    std::int32_t bpm;
    bool moves;
  };
  // For three zones the lowest and highest allowed values come first, then the values one step
  // beyond them. Zone 2 lies between 110 and 130, so 111 and 129 are taken while 110 and 130 are
  // refused, as they would make two borders equal.
  const std::vector<Case> cases = {
      {0, 131, true}, {0, 189, true}, {0, 130, false}, {0, 190, false},
      {2, 111, true}, {2, 129, true}, {2, 110, false}, {2, 130, false},
      {4, 24, true},  {4, 109, true}, {4, 23, false},  {4, 110, false},
  };
  for (const auto& c : cases) {
    // A fresh model for each case, because a border moved by one case would change the range its
    // neighbours have in the next.
    VXHeartRateZoneModel model;
    model.setMaxHeartRate(190);
    model.setZones({100, 110, 120, 130, 140, 190});
    const std::int32_t before = model.border(c.zone);
    EXPECT_EQ(model.setBorder(c.zone, c.bpm), c.moves) << c.zone << " to " << c.bpm;
    EXPECT_EQ(model.border(c.zone), c.moves ? c.bpm : before);
    // The borders must be valid after a refused move as well as after an accepted one.
    EXPECT_TRUE(VXHeartRateZonesValid(&model.zones()));
  }
}

// Covers the two sources of the borders, the rates and the stored user, and the fallback to zeros
// when there is no user.
TEST(HeartRateZoneModel, RestAndMaxRecomputeTheBordersAndNoUserGivesZeros) {
  VXHeartRateZoneModel model;
  // These borders are set before the rates, so the test sees the recompute replace them.
  model.setZones({100, 110, 120, 130, 140, 190});
  model.setRestHeartRate(50);
  model.setMaxHeartRate(180);
  EXPECT_EQ(model.zones(), VXHeartRateZonesHelper::heartRateZonesForMaxHeartRate(180, 50));
  // A zone's border is its lower edge: zone 0 starts at zone45 and zone 4 starts at zoneBegin.
  EXPECT_EQ(model.border(0), model.zones().zone45);
  EXPECT_EQ(model.borderText(4), std::to_string(model.zones().zoneBegin) + "  bpm");
  // Loading no user clears what the model held before, the maximum included; the reset that
  // follows has no age to work from and leaves the zeros in place.
  model.load(nullptr);
  EXPECT_EQ(borders(model.zones()), (std::vector<std::int32_t>(6, 0)));
  EXPECT_FALSE(model.maxHeartRate());
  model.reset(nullptr, platform::Date(platform::Clock::current().now()));
  EXPECT_EQ(borders(model.zones()), (std::vector<std::int32_t>(6, 0)));
}

// --- the rates band

// The band alone: each half holds its icon, name, value and unit, and the unit moves along with
// a wider value.
TEST_F(HeartRateSettingsTest, TheRatesBandSplitsTheWidthAndKeepsEachUnitBesideItsValue) {
  VXHeartRateZoneHeader header;
  header.style(nullptr);
  EXPECT_EQ(header.restLabel->text(), "Rest");
  EXPECT_EQ(header.maxHeartRateUnitLabel->text(), "bpm");
  // The rates are set before the layout, since the place of a unit depends on the width of the
  // value beside it.
  header.setRates(60, 190);
  header.layout(320);
  EXPECT_EQ(header.restValueLabel->text(), "60");
  EXPECT_EQ(header.maxValueLabel->text(), "190");
  EXPECT_EQ(header.heartRatesView->frame(), platform::graphics::Rect(0, 0, 320, 120));
  EXPECT_EQ(header.restValueLabel->frame().minX(), 15);
  // Both halves are inset by 15: the left value starts at 15, the right one at 320 / 2 + 15 = 175.
  EXPECT_EQ(header.maxValueLabel->frame().minX(), 175);
  for (const auto& [value, unit] : {std::pair{header.restValueLabel, header.restHeartRateUnitLabel},
                                    std::pair{header.maxValueLabel, header.maxHeartRateUnitLabel}})
    EXPECT_EQ(unit->frame().minX(), value->frame().maxX() + 5);
  // Kept from the two-digit value; the three digits of 100 must push the unit further right after
  // the next layout.
  const double narrow = header.restHeartRateUnitLabel->frame().minX();
  header.setRates(100, 190);
  header.layout(320);
  EXPECT_GT(header.restHeartRateUnitLabel->frame().minX(), narrow);
}

// --- the zones editor

TEST_F(HeartRateSettingsTest, LoadsTheStoredZonesAndShowsSixSections) {
  storedUser();
  auto screen = showZones();
  ASSERT_TRUE(screen);
  // With a rest of 60 and a maximum of 190 the span is 130. The lowest border is 60 + 65 = 125,
  // and steps of 13 lead from there to 190.
  EXPECT_EQ(borders(screen->zoneModel.zones()),
            (std::vector<std::int32_t>{125, 138, 151, 164, 177, 190}));
  EXPECT_EQ(screen->tableView()->numberOfSections(), 6);
  EXPECT_EQ(screen->header->maxValueLabel->text(), "190");
  EXPECT_EQ(screen->header->restValueLabel->text(), "60");
  EXPECT_EQ(screen->zoneModel.borderText(4), "125  bpm");
}

// The zones are tapped one after another with the previous picker still open, so this also covers
// moving the picker. While it sits in section 1, zone 1 is tapped in section 2; the old picker
// then closes and the new one opens in section 2.
TEST_F(HeartRateSettingsTest, EachBorderPickerOffersOnlyValuesBetweenItsNeighbours) {
  storedUser();
  auto screen = showZones();
  ASSERT_TRUE(screen);
  // zone, expected bounds (inclusive lowest, exclusive highest)
  const std::vector<std::tuple<int, std::int64_t, std::int64_t>> cases = {
      {0, 165, 190}, {1, 152, 177}, {2, 139, 164}, {3, 126, 151}, {4, 24, 138}};
  for (const auto& [zone, low, high] : cases) {
    tapRow(*screen->tableView(), screen->sections.sectionForZone(zone), 0);
    ASSERT_TRUE(screen->sections.borderPickerSection()) << zone;
    EXPECT_EQ(*screen->sections.borderPickerSection(), zone + 1);
    EXPECT_EQ(screen->actMinValue, low);
    EXPECT_EQ(screen->actMaxValue, high);
    auto cell = cellAt<VXBpmPickerCell>(*screen->tableView(), zone + 1, 0);
    ASSERT_TRUE(cell);
    auto picker = cell->typedPickerView();
    // The highest bound is not on offer itself, so the difference is the number of rows: zone 0
    // has 190 - 165 = 25, for 165 to 189.
    EXPECT_EQ(picker->pickerViewNumberOfRowsInComponent(*picker->pickerView(), 0), high - low);
    // The header shows either the tapped zone's details or the rates; they trade places through
    // their alpha.
    EXPECT_EQ(screen->header->heartRateZoneInfoView->alpha(), 1);
    EXPECT_EQ(screen->header->heartRatesView->alpha(), 0);
  }
}

TEST_F(HeartRateSettingsTest, TurningABorderMovesOnlyThatBorderAndLeavingStoresIt) {
  auto user = storedUser();
  auto screen = showZones();
  ASSERT_TRUE(screen);
  tapRow(*screen->tableView(), screen->sections.sectionForZone(2), 0);  // "Aerobic"
  turnBorderPicker(*screen, 145);
  // Zone 2's border is zone23, the third number, which goes from 151 to 145. The other five stay
  // as loaded.
  EXPECT_EQ(borders(screen->zoneModel.zones()),
            (std::vector<std::int32_t>{125, 138, 145, 164, 177, 190}));
  // Nothing is stored while the screen is shown.
  EXPECT_EQ(user->heartRateZones().zone23, 151);
  leave();
  EXPECT_EQ(user->heartRateZones().zone23, 145);
  EXPECT_EQ(user->maxHeartRate(), 190);
  EXPECT_EQ(user->restingHeartRate(), 60);
  ASSERT_TRUE(user->persistentManagedObject());
  // No pending changes means the new border was saved, and not merely set on the object in memory.
  EXPECT_FALSE(user->persistentManagedObject()->hasChanges());
}

// Follows one picker through opening, moving to another zone and closing. The section numbers in
// the taps depend on where the picker is at that moment.
TEST_F(HeartRateSettingsTest, TappingZonesOpensMovesAndClosesTheOnePicker) {
  storedUser();
  auto screen = showZones();
  ASSERT_TRUE(screen);
  auto& table = *screen->tableView();
  tapRow(table, 1, 0);  // "Anaerobic"
  EXPECT_EQ(*screen->sections.borderPickerSection(), 2);
  tapRow(table, 4, 0);  // "Fat Burning" (section 4 while the picker sits at 2)
  ASSERT_TRUE(screen->sections.borderPickerSection());
  // With the old picker gone "Fat Burning" is back in section 3, so its own picker comes to lie in
  // 4.
  EXPECT_EQ(*screen->sections.borderPickerSection(), 4);
  EXPECT_EQ(screen->header->heartRateZoneLabel->text(), "Fat Burning");
  // A zone's picker opens below it, so the zone itself is tapped in section 3 and not in 4.
  tapRow(table, 3, 0);  // the same zone again
  EXPECT_FALSE(screen->sections.borderPickerSection());
  EXPECT_FALSE(screen->sections.pickerOpen());
  EXPECT_EQ(table.numberOfSections(), 6);
  EXPECT_EQ(screen->header->heartRatesView->alpha(), 1);
  EXPECT_EQ(screen->tableViewTopConstraint, 0);
  // A tap on the hint row does nothing.
  tapRow(table, 5, 0);
  EXPECT_FALSE(screen->sections.pickerOpen());
}

TEST_F(HeartRateSettingsTest, RestAndMaxRecomputeEveryBorderAndAZoneTapClosesTheirPicker) {
  auto user = storedUser();
  auto screen = showZones();
  ASSERT_TRUE(screen);
  tapRow(*screen->tableView(), 3, 0);
  turnBorderPicker(*screen, 130);      // an edit that the recompute replaces
  tapRow(*screen->tableView(), 3, 0);  // closes the picker; the overview returns
  // Section 3 is "Fat Burning", whose border is zone12. It started at 138, and 130 lies within its
  // range of 126 to 150.
  EXPECT_EQ(screen->zoneModel.zones().zone12, 130);
  tapView(*screen->header->heartRatesView);
  EXPECT_TRUE(screen->sections.restMaxPickerOpen());
  EXPECT_FALSE(screen->sections.borderPickerSection());
  EXPECT_EQ(screen->tableView()->numberOfSections(), 7);
  // The table moves up by this offset while the rest/max picker is open, and goes back to 0 when
  // the overview returns.
  EXPECT_EQ(screen->tableViewTopConstraint, -VXHeartRateZoneHeader::restMaxOffset());
  turnRestMax(*screen, 180, 2);
  turnRestMax(*screen, 50, 0);
  EXPECT_EQ(screen->zoneModel.maxHeartRate(), 180);
  EXPECT_EQ(screen->zoneModel.restHeartRate(), 50);
  // The result depends on the two rates alone, so the border set by hand to 130 is gone.
  EXPECT_EQ(screen->zoneModel.zones(),
            VXHeartRateZonesHelper::heartRateZonesForMaxHeartRate(180, 50));
  EXPECT_EQ(screen->header->maxValueLabel->text(), "180");
  // A zone tap closes the rest/max picker and opens the zone's picker below it.
  tapRow(*screen->tableView(), 2, 0);  // "Anaerobic" (section 2 below the rest/max picker)
  EXPECT_FALSE(screen->sections.restMaxPickerOpen());
  ASSERT_TRUE(screen->sections.borderPickerSection());
  // Closing the rest/max picker moves "Anaerobic" from section 2 up to 1, and its picker takes the
  // section just below, which is 2 again.
  EXPECT_EQ(*screen->sections.borderPickerSection(), 2);
  EXPECT_EQ(screen->header->heartRateZoneLabel->text(), "Anaerobic");
  leave();
  EXPECT_EQ(user->maxHeartRate(), 180);
  EXPECT_EQ(user->restingHeartRate(), 50);
  EXPECT_EQ(user->heartRateZones(), VXHeartRateZonesHelper::heartRateZonesForMaxHeartRate(180, 50));
}

TEST_F(HeartRateSettingsTest, ResetStoresTheAgeBasedValuesOnlyWhenLeft) {
  auto user = storedUser();
  auto screen = showZones();
  ASSERT_TRUE(screen);
  screen->resetHeartRateZones();
  const platform::Date now(platform::Clock::current().now());
  // The expected maximum is worked out from the user's own sex and birthday and the current clock,
  // so the test holds no number that would change with the date. The resting rate after a reset is
  // a plain 75.
  const auto ageBased =
      VXAgeBasedMaxHeartRate(user->genderIsMale(), VXUserAgeInYears(user->birthday(), now));
  EXPECT_EQ(screen->zoneModel.maxHeartRate(), ageBased);
  EXPECT_EQ(screen->zoneModel.restHeartRate(), 75);
  // The stored values stay until the screen is left.
  EXPECT_EQ(user->maxHeartRate(), 190);
  leave();
  EXPECT_EQ(user->maxHeartRate(), ageBased);
  EXPECT_EQ(user->restingHeartRate(), 75);
  EXPECT_EQ(user->heartRateZones(),
            VXHeartRateZonesHelper::heartRateZonesForMaxHeartRate(ageBased, 75));
}

// Leaving the screen checks the borders before it writes. When the check fails nothing is stored,
// neither the borders nor the two rates, so the user keeps a set that belongs together.
TEST_F(HeartRateSettingsTest, BordersThatDoNotAscendAreNeverStored) {
  auto user = storedUser();
  auto screen = showZones();
  ASSERT_TRUE(screen);
  screen->zoneModel.setMaxHeartRate(150);
  auto zones = screen->zoneModel.zones();
  // Two equal neighbours are enough to break the strict order. The set goes in through setZones
  // because setBorder would refuse such a value.
  zones.zone23 = zones.zone34;
  screen->zoneModel.setZones(zones);
  leave();
  EXPECT_EQ(user->heartRateZones(), VXHeartRateZonesHelper::heartRateZonesForMaxHeartRate(190, 60));
  EXPECT_EQ(user->maxHeartRate(), 190);
  EXPECT_EQ(user->restingHeartRate(), 60);
}

// No login takes place here, so the screen opens without a user. The borders stay zero through a
// tap, a reset and the way out, which must cope with having no one to store for.
TEST_F(HeartRateSettingsTest, WithoutAUserNothingOpensAndNothingIsWritten) {
  auto screen = showZones();
  ASSERT_TRUE(screen);
  EXPECT_EQ(borders(screen->zoneModel.zones()), (std::vector<std::int32_t>(6, 0)));
  EXPECT_EQ(screen->header->maxValueLabel->text(), "0");
  tapRow(*screen->tableView(), 0, 0);
  EXPECT_FALSE(screen->sections.borderPickerSection());
  EXPECT_EQ(screen->tableView()->numberOfSections(), 6);
  screen->resetHeartRateZones();
  EXPECT_EQ(borders(screen->zoneModel.zones()), (std::vector<std::int32_t>(6, 0)));
  leave();
}

TEST_F(HeartRateSettingsTest, AStoredBorderWithNoRoomOpensNoPicker) {
  auto user = storedUser();
  // "Red Line" has no whole number between 164 and a maximum of 165.
  user->setHeartRateZones({125, 138, 151, 164, 165, 166});
  // The range of "Red Line" starts at 164 + 1 = 165 and must end below the maximum of 165, which
  // leaves 165 - 165 = 0 rows.
  user->setMaxHeartRate(165);
  ASSERT_TRUE(user->save());
  auto screen = showZones();
  ASSERT_TRUE(screen);
  tapRow(*screen->tableView(), 0, 0);
  EXPECT_FALSE(screen->sections.borderPickerSection());
  // The tap still selects the zone and names it in the header, even though no picker opens.
  EXPECT_EQ(screen->header->heartRateZoneLabel->text(), "Red Line");
}

// --- the heart-rate page

TEST_F(HeartRateSettingsTest, RowsFollowTheCountryOfTheLocale) {
  for (const auto& [locale, rows] :
       std::vector<std::pair<std::string, int>>{{"ja_JP", 2}, {"en_US", 1}, {"de_DE", 1}}) {
    // The override comes before the screen is made, and a new screen is shown for each locale, so
    // the rows are built for that country.
    platform::Locale::overrideCurrent(locale);
    auto screen = showHeartRate();
    ASSERT_TRUE(screen);
    auto& table = *screen->tableView();
    EXPECT_EQ(table.numberOfSections(), 2) << locale;
    EXPECT_EQ(table.numberOfRowsInSection(0), rows) << locale;
    // The monitor row comes first in all three locales; the extra row for Japan is added below it
    // and does not move it.
    EXPECT_EQ(screen->tableCells[0][0], screen->hrMonitorCell);
    EXPECT_EQ(screen->tableCells[1][0], screen->hrZonesCell);
    EXPECT_EQ(screen->title(), "Heart Rate");
  }
}

TEST_F(HeartRateSettingsTest, MonitorAndHitoeRowsOpenTheSearchAndZonesOpenTheEditor) {
  // Japan is needed for the second row, which the loop below taps.
  platform::Locale::overrideCurrent("ja_JP");
  storedUser();
  auto screen = showHeartRate();
  ASSERT_TRUE(screen);
  for (int row : {0, 1}) {
    tapRow(*screen->tableView(), 0, row);
    auto search =
        std::dynamic_pointer_cast<VXHeartRateSearchViewController>(navigation->topViewController());
    ASSERT_TRUE(search) << row;
    // The page keeps hold of the search screen it opened, and the two rows differ in the Hitoe
    // flag alone.
    EXPECT_EQ(search, screen->heartRateSearchViewController);
    EXPECT_EQ(search->showHitoeConnect(), row == 1);
    // The cast picks the delegate part of the page, so that pointers of the same type are
    // compared.
    EXPECT_EQ(search->delegate().get(),
              static_cast<VXHeartRateSearchViewControllerDelegate*>(screen.get()));
    // Back to the page without animation, so the next row is tapped on a screen that is in sight
    // again.
    navigation->popViewControllerAnimated(false);
    settle();
  }
  tapRow(*screen->tableView(), 1, 0);
  EXPECT_TRUE(std::dynamic_pointer_cast<Zone>(navigation->topViewController()));
}

TEST_F(HeartRateSettingsTest, AConnectedMonitorIsAnnouncedWithItsDeviceType) {
  auto screen = showHeartRate();
  ASSERT_TRUE(screen);
  std::vector<std::int64_t> types;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySettingsHeartRateMonitorConnected, nullptr, [&](const platform::Notification& n) {
        types.push_back(n.userInfo["userObject"].integerValue());
      });
  auto search = std::make_shared<VXHeartRateSearchViewController>();
  // The finds are reported straight to the delegate method, with no sensor involved. The flag
  // alternates to show that a device is announced with its type whichever value the flag has.
  for (auto [type, ours] : std::vector<std::pair<VXHeartRateDeviceType, bool>>{
           {0, true}, {1, false}, {2, true}, {3, false}})
    screen->heartRateSearchViewControllerDidFindHeartRateDeviceOfType(*search, type, ours);
  EXPECT_EQ(types, (std::vector<std::int64_t>{0, 1, 2, 3}));
}

TEST_F(HeartRateSettingsTest, ThePromotionLinksTheProductThatFitsThePhone) {
  VXSettingsHeartRateShop shop;
  shop.bluetoothMonitorURLString = "https://shop.test/ble";
  shop.bluetoothMonitorProductCode = "B1";
  shop.receiverURLString = "https://shop.test/jack";
  shop.receiverProductCode = "J1";
  // The shop is shared by the whole process, so it is set before a link is built and put back to
  // an empty one at the end.
  VXSettingsHeartRateShop::setCurrent(shop);
  const std::string app = Tools::systemAppName();
  for (bool ble : {true, false}) {
    const std::string url = VXSettingsHeartRateViewController::upsellingURLString(ble);
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(url.rfind(ble ? "https://shop.test/ble?" : "https://shop.test/jack?", 0), 0u) << url;
    EXPECT_NE(url.find(std::string("utm_campaign=shop.") + (ble ? "B1" : "J1")), std::string::npos);
    EXPECT_NE(url.find("utm_medium=ios"), std::string::npos);
    EXPECT_NE(url.find("utm_content=settings_heart_rate"), std::string::npos);
  }
  // Without the sensor module the phone counts as one without Bluetooth LE.
  auto screen = showHeartRate();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(screen->upsellingViewController);
  EXPECT_FALSE(screen->upsellingViewController->view()->isHidden());
  // Empties the log, so the two lines read below come from opening the link: first the
  // notification that an external link will open, then the opening itself.
  takeLog();
  screen->openUpsellingLink();
  const auto lines = takeLog();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind(std::string(kNotifyExternalLinkWillOpen) +
                               " Dided Udaz Uromotion to Browser https://shop.test/jack?",
                           0),
            0u)
      << lines[0];
  EXPECT_EQ(lines[1].rfind("open https://shop.test/jack?", 0), 0u) << lines[1];
  VXSettingsHeartRateShop::setCurrent({});
}

// --- idle

TEST_F(HeartRateSettingsTest, ShownScreensLetTheLoopGoIdleInEveryPickerState) {
  // Goes through the page, then the editor with no picker, with a border picker and with the
  // rest/max picker. An animation or timer that kept running in one of these states would keep the
  // loop from settling.
  storedUser();
  ASSERT_TRUE(showHeartRate());
  expectSettles(clock, *window, 4);
  auto zones = showZones();
  ASSERT_TRUE(zones);
  expectSettles(clock, *window, 4);
  tapRow(*zones->tableView(), 2, 0);
  expectSettles(clock, *window, 4);
  // Closes the border picker first, because the rates band is faded out while a zone's details are
  // shown.
  tapRow(*zones->tableView(), 2, 0);
  tapView(*zones->header->heartRatesView);
  ASSERT_TRUE(zones->sections.restMaxPickerOpen());
  expectSettles(clock, *window, 4);
}

// --- pictures

TEST_F(HeartRateSettingsTest, PicturesInEnglishAndGerman) {
  storedUser();
  for (bool german : {false, true}) {
    if (german)
      useGerman();
    const std::string lang = german ? "de" : "en";
    auto page = showHeartRate();
    ASSERT_TRUE(page);
    EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "heart_rate_" + lang + ".png", 6));
    auto zones = showZones();
    ASSERT_TRUE(zones);
    EXPECT_TRUE(
        matchesReference(picture(), kSettingsPictures, "heart_rate_zones_" + lang + ".png", 6));
    tapRow(*zones->tableView(), 1, 0);
    EXPECT_TRUE(matchesReference(picture(), kSettingsPictures,
                                 "heart_rate_zones_picker_" + lang + ".png", 6));
    // The second tap on the same zone closes its picker and brings back the rates band, which the
    // next line taps.
    tapRow(*zones->tableView(), 1, 0);
    tapView(*zones->header->heartRatesView);
    ASSERT_TRUE(zones->sections.restMaxPickerOpen());
    EXPECT_TRUE(matchesReference(picture(), kSettingsPictures,
                                 "heart_rate_zones_rest_max_" + lang + ".png", 6));
  }
  // German was switched on in the second round and is not switched off in this test. The Japanese
  // locale adds the second monitor row to the picture.
  platform::Locale::overrideCurrent("ja_JP");
  auto page = showHeartRate();
  ASSERT_TRUE(page);
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "heart_rate_jp_de.png", 6));
}

}  // namespace
}  // namespace kv::test
