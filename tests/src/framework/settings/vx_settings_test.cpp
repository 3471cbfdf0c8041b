/*
 * Exercises a settings store made of three layers, in which a read goes from the user's values to
 * the app's defaults and then to the built-in ones. Writes to the user layer are saved to the user
 * defaults and announced to observers; writes to the other two are neither. The tests look at the
 * values, the observer calls and the file on disk separately, because each can go wrong alone.
 * Settings and user defaults are shared by the whole process, so the fixture clears them around
 * every test.
 */
#include "src/framework/settings/vx_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/property_list.h"
#include "platform/foundation/user_defaults.h"

namespace settings {
// Each line makes a typed key whose stored name is the second argument, so testFlag is kept under
// "testFlag". The types differ on purpose, to cover the conversions.
VX_SETTING(bool, testFlag);
VX_SETTING(bool, testOtherFlag);
VX_SETTING(std::int32_t, testCount);
VX_SETTING(float, testFactor);
VX_SETTING(double, testDistance);
VX_SETTING(std::uint64_t, testUnit);
VX_SETTING(std::int64_t, testSportType);
VX_SETTING(platform::Value, testNumberObject);
VX_SETTING(std::optional<std::string>, testServer);
}  // namespace settings

namespace {

using platform::UserDefaults;
using platform::Value;
using testing::ElementsAre;

class VXSettingsTest : public testing::Test {
 protected:
  // Cleared on both sides: before, so that values from an earlier run cannot leak in, and after,
  // so that other tests start empty.
  void SetUp() override { VXSettings::clearAll(); }
  void TearDown() override { VXSettings::clearAll(); }

