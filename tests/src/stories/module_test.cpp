/*
 * Checks the story module from outside, through a framework that can be shut down and started
 * again within one test. The state tests change stories, save, and compare what was saved or what
 * a restarted module knows; the session test passes a story key to a network session and back. The
 * download tests serve audio from a test server, record the module's notifications in order and
 * wait for the one that ends a download. Their loops clear events and files between passes,
 * because the recorder and the app's folders are shared by all passes of a test.
 */
#include "platform/foundation/property_list.h"
#include "platform/secrets/secret_store.h"
#include "platform/secrets/service_keys.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/network/objects/session.h"
#include "tests/src/stories/story_module_fixture.h"

namespace kv::test {
namespace {

// The size in bytes at which the corruption check further down keeps the first story's file; the
// other two stories get files of 4096 and 10 bytes, which it deletes.
constexpr std::uintmax_t kAdventureSize = 54975320;

class StoryRunningModuleTest : public StoryModuleTest {
 protected:
  std::shared_ptr<const std::string> audio = std::make_shared<const std::string>(30000, 'm');
};

TEST_F(StoryRunningModuleTest, BuildsTheListAndItsFolders) {
  ASSERT_EQ(stories->stories().count(), 4u);
  EXPECT_EQ(stories->stories().objectAtIndex(0)->storyRunKey, "story_run_adventure_1");
  // Each story owns a folder named after its key. The test creates none itself, so the folders
  // must be there once the module has started.
  for (const auto& s : stories->stories()) {
    EXPECT_EQ(s->baseLocalAudioFilePath, (audioFolder() / s->storyRunKey).string());
    EXPECT_TRUE(std::filesystem::is_directory(s->baseLocalAudioFilePath));
  }
  EXPECT_TRUE(platform::FileManager::defaultManager().isExcludedFromBackup(audioFolder()));
  EXPECT_EQ(VXStoryRunningModule::sharedModule(), stories);
}

TEST_F(StoryRunningModuleTest, StateRoundTripSkipsForeignAndHostileRecords) {
  auto fantasy = story("story_run_fantasy_1");
  // Chosen before the audio is placed, so the file belongs to language 1. After the restore,
  // language 0 must still count as not downloaded.
  fantasy->selectedLanguage = 1;
  placeAudio(fantasy);
  fantasy->selectedLanguageItem()->lastDuration = 612.5f;
  story("story_run_travel_1")->languageItem(0)->lastDuration = 3;

  platform::Dictionary state;
  stories->saveState(state);
  ASSERT_EQ(state["storyRuns"].count(), 4u);
  // Records the catalogue does not have, or that are not records, are passed over.
  auto& records = state["storyRuns"].mutableArray();
  records.push_back(platform::Value::dictionary({{"storyRunKey", "gone_story"}}));
  records.push_back(
      platform::Value::dictionary({{"storyRunKey", "../../x"}, {"selectedLanguage", 1}}));
  records.push_back(platform::Value("junk"));
  // Goes to the front, so the genuine record with the same key comes after it. Neither the
  // language 9 nor the bare number among the items may stop the load: the story ends with language
  // 0 and position 3.
  records.insert(records.begin(),
                 platform::Value::dictionary(
                     {{"storyRunKey", "story_run_travel_1"},
                      {"selectedLanguage", 9},
                      {"items", platform::Value::array(
                                    {7, platform::Value::dictionary({{"language", "en"}})})}}));

  shutdownFramework();
  startFramework();
  settle();
  stories->loadState(state);
  // Looked up by key again, as the pointers taken above date from before the restart.
  auto restored = story("story_run_fantasy_1");
  EXPECT_EQ(restored->selectedLanguage, 1u);
  EXPECT_TRUE(restored->isDownloaded());
  EXPECT_FLOAT_EQ(restored->selectedLanguageItem()->lastDuration, 612.5f);
  EXPECT_FALSE(restored->languageItem(0)->isDownloaded());
  EXPECT_FLOAT_EQ(story("story_run_travel_1")->languageItem(0)->lastDuration, 3);
  EXPECT_EQ(story("story_run_travel_1")->selectedLanguage, 0u);
  // Joined to the audio folder, the key "../../x" would name an entry two levels up. Loading the
  // record must not have created a folder there.
  EXPECT_FALSE(std::filesystem::exists(audioFolder().parent_path().parent_path() / "x"));
}

// Every save of the module states shows the stories as they are then: the own entries are
// built again whenever anything in them changed, and only then.
TEST_F(StoryRunningModuleTest, EverySaveRecordsTheStoriesAsTheyAreNow) {
  auto fantasy = story("story_run_fantasy_1");
  placeAudio(fantasy);
  // Saves through the framework, as the app does for all modules, and returns the story records
  // from its storage. They stand in catalogue order, so index 1 is the fantasy story and index 3
  // the travel story.
  const auto saved = [&] {
    auto framework = stories->framework();
    framework->saveStatesForAllModules();
    return platform::Value(
        framework->stateStorage().stateDictionary().at("VXStoryRunningModule"))["storyRuns"];
  };
  ASSERT_TRUE(saved()[1]["items"][0]["isDownloaded"].boolValue());
  // Asking for the revision must not move it by itself, or every save would look like a change.
  const auto unchanged = stories->savedStateRevision();
  EXPECT_EQ(stories->savedStateRevision(), unchanged);

  struct Step {
    const char* what;
    std::function<void()> change;
    std::function<bool(const platform::Value&)> seen;
  };
  const std::vector<Step> steps = {
      {"a playback position", [&] { fantasy->languageItem(0)->lastDuration = 41.5f; },
       [](const platform::Value& s) {
         // 41.5 has an exact binary form, so the float survives the trip to double and can be
         // compared with ==.
         return s[1]["items"][0]["lastDuration"].doubleValue() == 41.5;
       }},
      {"a language choice", [&] { fantasy->selectedLanguage = 1; },
       [](const platform::Value& s) { return s[1]["selectedLanguage"].integerValue() == 1; }},
      {"an audio file deleted behind the module's back",
       [&] { std::filesystem::remove(fantasy->languageItem(0)->localAudioFilePath()); },
       [](const platform::Value& s) { return !s[1]["items"][0]["isDownloaded"].boolValue(); }},
      {"a flag set", [&] { placeAudio(story("story_run_travel_1")); },
       [](const platform::Value& s) { return s[3]["items"][0]["isDownloaded"].boolValue(); }},
  };
  for (const auto& step : steps) {
    // The revision is compared before anything is saved, so the change alone must move it. The
    // steps are not undone, which means each later save also contains the earlier changes.
    const auto before = stories->savedStateRevision();
    step.change();
    EXPECT_NE(stories->savedStateRevision(), before) << step.what;
    EXPECT_TRUE(step.seen(saved())) << step.what;
  }
  // Nothing else moved along.
  const platform::Value last = saved();
  // Only language 0 was given a position; choosing language 1 must not carry the 41.5 over to it.
  EXPECT_EQ(last[1]["items"][1]["lastDuration"].doubleValue(), 0.0);
  EXPECT_EQ(last[0]["storyRunKey"].asString(), "story_run_adventure_1");
  EXPECT_EQ(last[0]["selectedLanguage"].integerValue(), 0);
  platform::Dictionary direct;
  stories->saveState(direct);
  // A direct save and one through the framework must give equal records, whether or not the
  // entries had to be built again.
  EXPECT_EQ(direct["storyRuns"], last);
}

TEST_F(StoryRunningModuleTest, StateSurvivesARestartThroughTheStateFile) {
  auto fantasy = story("story_run_fantasy_1");
  fantasy->selectedLanguage = 1;
  // No loadState() follows in this test, so the restarted module has to bring the choice back by
  // itself.
  stories->saveStoryRunStates();
  shutdownFramework();
  startFramework();
  settle();
  EXPECT_EQ(story("story_run_fantasy_1")->selectedLanguage, 1u);
  EXPECT_EQ(stories->didCheckForCorruptAudioFiles(), true);
}

TEST_F(StoryRunningModuleTest, CorruptAudioOfTheFirstStoriesIsDeletedOnce) {
  auto adventure = story("story_run_adventure_1");
  auto fantasy = story("story_run_fantasy_1");
  auto travel = story("story_run_travel_1");
  placeAudio(adventure, kAdventureSize);
  placeAudio(fantasy, 4096);
  // The check goes by the selected language, so the short file is placed for language 1 and has to
  // be found there.
  travel->selectedLanguage = 1;
  placeAudio(travel, 10);
  std::vector<platform::Value> sizes;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyStoryRunMigrationCorruptAudioFiles, nullptr,
      [&](const platform::Notification& n) { sizes.push_back(notifications::userObject(n)); });

