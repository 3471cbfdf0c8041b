#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/app_window.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

// The strip in a real desktop window: the window driver starts the host program in
// place of the app (it runs "<KV_BINARY_DIR>/app/kestravon").
TEST(StripWindowTest, DragsPageATapOpensTheViewerAndADragClosesIt) {
#ifndef KV_STRIP_HOST
  GTEST_SKIP() << "built without the desktop window";
#else
  if (auto reason = AppWindow::unavailableReason(); !reason.empty())
    GTEST_SKIP() << reason;
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "bin" / "app");
  std::filesystem::create_symlink(KV_STRIP_HOST, dir.path() / "bin" / "app" / "kestravon");
  std::optional<AppWindow> host;
  {
    ScopedEnv binaries("KV_BINARY_DIR", (dir.path() / "bin").c_str());
    host.emplace(dir.path() / "home");
  }
  ASSERT_TRUE(host->waitForWindow()) << host->process().errors();
  ASSERT_TRUE(host->waitForScreen("VXPicturesStripHostViewController"));
  auto said = [&](const std::string& line) {
    return [&host, line] { return host->process().output().find(line) != std::string::npos; };
  };
  // A leftward drag pages to the second photo, another to the third; the first once the
  // window has been drawn and takes input.
  ASSERT_TRUE(host->waitForStillWindow());
  host->drag(320, 90, 40, 90);
  ASSERT_TRUE(host->waitUntil(said("page 1\n"))) << host->process().output();
  host->drag(320, 90, 40, 90);
  ASSERT_TRUE(host->waitUntil(said("page 2\n"))) << host->process().output();
  // A tap opens the viewer at that photo, once the page has come to rest: a touch on a
  // moving strip only stops it.
  ASSERT_TRUE(host->waitForStillWindow());
  host->click(187, 90);
  ASSERT_TRUE(host->waitForScreen("VXFullscreenPicturesViewController"));
  // A drag down well past 40 points throws the photo off and closes it.
  host->drag(187, 300, 187, 450);
  ASSERT_TRUE(host->waitForScreenGone("VXFullscreenPicturesViewController"));
  EXPECT_EQ(host->screens(), "VXPicturesStripHostViewController");
#endif
}

}  // namespace
}  // namespace kv::test
