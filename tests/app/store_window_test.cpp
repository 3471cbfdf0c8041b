// The stores as the window leaves them and finds them: a damaged session store is told at start
// and refuses Start (the file kept as it was), and a clean exit leaves every store whole in its
// own file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_workout.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

fs::path storeFileIn(const fs::path& home, const std::string& name) {
  for (const auto& e : fs::recursive_directory_iterator(home))
    if (e.path().filename() == name)
      return e.path();
  return {};
}

std::string bytesOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The label (kind "label") whose text holds `part`, as the app listed it last.
bool labelShows(AppWindow& app, const std::string& part) {
  for (const auto& c : app.controls())
    if (c.kind == "label" && c.label.find(part) != std::string::npos)
      return true;
  return false;
}
// The built app on a logged-in user's home, against a server double that knows no request.
class StoreWindowTest : public LoggedInWindowTest {};

TEST_F(StoreWindowTest, ADamagedSessionStoreIsToldAtStartAndStartIsRefused) {
  const auto home = this->home();
  const fs::path store = storeFileIn(home, "VXCoreDataSession.sqlite");
  ASSERT_FALSE(store.empty());
  {
    std::fstream file(store, std::ios::in | std::ios::out | std::ios::binary);
    file.write("DAMAGED!", 8);  // the file's first bytes: it is no database any more
  }
  const std::string damaged = bytesOf(store);

  AppWindow app(home, {"--server", server.url("")});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  // At start: the alert names the file and what the user can do.
  ASSERT_TRUE(app.waitForControl("Your data could not be opened", "label")) << app.report();
  EXPECT_TRUE(labelShows(app, "The app's data could not be read from: " + store.string() +
                                  " The file is damaged or unreadable and is kept as it is"))
      << app.report();
  ASSERT_TRUE(app.clickControl("OK", "button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.report();
  ASSERT_TRUE(startControlRests(app)) << app.report();

  // Start says why no activity can be recorded, instead of a countdown that never ends.
  ASSERT_TRUE(app.clickControl("Start", "button")) << app.report();
  ASSERT_TRUE(app.waitForControl("The activity cannot start", "label")) << app.report();
  EXPECT_TRUE(labelShows(app, store.string())) << app.report();
  ASSERT_TRUE(app.clickControl("OK", "button")) << app.report();
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  EXPECT_TRUE(app.control("Start", "button")) << app.report();
  for (const auto& line : app.screenHistory())
    EXPECT_EQ(line.find("VXSessionCountdownViewController"), std::string::npos) << line;

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
  // Kept for recovery, byte for byte.
  EXPECT_EQ(bytesOf(store), damaged);
}

// A clean exit writes every store's log back into its file: no "-wal" file stays, and the files
// alone hold what the run stored (the default workouts its first start makes) and the sessions.
TEST_F(StoreWindowTest, AfterACleanExitEveryStoresFileHoldsItsDataAlone) {
  const auto home = this->home();
  {
    AppWindow app(home, {"--server", server.url("")});
    ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
    ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
    ASSERT_TRUE(startControlRests(app)) << app.report();
    app.close();
    ASSERT_EQ(app.waitForExit(), 0) << app.process().errors();
  }
  std::vector<std::string> logs;
  int stores = 0;
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    const std::string name = e.path().filename().string();
    stores += e.path().extension() == ".sqlite";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "-wal") == 0)
      logs.push_back(e.path().string());
  }
  EXPECT_GE(stores, 13);
  EXPECT_TRUE(logs.empty()) << logs.size() << " logs stayed, the first " << logs.front();
  for (const auto& log : logs)  // moved away, as a copy of the store files alone would have it
    fs::remove(log);
  EXPECT_EQ(storedSessionCount(home), 3);
  platform::setAppHome(home.string());
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto workouts = VXDatabaseWorkout::findAll();
  ASSERT_TRUE(workouts);
  EXPECT_FALSE(workouts->empty()) << "the default workouts the start made are not in the file";
  VXDatabase::closeStores();
  platform::setAppHome({});
}

}  // namespace
}  // namespace kv::test