  // The startup has already done the check and set its flag. Clearing the flag makes the check due
  // again for the next call.
  stories->setValueForKeyPath("didCheckForCorruptAudioFiles", platform::Value());
  stories->frameworkDidFinishStartup();
  EXPECT_TRUE(adventure->isDownloaded());
  EXPECT_FALSE(fantasy->isDownloaded());
  EXPECT_FALSE(std::filesystem::exists(fantasy->selectedLanguageItem()->localAudioFilePath()));
  EXPECT_FALSE(travel->isDownloaded());
  // One notification for each deleted file, with the size found, in the order of the stories. The
  // intact first file gives none.
  EXPECT_EQ(sizes,
            (std::vector<platform::Value>{platform::Value(4096ull), platform::Value(10ull)}));

  // The same wrong size again, but now the flag is set: the file stays and no third size is
  // reported.
  placeAudio(fantasy, 4096);
  stories->frameworkDidFinishStartup();
  EXPECT_TRUE(fantasy->isDownloaded());
  EXPECT_EQ(sizes.size(), 2u);
}

TEST_F(StoryRunningModuleTest, SessionTransformerCarriesTheKey) {
  start();
  auto session = module->currentSession();
  ASSERT_TRUE(session);

  VXNetworkSession network;
  // The entry under another key shows that the module adds its own part to the data and does not
  // replace the whole.
  network.extendedData = platform::Dictionary{{"other", platform::Value(1)}};
  stories->writeDatabaseObject(session, network);
  EXPECT_EQ(network.extendedData->size(), 1u);  // no key, nothing written

  session->storyRunInfo()->setStoryRunKey("story_run_travel_1");
  stories->writeDatabaseObject(session, network);
  EXPECT_EQ((*network.extendedData)["other"], platform::Value(1));
  EXPECT_EQ((*network.extendedData)["storyRunning"],
            platform::Value::dictionary({{"storyRunKey", "story_run_travel_1"}}));

  // All cases write to the same session, so their order matters. The first three hold no usable
  // key and must leave the travel key in place, even where the record has the right shape but the
  // key is a path. The valid key comes last, because it changes the session.
  struct Case {
    platform::Value extended;
    std::string expected;
  } cases[] = {
      {platform::Value::dictionary({{"other", 1}}), "story_run_travel_1"},
      {platform::Value::dictionary({{"storyRunning", "x"}}), "story_run_travel_1"},
      {platform::Value::dictionary(
           {{"storyRunning", platform::Value::dictionary({{"storyRunKey", "../../etc"}})}}),
       "story_run_travel_1"},
      {platform::Value::dictionary(
           {{"storyRunning",
             platform::Value::dictionary({{"storyRunKey", "story_run_fantasy_1"}})}}),
       "story_run_fantasy_1"},
  };
  for (const auto& c : cases) {
    VXNetworkSession incoming;
    incoming.extendedData = c.extended.asDictionary();
    stories->writeNetworkObject(incoming, session);
    EXPECT_EQ(session->storyRunInfo()->storyRunKey(), c.expected) << c.extended.debugDescription();
  }
}

class StoryDownloadTest : public StoryRunningModuleTest {
 protected:
  std::vector<std::string> events;
  // Declared after the list it fills: members are initialized in order of declaration and
  // destroyed in reverse, so the list is there before the observers and outlives their tokens.
  std::vector<platform::ObserverToken> tokens =
      recordNames(events,
                  {kNotifyStoryRunDownloadDidStart, kNotifyStoryRunDownloadDidFinish,
                   kNotifyStoryRunDownloadDidFail, kNotifyStoryRunDownloadDidCancel,
                   kNotifyStoryRunDownloadFileSizeIncorrect});

