#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/graphics/font.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/temp_dir.h"

namespace platform::ui::test {

class ControlsTest : public UiTest {
 protected:
  // A window at scale 1 holding `view`, laid out.
  std::shared_ptr<Window> windowWith(const std::shared_ptr<View>& view) {
    auto w = std::make_shared<Window>(Rect(0, 0, 320, 480));
    w->addSubview(view);
    w->makeKeyAndVisible();
    w->layoutIfNeeded();
    return w;
  }
};

// Picture of a view alone (scale 1) compared with tests/data/ui/controls/<name>.
inline ::testing::AssertionResult looksLike(View& view, const std::string& name) {
  return kv::test::looksLike(view, "ui/controls", name, 6, 1);
}

}  // namespace platform::ui::test
