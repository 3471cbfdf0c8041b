/*
 * Drives the login form's health import against a real health store kept in a temporary file, with
 * a scripted permission sheet in place of the system's. A test fills the sheet's allowed set, puts
 * samples or characteristics into the store, then lets importInto build the form, tap its import
 * button and wait for an outcome. Results are read from the form's transient user, from the
 * import's counts of requested and denied values, and from the alerts shown. Store answers arrive
 * asynchronously, so checks have to follow a wait.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/healthkit/health_store.h"
#include "tests/src/screens/login/login_flows_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

// Allows sharing and reading of the identifiers it holds, refuses the rest.
class ScriptedHealthSheet : public platform::HealthPermissionSheet {
 public:
  Answers ask(const std::set<platform::HealthObjectType>&,
              const std::set<platform::HealthObjectType>&) override {
    return {allowed, allowed};
  }
  // Empty until a test fills it, so by default whatever is asked for is refused. The one set
  // answers both sharing and reading.
  std::set<std::string> allowed;
};

class ProfileHealthTest : public LoginFlowsTest {
 protected:
  void SetUp() override {
    LoginFlowsTest::SetUp();
    platform::HealthStore::setHealthDataAvailable(true);
    // A phone, whose Health app keeps the store.
    platform::HealthStore::setHasSystemHealthApp(true);
    // The store gets the sheet while its set is still empty; both sides hold the same object, so a
    // test can fill the set afterwards, as long as it does so before the store asks.
    store = std::make_shared<platform::HealthStore>((healthDir.path() / "health.sqlite").string(),
                                                    sheet);
  }
  void TearDown() override {
    store.reset();
    // The flag is static and would otherwise carry over into later tests of the same process.
    platform::HealthStore::setHasSystemHealthApp(false);
    LoginFlowsTest::TearDown();
  }
  // Saves one sample through the public path: ask for permission, wait, save, wait. The identifier
  // must be in the sheet's allowed set. Both callbacks write to a local by reference, so the waits
  // also keep that local alive until the answers are in.
  void seed(const char* identifier, const platform::HealthUnit& unit, double value) {
    auto type = *platform::HealthObjectType::quantityTypeForIdentifier(identifier);
    // The store answers on its own queue.
    std::atomic<bool> done = false;
    store->requestAuthorizationToShareTypes({type}, {type}, [&](bool, auto) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    done = false;
    const auto now = platform::Date::now();
    store->saveObject(
        platform::HealthQuantitySample{
            type, platform::HealthQuantity::quantityWithUnit(unit, value), now, now},
        [&](bool, auto) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
  }
  // Shows a registration form for Anna Berg with the given extra fields, taps the import and
  // returns the form. With both height and weight asked for it may return after the first of them
  // has arrived, so a test that needs both has to wait again.
  std::shared_ptr<VXLoginRegisterViewController> importInto(std::vector<std::string> keys) {
    auto user = module->defaultUser();
    user->setFirstName("Anna");
    user->setLastName("Berg");
    auto form = std::make_shared<VXLoginRegisterViewController>();
    form->setUser(user);
    form->setLoginController(controller);
    form->setRegisterMode(1);
    form->setAdditionalInfo(keys);
    form->healthImport()->setHealthStore(store);
    root->presentViewController(std::make_shared<platform::ui::NavigationController>(form), false);
    settle();
    // Birthday and sex are read in one go; without a height or weight asked for, a birthday
    // read ends the import.
    const bool quantities = !keys.empty();
    // Taken before the tap, as the wait below recognises a birthday read by its difference from
    // this value.
    const auto birthday = form->model().transientUser()->birthday();
    form->healthKitButtonTapped();
    waitSettled([&] {
      return form->healthImport()->numberOfDeniedValues() ==
                 form->healthImport()->numberOfRequestedValues() ||
             form->model().transientUser()->heightInCm() ||
             form->model().transientUser()->weightInKg() ||
             (!quantities && form->model().transientUser()->birthday() != birthday);
    });
    settle();
    return form;
  }

  TempDir healthDir{"kv-profile-health"};
  std::shared_ptr<ScriptedHealthSheet> sheet = std::make_shared<ScriptedHealthSheet>();
  std::shared_ptr<platform::HealthStore> store;
};

TEST_F(ProfileHealthTest, SamplesBeyondAPersonAreLimited) {
  struct Case {
    double heightCm, weightKg, storedHeight, storedWeight;
  };
  // Stored heights stay within 120 to 220 cm and weights within 15 to 350 kg: 250 cm becomes 220,
  // 10 kg becomes 15, while 181 cm and 72.5 kg pass unchanged.
  const Case cases[] = {{250, 400, 220, 350}, {100, 10, 120, 15}, {181, 72.5, 181, 72.5}};
  const auto cm =
      platform::HealthUnit::meterUnitWithMetricPrefix(platform::HealthMetricPrefix::Centi);
  const auto kg =
      platform::HealthUnit::gramUnitWithMetricPrefix(platform::HealthMetricPrefix::Kilo);
  sheet->allowed = {platform::kHKQuantityTypeIdentifierHeight,
                    platform::kHKQuantityTypeIdentifierBodyMass,
                    platform::kHKCharacteristicTypeIdentifierBiologicalSex,
                    platform::kHKCharacteristicTypeIdentifierDateOfBirth};
  // The rounds share one store and earlier samples stay in it, so each round also shows that the
  // newest sample is the one imported.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heightCm);
    seed(platform::kHKQuantityTypeIdentifierHeight, cm, c.heightCm);
    seed(platform::kHKQuantityTypeIdentifierBodyMass, kg, c.weightKg);
    auto form = importInto({kVXLoginAdditionalInfoHeight, kVXLoginAdditionalInfoWeight});
    ASSERT_TRUE(waitSettled([&] {
      return form->model().transientUser()->heightInCm() &&
             form->model().transientUser()->weightInKg();
    }));
    // Height and weight, plus birthday and sex, which are requested even when no extra field is.
    EXPECT_EQ(form->healthImport()->numberOfRequestedValues(), 4u);
    EXPECT_FLOAT_EQ(*form->model().transientUser()->heightInCm(), c.storedHeight);
    EXPECT_FLOAT_EQ(*form->model().transientUser()->weightInKg(), c.storedWeight);
    // Clears the screen so that the next round can present its own form on the same root.
    closeAlerts();
    root->dismissViewControllerAnimated(false);
    settle();
  }
}

TEST_F(ProfileHealthTest, NothingToReadEndsWithOneAlert) {
  // The sheet allows nothing and nothing was seeded, so both basic values, birthday and sex, count
  // as denied. Two denials still give a single alert.
  auto form = importInto({});
  EXPECT_EQ(form->healthImport()->numberOfRequestedValues(), 2u);
  EXPECT_EQ(form->healthImport()->numberOfDeniedValues(), 2u);
  auto alerts = shownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Data not available");
  EXPECT_EQ(form->model().transientUser()->heightInCm(), std::nullopt);
}

TEST_F(ProfileHealthTest, AYoungBirthdayIsWrittenAndFlagged) {
  sheet->allowed = {platform::kHKCharacteristicTypeIdentifierDateOfBirth,
                    platform::kHKCharacteristicTypeIdentifierBiologicalSex};
  const auto now = platform::Date::now().timeIntervalSince1970();
  // Ten years in seconds, 10 * 365.25 * 86400 = 315,576,000, taken off the current time.
  // Characteristics are set on the store directly and need no sharing request first.
  ASSERT_TRUE(store->setDateOfBirth(platform::Date(now - 10 * 365.25 * 86400)).ok());
  ASSERT_TRUE(store->setBiologicalSex(platform::HealthBiologicalSex::Other).ok());
  auto form = importInto({});
  EXPECT_TRUE(form->model().transientUser()->birthday());
  // The too recent birthday is kept in the user and marked as an error at the same time; the
  // import does not drop it or count it as denied.
  EXPECT_TRUE(form->model().hasError(VXRegisterErrorBirthday));
  EXPECT_FALSE(form->model().transientUser()->genderIsMale());
  EXPECT_EQ(form->healthImport()->numberOfDeniedValues(), 0u);
  EXPECT_TRUE(shownAlerts().empty());
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// Registration offers the import only where a Health app keeps the user's data; on this system
// the health store is the app's own file, so the footer offers nothing, and a tap that still
// comes asks the store nothing.
TEST_F(ProfileHealthTest, TheImportIsOfferedOnlyWhereAHealthAppKeepsTheData) {
  for (bool healthApp : {true, false}) {
    SCOPED_TRACE(healthApp ? "phone" : "this system");
    // Has to be set before the form is built and shown, since the footer's button is checked as
    // the form first presents it.
    platform::HealthStore::setHasSystemHealthApp(healthApp);
    auto form = std::make_shared<VXLoginRegisterViewController>();
    form->setUser(module->defaultUser());
    form->setLoginController(controller);
    form->setRegisterMode(VXLoginRegisterModeRegistration);
    form->setShowTermsOfService(true);
    form->healthImport()->setHealthStore(store);
    root->presentViewController(std::make_shared<platform::ui::NavigationController>(form), false);
    settle();
    auto button = form->footer()->healthKitButton.lock();
    ASSERT_TRUE(button);
    EXPECT_EQ(!button->isHidden(), healthApp);
    if (!healthApp) {
      // Calls the handler directly, because the hidden button could not be tapped. A requested
      // count of zero shows that the import stopped before asking, not that it was refused.
      form->healthKitButtonTapped();
      settle();
      EXPECT_EQ(form->healthImport()->numberOfRequestedValues(), 0u);
      EXPECT_TRUE(shownAlerts().empty());
    }
    root->dismissViewControllerAnimated(false);
    settle();
  }
}

}  // namespace
}  // namespace kv::test