  // What the user-defaults file holds right now.
  Value fileContents() {
    // Reads the file itself and not the defaults in memory, so it shows what has really been
    // saved. A file that cannot be read counts as a null value.
    auto read = platform::PropertyListSerialization::propertyListWithContentsOfFile(
        UserDefaults::standardDefaultsPath());
    return read.ok() ? *read : Value();
  }
};

TEST_F(VXSettingsTest, ReadsFallThroughUserAppAndBuiltInLayers) {
  auto user = VXSettings::settings();
  VXSettings::defaults()->set(settings::testCount, 1);
  EXPECT_EQ(user->get(settings::testCount), 1);
  VXSettings::appDefaults()->set(settings::testCount, 2);
  EXPECT_EQ(user->get(settings::testCount), 2);
  EXPECT_EQ(VXSettings::defaults()->get(settings::testCount), 1) << "writes stay in their layer";
  user->set(settings::testCount, 3);
  EXPECT_EQ(user->get(settings::testCount), 3);
  EXPECT_EQ(VXSettings::appDefaults()->get(settings::testCount), 2);

  // Removing the user's 3 uncovers the app's 2, not the built-in 1, because the search starts
  // again from the top.
  user->remove(settings::testCount);
  EXPECT_EQ(user->get(settings::testCount), 2);

  VXSettings::appDefaults()->set(settings::testServer, "https://app.example");
  user->set(settings::testServer, "https://user.example");
  EXPECT_EQ(user->get(settings::testServer), "https://user.example");
  // Writing nullopt acts like a removal: the lower layer shows through and the setting does not
  // read as empty.
  user->set(settings::testServer, std::nullopt);
  EXPECT_EQ(user->get(settings::testServer), "https://app.example");
}

TEST_F(VXSettingsTest, MissingKeysReadAsZeroNoOrNil) {
  // With no layer holding a value, the null result is converted to the key's type, giving false,
  // 0, a null object or nullopt.
  auto user = VXSettings::settings();
  EXPECT_FALSE(user->get(settings::testFlag));
  EXPECT_EQ(user->get(settings::testFactor), 0.0f);
  EXPECT_EQ(user->get(settings::testSportType), 0);
  EXPECT_TRUE(user->get(settings::testNumberObject).isNull());
  EXPECT_EQ(user->get(settings::testServer), std::nullopt);
  EXPECT_TRUE(user->objectForKey("neverDeclared").isNull());
}

TEST_F(VXSettingsTest, ValuesConvertToTheKeysType) {
  auto user = VXSettings::settings();
  // Stored by name as text, past the typed key; the conversion to a number happens on reading.
  user->setObject(Value("42"), "testCount");
  EXPECT_EQ(user->get(settings::testCount), 42);
  user->setObject(Value("YES"), "testFlag");
  EXPECT_TRUE(user->get(settings::testFlag));
  user->set(settings::testFactor, 2.1f);
  EXPECT_FLOAT_EQ(user->get(settings::testFactor), 2.1f);
  // Equals 2^64 - 16, which is above the signed 64-bit range and which a double cannot hold
  // exactly, so a detour through either type would show.
  user->set(settings::testUnit, std::uint64_t{0xFFFFFFFFFFFFFFF0ull});
  EXPECT_EQ(user->get(settings::testUnit), 0xFFFFFFFFFFFFFFF0ull);
  user->set(settings::testDistance, 0.5);
  EXPECT_EQ(user->objectForKey("testDistance"), Value(0.5));
}

TEST_F(VXSettingsTest, AppDefaultsWritesNeitherSaveNorNotify) {
  auto user = VXSettings::settings();
  int calls = 0;
  auto any = user->addObserverForSettingsChanged([&](VXSettings&) { ++calls; });
  // Both observers share one counter, so a single zero below proves that neither was called.
  auto key =
      user->addObserverForSetting(settings::testFlag, std::function<void()>([&] { ++calls; }));
  VXSettings::appDefaults()->set(settings::testFlag, true);
  VXSettings::defaults()->set(settings::testFlag, true);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(user->get(settings::testFlag));
  // The value is readable through the settings but absent from the user defaults, so it comes from
  // a layer of its own.
  EXPECT_TRUE(UserDefaults::standardUserDefaults()->objectForKey("testFlag").isNull());
  EXPECT_FALSE(fileContents().contains("testFlag"));
}

// Observer with one method for each accepted form: the typed value, no argument, an optional value
// and the settings object. All of them write to one log, so the order across observers can be
// checked.
class Screen : public platform::Object {
 public:
  void metricChanged(bool value) { log.push_back(value ? "flag:YES" : "flag:NO"); }
  void reload() { log.push_back("reload"); }
  void serverChanged(std::optional<std::string> s) { log.push_back("server:" + s.value_or("nil")); }
  void anyChange(VXSettings&) { log.push_back("any"); }
  std::vector<std::string> log;
};

TEST_F(VXSettingsTest, AnyChangeObserversRunBeforeKeyObserversWithTypedValues) {
  auto user = VXSettings::settings();
  auto screen = std::make_shared<Screen>();
  user->addObserverForSetting(settings::testFlag, screen, &Screen::metricChanged);
  user->addObserverForSetting(settings::testFlag, screen, &Screen::reload);
  user->addObserverForSetting(settings::testServer, screen, &Screen::serverChanged);
  // Registered last but expected first in every round, so the order cannot come from registration
  // alone.
  user->addObserverForSettingsChanged(screen, &Screen::anyChange);
  std::vector<Value> objects;
  auto token = user->addObserverForSetting(
      settings::testNumberObject,
      std::function<void(Value)>([&](Value v) { objects.push_back(std::move(v)); }));

  user->set(settings::testFlag, true);
  user->set(settings::testServer, "s");
  // Removing is a change too; with no value in a lower layer the observer receives nullopt, logged
  // as "nil".
  user->remove(settings::testServer);
  user->set(settings::testNumberObject, Value(3));
  // Four changes give eight entries: "any" four times, two for the flag, one for each server
  // change. The number object has an observer of its own that does not write to this log.
  EXPECT_THAT(screen->log, ElementsAre("any", "flag:YES", "reload", "any", "server:s", "any",
                                       "server:nil", "any"));
  EXPECT_THAT(objects, ElementsAre(Value(3)));

  // One call drops all four registrations of this target, so the log stays at eight entries after
  // the next change.
  user->removeObserverWithTarget(screen.get());
  user->set(settings::testFlag, false);
  EXPECT_EQ(screen->log.size(), 8u);
}

TEST_F(VXSettingsTest, DestroyedObserversAndEndedTokensAreNeverCalled) {
  auto user = VXSettings::settings();
  int tokenCalls = 0;
  {
    // Registration must not keep the screen alive; when this block ends it is destroyed, and the
    // next change has to skip it.
    auto screen = std::make_shared<Screen>();
    user->addObserverForSetting(settings::testFlag, screen, &Screen::metricChanged);
    user->addObserverForSettingsChanged(screen, &Screen::anyChange);
    // The screen goes away without removing itself.
  }
  // A block observer lives as long as its token, so the token is held in a local until the test
  // ends it.
  auto token = user->addObserverForSetting(settings::testFlag,
                                           std::function<void(bool)>([&](bool) { ++tokenCalls; }));
  user->set(settings::testFlag, true);
  EXPECT_EQ(tokenCalls, 1);
  token.reset();
  EXPECT_FALSE(token.active());
  user->set(settings::testFlag, false);
  EXPECT_EQ(tokenCalls, 1);
}

TEST_F(VXSettingsTest, ObserversMayRemoveOthersWhileBeingCalled) {
  auto user = VXSettings::settings();
  std::vector<std::string> calls;
  // Declared before the first observer because that block refers to it and resets it later.
  VXSettingsObserverToken second;
  auto first = user->addObserverForSetting(settings::testFlag, std::function<void()>([&] {
                                             calls.push_back("first");
                                             second.reset();
                                           }));
  second = user->addObserverForSetting(settings::testFlag,
                                       std::function<void()>([&] { calls.push_back("second"); }));
  // The second observer was registered when this round of calls began, yet it must stay silent,
  // since the first one ended it on the way.
  user->set(settings::testFlag, true);
  EXPECT_THAT(calls, ElementsAre("first"));
}

TEST_F(VXSettingsTest, AutosaveWritesAtOnceAndSaveWritesABulkChange) {
  auto user = VXSettings::settings();
  // Autosave is on from the start, so the write below has to reach the file without a call to
  // save().
  ASSERT_TRUE(user->autosaveSettings());
  user->set(settings::testCount, 5);
  EXPECT_EQ(fileContents()["testCount"], Value(5));

  user->disableAutosaveSettings();
  int calls = 0;
  auto token = user->addObserverForSetting(
      settings::testCount, std::function<void(std::int32_t)>([&](int) { ++calls; }));
  user->set(settings::testCount, 6);
  user->set(settings::testCount, 7);
  EXPECT_EQ(calls, 2) << "observers still hear every change";
  // The user defaults may flush on their own in the background, so only the save is a promise.
  user->save();
  EXPECT_EQ(fileContents()["testCount"], Value(7));
  // Switches autosave back to the state in which the test found it.
  user->enableAutosaveSettings();
}

TEST_F(VXSettingsTest, UserValuesSurviveARestart) {
  VXSettings::settings()->set(settings::testSportType, std::int64_t{42});
  // Drops both the defaults and the settings object held in memory, as a new process would, so the
  // 42 below can come only from storage.
  UserDefaults::resetStandardUserDefaults();
  VXSettings::reset();
  EXPECT_EQ(VXSettings::settings()->get(settings::testSportType), 42);
}

TEST_F(VXSettingsTest, ValueWithoutPlistFormIsRefusedAndKeepsTheStoredOne) {
  auto user = VXSettings::settings();
  user->set(settings::testNumberObject, Value(1));
  int calls = 0;
  // Added after the first write, so that write is not counted and zero means the refused one was
  // silent.
  auto token = user->addObserverForSettingsChanged([&](VXSettings&) { ++calls; });
  // A bare object cannot be written to a property list, so the whole write is refused: the old
  // value stays and nobody is told.
  user->set(settings::testNumberObject, Value(std::make_shared<platform::Object>()));
  EXPECT_EQ(user->get(settings::testNumberObject), Value(1));
  EXPECT_EQ(calls, 0);
}

TEST_F(VXSettingsTest, ClearRemovesEveryUserKeyAndResetDropsObservers) {
  auto user = VXSettings::settings();
  // Written past the settings on purpose: clearing must also remove keys that the settings know
  // nothing about.
  UserDefaults::standardUserDefaults()->setObject(Value(true), "TourAlreadyShown");
  user->set(settings::testFlag, true);
  int calls = 0;
  user->addObserverForSettingsChanged(std::make_shared<Screen>(), &Screen::anyChange);
  auto token = user->addObserverForSettingsChanged([&](VXSettings&) { ++calls; });
  VXSettings::clearAll();
  EXPECT_TRUE(UserDefaults::standardUserDefaults()->objectForKey("TourAlreadyShown").isNull());
  EXPECT_FALSE(fileContents().contains("testFlag"));
  auto fresh = VXSettings::settings();
  EXPECT_NE(fresh, user);
  // Goes to a new settings object without the old observers, so the counter stays at zero though
  // the old token is still held.
  fresh->set(settings::testFlag, true);
  EXPECT_EQ(calls, 0);
}

// Takes off "set" and the colon and lowers one letter: "setAppStoreURLString:" becomes
// "appStoreURLString", with the capitals of URL kept.
TEST(VXSettingsKeys, SetterSelectorsLowerOnlyTheFirstCharacter) {
  EXPECT_EQ(VXSettings::keyForSetterSelector("setAppStoreURLString:"), "appStoreURLString");
  EXPECT_EQ(VXSettings::keyForSetterSelector("setIsMetric:"), "isMetric");
  EXPECT_EQ(settings::testFlag.name(), "testFlag");
  // Checked while compiling: the C++ type alone decides how a key is stored.
  static_assert(decltype(settings::testUnit)::kDataType == VXSettingsDataType::UnsignedLong);
  static_assert(decltype(settings::testServer)::kDataType == VXSettingsDataType::Object);
}

}  // namespace
