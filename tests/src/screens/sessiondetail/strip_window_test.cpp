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
  // A leftward drag across the photo in sight pages to the second photo, another to the third.
  // The first once the window has been drawn and takes input.
  ASSERT_TRUE(host->grabAtRest()) << host->report();
  auto swipe = [&] {
    ASSERT_TRUE(host->waitForControl("Photo")) << host->report();
    auto photo = host->control("Photo");
    host->drag(photo->x + photo->width - 55, photo->centerY(), photo->x + 55, photo->centerY());
  };
  ASSERT_NO_FATAL_FAILURE(swipe());
  ASSERT_TRUE(host->waitUntil(said("page 1\n"))) << host->process().output();
  ASSERT_NO_FATAL_FAILURE(swipe());
  ASSERT_TRUE(host->waitUntil(said("page 2\n"))) << host->process().output();
  // A tap opens the viewer at that photo, once the page has come to rest: a touch on a
  // moving strip only stops it.
  ASSERT_TRUE(host->clickControl("Photo")) << host->report();
  ASSERT_TRUE(host->waitForScreen("VXFullscreenPicturesViewController")) << host->report();
  // A drag down well past 40 points throws the photo off and closes it.
  ASSERT_TRUE(host->waitForRest()) << host->report();
  host->drag(187, 300, 187, 450);
  ASSERT_TRUE(host->waitForScreenGone("VXFullscreenPicturesViewController")) << host->report();
  EXPECT_EQ(host->screens(), "VXPicturesStripHostViewController");
#endif
}

}  // namespace
}  // namespace kv::test
