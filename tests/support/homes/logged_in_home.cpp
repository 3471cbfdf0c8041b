/*
 * Builds an app home on disk by running the app's own database, user module, defaults and rule
 * engine against it, then closes them so that a later start finds the stored result. The app home,
 * the secret store, the defaults and the database stack are shared by the whole process, so they
 * are set up before the data is written and put back at the end. For the same reason, no other
 * code may be using an app home while these functions run.
 */
#include "tests/support/homes/logged_in_home.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/core/vx_framework.h"
#include "src/framework/core/vx_framework_state_storage.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/rules/engine/vx_rules.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/user/vx_user_module.h"
#include "tests/support/recording_secret_store.h"

namespace kv::test {

void seedLoggedInHome(const std::filesystem::path& home, bool activityPromptsSeen) {
  platform::secrets::SecretStore::setShared(std::make_shared<RecordingSecretStore>());
  platform::setAppHome(home.string());
  platform::createAppFolders();
  platform::UserDefaults::resetStandardUserDefaults();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto user = VXDatabaseUser::createObject();
  user->setGlobalId(4711);
  user->setFirstName("Anna");
  ASSERT_TRUE(user->save());
  for (int i = 0; i < 3; ++i) {
    auto session = VXDatabaseSession::createObject();
    // Milliseconds, one day apart: the third session (i = 2) starts at 1700172800000.
    session->setStartUnixTimestamp(1700000000000 + i * 86400000LL);
    session->setDistance(5000);
    user->sessionInfo()->addSession(*session);
    ASSERT_TRUE(session->save());
  }
  auto framework = VXFramework::create((std::filesystem::path(platform::documentsDirectory()) /
                                        VXFrameworkStateStorage::kStatesFileName)
                                           .string());
  auto users = std::make_shared<VXUserModule>();
  users->setFramework(framework);
  framework->initializeFrameworkWithDelegate(nullptr, {}, {users});
  // The user was saved above, so the module is given one that the store already holds.
  users->changeCurrentUserTo(user);
  framework->shutdown();
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setBool(true, kTourAlreadyShownDefaultsKey);
  defaults->synchronize();
  platform::RunLoop::main().runUntilIdle();
  // Has to come before the stores close and the app home is cleared, since it writes to the
  // current home's rule store.
  if (activityPromptsSeen)
    markActivityPromptsSeen();
  VXDatabase::closeStores();
  platform::UserDefaults::resetStandardUserDefaults();
  platform::setAppHome({});
  platform::secrets::SecretStore::setShared(nullptr);
}

void markActivityPromptsSeen() {
  VXRuleEngine::resetDefaultEngine();
  auto engine = VXRuleEngine::defaultEngine();
  // Openings enough for every prompt counted by openings (the swipe cling waits for the fifth).
  constexpr int kOpenings = 6;
  const char* main = "main";
  const char* setup = "session_setup";
  // Reports both screens each round, because the live tracking hint belongs to the setup page and
  // the other prompts to the main one.
  for (int i = 0; i < kOpenings; ++i) {
    engine->reportScreen(main);
    engine->reportScreen(setup);
  }
  for (const char* done : {kStartSetupHintShownEvent, kSessionSetupSwipeEvent,
                           kSlidingTabSwipeEvent, kMainscreenValuesChangeEvent})
    engine->reportEvent(done);
  platform::RunLoop::main().runUntilIdle();
  // The one-time prompts fired on those openings (the bubble for a new menu fires, overruled or
  // not, on the first one).
  const std::pair<const char*, const char*> fired[] = {
      {"main.newMenuBubble", main},         {"main.startSetupBubble", main},
      {"main.sessionSetupSwipe", main},     {"main.musicTabSwipe", main},
      {"main.mainscreenValueChange", main}, {"session_setup.liveTrackingHint", setup}};
  // Each rule is entered under the event of the screen it belongs to, so the name and the screen
  // in the table must match.
  for (const auto& [rule, screen] : fired)
    VXHitRule::hitRuleWithName(rule, {}, VXRuleEngine::eventIdentifierForScreen(screen), 1)
        ->setSatisfied();
  // Written out while the engine still exists; the reset on the next line drops it.
  engine->eventStore()->flush();
  VXRuleEngine::resetDefaultEngine();
}

int storedSessionCount(const std::filesystem::path& home) {
  platform::setAppHome(home.string());
  // Stays -1 if the stores cannot be opened or the query fails; a readable store without sessions
  // gives 0. The app home is cleared either way, so a caller that had one set must set it again.
  int count = -1;
  if (VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()))
    if (auto all = VXDatabaseSession::findAll())
      count = static_cast<int>(all->size());
  VXDatabase::closeStores();
  platform::setAppHome({});
  return count;
}

}  // namespace kv::test
