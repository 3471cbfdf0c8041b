// `kestravon` on a machine without BlueZ: every central of the app learns that Bluetooth is
// unsupported, and the run says why once, not once per central.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/app_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using kv::test::AppProcess;
using kv::test::ScopedEnv;
using kv::test::TempDir;

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(BluetoothUnsupported, IsSaidOncePerRun) {
  TempDir home{"kv-no-bluez"};
  ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kv-system-bus");
  AppProcess app({"--headless", "--screenshot", (home.path() / "screen.png").string(),
                  "--quit-after", "3", "--bluetooth", "bluez", "--home", home.path().string()});
  ASSERT_EQ(app.wait(), 0) << app.errors();
  EXPECT_EQ(occurrences(app.errors(), "Bluetooth is unsupported here"), 1) << app.errors();
}

}  // namespace