  // Turns the main loop until the newest event is a finish, a failure or a cancel, and returns
  // false if the time runs out first. Clear the events before a further download, or the end of
  // the previous one satisfies the wait at once.
  bool waitForEnd() {
    return platform::RunLoop::main().runUntil(
        [&] {
          // A wrong size does not count as the end, since the module reports the failure after it.
          return !events.empty() && events.back() != kNotifyStoryRunDownloadDidStart &&
                 events.back() != kNotifyStoryRunDownloadFileSizeIncorrect;
        },
        20);
  }
};

TEST_F(StoryDownloadTest, DownloadsTheSelectedLanguageOnce) {
  auto adventure = story();
  auto item = adventure->selectedLanguageItem();
  serveAudio(item->downloadUrl(), audio);
  int progressCount = 0;
  auto progress = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyStoryRunDownloadDidProgress, adventure.get(),
      [&](const platform::Notification&) { ++progressCount; });
  stories->downloadStoryRun(adventure);
  // The second call comes while the first download is under way and must be ignored: one start
  // event and one request in all.
  stories->downloadStoryRun(adventure);
  EXPECT_TRUE(adventure->isDownloading);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(events, (std::vector<std::string>{kNotifyStoryRunDownloadDidStart,
                                              kNotifyStoryRunDownloadDidFinish}));
  EXPECT_GT(progressCount, 0);
  EXPECT_TRUE(adventure->isDownloaded());
  EXPECT_FALSE(adventure->isDownloading);
  EXPECT_FALSE(stories->hasDownloadRequestForStoryRun(adventure->storyRunKey));
  EXPECT_EQ(server.requestsTo(objectPath(item->downloadUrl())).size(), 1u);
  EXPECT_TRUE(readAll(item->localAudioFilePath()) == *audio);
  // Saved: a restart still knows it.
  shutdownFramework();
  startFramework();
  settle();
  EXPECT_TRUE(story()->isDownloaded());
}

