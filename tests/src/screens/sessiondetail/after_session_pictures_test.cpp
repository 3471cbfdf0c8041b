/*
 * Renders the after-session screen in five states and compares the pictures with stored
 * references, in German and in English. A test builds a session, shows its screen through the
 * fixture, may tap an item to open a picker or the note, and ends with looksRight(). The bool
 * parameter carries the language: it sets the language before a screen exists and also picks the
 * reference file, so texts and reference always match.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/screen.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"

using platform::Value;
using platform::ui::IndexPath;

namespace kv::test {
namespace {

class AfterSessionPictureTest : public AfterSessionTest,
                                public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    AfterSessionTest::SetUp();
    // Must come before a test calls showScreen(), so that the screen is built in the language that
    // name() puts into the file name.
    useGerman(GetParam());
  }
  std::string name(const std::string& stem) const {
    // Stem "filled" with the parameter true gives "after_session_filled_de.png".
    return "after_session_" + stem + (GetParam() ? "_de" : "_en") + ".png";
  }
  ::testing::AssertionResult looksRight(const std::string& stem) {
    return matchesReference(picture(), "screens/sessiondetail", name(stem), 6);
  }
  std::shared_ptr<VXDatabaseSession> annotatedRun() {
    auto session = finishedRun();
    auto info = session->additionInfo();
    info->setFeeling(5);
    info->setSurface(3);
    info->setWeather(3);
    info->setTemperature(Value(14.0));
    info->setNote("Easy loop along the river, legs felt fresh.");
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(session->save());
    return session;
  }
};

TEST_P(AfterSessionPictureTest, Empty) {
  showScreen(finishedRun(0, 0));
  EXPECT_TRUE(looksRight("empty"));
}

TEST_P(AfterSessionPictureTest, Filled) {
  showScreen(annotatedRun());
  EXPECT_TRUE(looksRight("filled"));
}

TEST_P(AfterSessionPictureTest, HeartRatePicker) {
  showScreen(annotatedRun());
  tapItem(2, 1);
  EXPECT_TRUE(looksRight("heart_rate_picker"));
}

TEST_P(AfterSessionPictureTest, WeatherPicker) {
  showScreen(annotatedRun());
  tapItem(3, 1);
  EXPECT_TRUE(looksRight("weather_picker"));
}

TEST_P(AfterSessionPictureTest, NoteWithKeyboard) {
  showScreen(annotatedRun());
  tapItem(0, 2);
  // The keyboard itself belongs to the system; the list makes room for it.
  const Value info =
      Value::dictionary({{platform::ui::kUIKeyboardFrameBeginUserInfoKey,
                          platform::ui::stringFromRect(platform::graphics::Rect(0, 451, 375, 216))},
                         {platform::ui::kUIKeyboardAnimationDurationUserInfoKey, 0.25}});
  // The frame starts at y 451 and is 216 high, so it ends at 667.
  platform::NotificationCenter::defaultCenter().post(
      {platform::ui::kUIKeyboardWillShowNotification, nullptr, nullptr, info});
  settle();
  EXPECT_TRUE(looksRight("note_keyboard"));
}

INSTANTIATE_TEST_SUITE_P(Languages,
                         AfterSessionPictureTest,
                         ::testing::Bool(),
                         [](const auto& info) { return info.param ? "German" : "English"; });

}  // namespace
}  // namespace kv::test
