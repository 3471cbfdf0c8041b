/*
 * Shared ground for the session detail tests: it makes cells from nibs, sets the language and
 * compares views with reference pictures. SetUp registers the nibs that cellFromNib loads by name,
 * so cells can be made from then on. The language is process-wide state, which useLanguage changes
 * and TearDown clears.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/value.h"
#include "platform/ui/nib_registry.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {

// A cell as a collection view makes it from its nib.
template <typename Cell>
std::shared_ptr<Cell> cellFromNib(const std::string& nib, platform::graphics::Rect frame) {
  // Gives nullptr both for a name that does not load and for a view of another class, so callers
  // can assert on the result.
  auto contents = platform::ui::NibRegistry::shared().loadNib(nib);
  if (!contents)
    return nullptr;
  auto cell = std::dynamic_pointer_cast<Cell>(contents->view);
  if (!cell)
    return nullptr;
  // The frame is in place before awakeFromNib, so code that runs there already sees the final
  // size.
  cell->setFrame(frame);
  cell->awakeFromNib();
  return cell;
}

enum class DetailLanguage { English, German };

// The shared-controls fixture with the app's sheet and the bundled fonts, the
// detail nibs registered, English unless a test switches to German.
class SessionDetailTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    VXRegisterSessionDetailNibs();
    useLanguage(DetailLanguage::English);
  }
  void TearDown() override {
    // Both settings made by useLanguage are undone before the base class tears down, or a German
    // test would colour the next one.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    platform::Locale::overrideCurrent(std::nullopt);
    UikitTest::TearDown();
  }
  // Sets the preferred language list and the current locale together, so that the two cannot
  // disagree.
  void useLanguage(DetailLanguage language) {
    const bool german = language == DetailLanguage::German;
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value(german ? "de" : "en")}), "AppleLanguages");
    platform::Locale::overrideCurrent(german ? "de_DE" : "en_US");
  }
  static const char* suffix(DetailLanguage language) {
    return language == DetailLanguage::German ? "_de" : "_en";
  }
};

// A part of a picture (pixels).
inline platform::graphics::Bitmap croppedBitmap(const platform::graphics::Bitmap& from,
                                                int x,
                                                int y,
                                                int width,
                                                int height) {
  return croppedPicture(from, x, y, width, height);
}

// The name comes without its extension: "cells_de" is compared with cells_de.png in the
// sessiondetail folder.
inline ::testing::AssertionResult matchesDetailReference(platform::ui::View& view,
                                                         const std::string& name) {
  return looksLike(view, "sessiondetail", name + ".png", 6, 2);
}

}  // namespace kv::test