// The bucket's secret key reaches the module from the environment or the secret store, never
// from the preferences; the signed request proves which secret signed it, and no file of the
// app home holds the secret afterwards.
TEST_F(StoryDownloadTest, TheSecretComesFromTheEnvironmentOrTheSecretStoreOnly) {
  auto secrets = platform::secrets::makeMemorySecretStore();
  // Put in place before the module restarts, because the secret is read at the start. It is taken
  // out again at the end so that later tests do not use it.
  platform::secrets::SecretStore::setShared(secrets);
  struct Case {
    const char* name;
    bool inEnvironment;
    bool inSecretStore;
    bool signs;
  };
  const Case cases[] = {
      {"environment", true, false, true},
      {"secret store", false, true, true},
      {"neither", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one pass, so the variable is hidden only in the cases that need it gone. The
    // environment case sets nothing and relies on the variable already being there.
    std::optional<kv::test::ScopedEnv> noSecret;
    if (!c.inEnvironment)
      noSecret.emplace(kVXStoryAudioSecretEnvironmentVariable, nullptr);
    ASSERT_TRUE(
        VXSetServiceKey(settings::storyAudioSecretAccessKey, c.inSecretStore ? kTestSecret : ""));
    // The module reads the secret as it starts.
    shutdownFramework();
    startFramework();
    settle();
    events.clear();
    server.clearRequests();
    auto adventure = story();
    auto item = adventure->selectedLanguageItem();
    // The previous pass may have left a finished file. With the file and the flag gone, this pass
    // has to download again.
    std::filesystem::remove(item->localAudioFilePath());
    item->setIsDownloaded(false);
    serveAudio(item->downloadUrl(), audio);
    stories->downloadStoryRun(adventure);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events.back(),
              c.signs ? kNotifyStoryRunDownloadDidFinish : kNotifyStoryRunDownloadDidFail);
    // Without a secret nothing goes out; with one, the double checked its signature.
    EXPECT_EQ(server.requestsTo(objectPath(item->downloadUrl())).size(), c.signs ? 1u : 0u);
  }
  // Shut down and synchronized first, so that what the module and the preferences write is on disk
  // before the files are searched.
  shutdownFramework();
  platform::UserDefaults::standardUserDefaults()->synchronize();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::appHome())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(readAll(entry.path().string()).find(kTestSecret), std::string::npos)
          << entry.path();
    }
  }
  startFramework();
  platform::secrets::SecretStore::setShared(nullptr);
}

