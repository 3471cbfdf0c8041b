// The app with its screen (on the offscreen host here: the test has no display)
// sleeps until something happens; Ctrl-C or a termination signal ends it cleanly.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/app_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(AppQuit, ASignalEndsTheRunningAppCleanly) {
  kv::test::ServerDouble server;
  server.setFallback(
      [](const kv::test::RecordedRequest&) { return kv::test::Reply::withStatus(404); });
  kv::test::ScopedEnv noX("DISPLAY", nullptr), noWayland("WAYLAND_DISPLAY", nullptr);
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    kv::test::TempDir home("kv-app-quit");
    kv::test::AppProcess app({"--home", home.path().string(), "--server", server.baseUrl()});
    std::string line;
    bool running = false;
    while (!running && app.readLine(line))
      running = line.starts_with("kestravon: running in");
    ASSERT_TRUE(running) << app.output();
    app.signal(sig);
    EXPECT_EQ(app.wait(), 0) << app.errors();
    EXPECT_NE(app.output().find("kestravon: stopped"), std::string::npos) << app.output();
  }
}

}  // namespace