// Earlier builds kept the secret among the story settings in the preferences file: at the
// module's start it moves into the secret store (unless that holds one already) and leaves the
// preferences; the download signs with the stored key, and no file holds the secret.
TEST_F(StoryDownloadTest, ASecretLeftInThePreferencesMovesToTheSecretStore) {
  auto secrets = platform::secrets::makeMemorySecretStore();
  platform::secrets::SecretStore::setShared(secrets);
  // Without this the environment could supply the secret, and a finished download would prove
  // nothing about the move.
  kv::test::ScopedEnv noSecret(kVXStoryAudioSecretEnvironmentVariable, nullptr);
  auto defaults = platform::UserDefaults::standardUserDefaults();
  struct Case {
    const char* name;
    const char* inPreferences;
    const char* inSecretStore;
  };
  const Case cases[] = {
      {"only in the preferences", kTestSecret, ""},
      {"the store's is newer", "older-secret-from-the-preferences", kTestSecret},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(VXSetServiceKey(settings::storyAudioSecretAccessKey, c.inSecretStore));
    defaults->setObject(platform::Value(c.inPreferences), "storyRunAudioSecretAccessKey");
    defaults->synchronize();
    shutdownFramework();
    startFramework();
    settle();
    events.clear();
    auto adventure = story();
    auto item = adventure->selectedLanguageItem();
    std::filesystem::remove(item->localAudioFilePath());
    item->setIsDownloaded(false);
    serveAudio(item->downloadUrl(), audio);
    stories->downloadStoryRun(adventure);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events.back(), kNotifyStoryRunDownloadDidFinish);
    EXPECT_TRUE(defaults->objectForKey("storyRunAudioSecretAccessKey").isNull());
    auto kept = secrets->secretString(platform::secrets::kServiceKeysService,
                                      settings::storyAudioSecretAccessKey.name());
    // The result has two layers, the answer of the store and the value in it, and both must be
    // present before the text is read.
    ASSERT_TRUE(kept && *kept);
    // Holds in both cases for different reasons: in the first the secret was moved here, in the
    // second the store kept its own and the older one was dropped.
    EXPECT_EQ(**kept, kTestSecret);
    shutdownFramework();
    defaults->synchronize();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::appHome())) {
      if (entry.is_regular_file()) {
        const std::string text = readAll(entry.path().string());
        EXPECT_EQ(text.find(kTestSecret), std::string::npos) << entry.path();
        // Differs from the check above only in the second case, where the older secret must vanish
        // from the files too, although it was never moved.
        EXPECT_EQ(text.find(c.inPreferences), std::string::npos) << entry.path();
      }
    }
    startFramework();
  }
  platform::secrets::SecretStore::setShared(nullptr);
}

TEST_F(StoryDownloadTest, FailuresAndCancelsLeaveNothingBehind) {
  auto adventure = story();
  auto item = adventure->selectedLanguageItem();
  // The refusal has a body of its own, which must not be left behind as an audio file or as a
  // temporary one.
  server.get(objectPath(item->downloadUrl()), Reply::text("<Error>AccessDenied</Error>", 403));
  stories->downloadStoryRun(adventure);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(events.back(), kNotifyStoryRunDownloadDidFail);
  EXPECT_FALSE(adventure->isDownloading);
  EXPECT_FALSE(std::filesystem::exists(item->localAudioFilePath()));
  EXPECT_FALSE(std::filesystem::exists(item->temporaryAudioDownloadFilePath()));

  events.clear();
  serveAudio(item->downloadUrl(), audio, [](Reply& r) { r.delay(0.3); });
  stories->downloadStoryRun(adventure);
  platform::RunLoop::main().runUntilIdle();
  // Cancelling makes sense only once the request has reached the server; the delayed reply keeps
  // the download open until then.
  ASSERT_TRUE(server.waitForRequests(3));
  stories->cancelStoryRunDownload(adventure);
  EXPECT_EQ(events.back(), kNotifyStoryRunDownloadDidCancel);
  EXPECT_FALSE(stories->hasDownloadRequestForStoryRun(adventure->storyRunKey));
  // The condition is never true, so the loop runs for the full 0.5, longer than the reply's delay
  // of 0.3. A late reply would arrive in this time, and it must not add an event after the cancel
  // or leave a file.
  platform::RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_EQ(events.back(), kNotifyStoryRunDownloadDidCancel);
  EXPECT_FALSE(std::filesystem::exists(item->localAudioFilePath()));
  EXPECT_FALSE(adventure->isDownloaded());
}

// A finished file of the wrong size is reported with the signed difference: a short file is a
// negative number, not a wrap to nearly 2^64.
TEST_F(StoryDownloadTest, AWrongSizeIsReportedWithoutWrapping) {
  auto adventure = story();
  auto item = adventure->selectedLanguageItem();
  std::vector<long long> differences;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyStoryRunDownloadFileSizeIncorrect, nullptr, [&](const platform::Notification& n) {
        differences.push_back(notifications::userObject(n).longLongValue());
      });
  struct Case {
    std::uintmax_t size;
    std::uint64_t length;
    long long difference;
  } cases[] = {{100, 150, -50}, {150, 100, 50}, {0, 0, 0}, {10, UINT64_MAX, -INT64_MAX}};
  // 100 bytes against an announced 150 give -50, where unsigned arithmetic would give 2^64 - 50.
  // The last difference does not fit a signed 64-bit number and is held at -INT64_MAX. An empty
  // file is reported and fails even though its length agrees, with a difference of 0.
  for (const auto& c : cases) {
    std::filesystem::create_directories(
        std::filesystem::path(item->localAudioFilePath()).parent_path());
    writeAll(item->localAudioFilePath(), std::string(c.size, 'a'));
    auto request = std::make_shared<DownloadRequest>();
    request->localFileName = item->localAudioFilePath();
    request->temporaryDownloadFileName = item->temporaryAudioDownloadFilePath();
    // No download was started here: the handler is called directly and gets the story from this
    // entry of the request.
    request->userInfo = platform::Value::dictionary({{"downloadRequest", adventure}});
    request->responseContentLength = c.length;
    differences.clear();
    events.clear();
    stories->downloadDidFinish(request);
    ASSERT_EQ(differences.size(), 1u) << c.size << " " << c.length;
    EXPECT_EQ(differences[0], c.difference);
    EXPECT_EQ(events.back(), kNotifyStoryRunDownloadDidFail);
    EXPECT_FALSE(adventure->isDownloaded());
  }
}

TEST_F(StoryDownloadTest, AStoryWithoutTheSelectedLanguageIsNotDownloaded) {
  auto adventure = story();
  adventure->selectedLanguage = 5;
  stories->downloadStoryRun(adventure);
  // Gives any work that was posted a chance to run, so the empty event list means that not even a
  // failure is announced.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(adventure->isDownloading);
}

}  // namespace
}  // namespace kv::test
