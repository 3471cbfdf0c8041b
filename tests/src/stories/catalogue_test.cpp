/*
 * Checks how catalogue JSON becomes story objects and how an importer keeps those objects current.
 * The first tests hand text to readStoryRunCatalogue and look at sort order, defaults, derived
 * names and keys, and rejected input. The later ones create a VXStoryRunDataImporter, which loads
 * a catalogue file and starts a refresh from the fixture's server, so they run the main run loop
 * until isRefreshing() turns false. The settings, the server's replies and the file at
 * cataloguePath() are shared between test and importer, and have to be in place before the step
 * that reads them.
 */
#include "platform/foundation/application.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/log.h"
#include "src/stories/catalogue/vx_story_run_catalogue.h"
#include "tests/src/stories/story_fixture.h"

namespace kv::test {
namespace {

// A failed read is reported here and then yields an empty list, so the calling test goes on.
// Callers that index the result therefore ASSERT its size first.
VXStoryRunList parse(const std::string& text, std::uint64_t language = 0) {
  auto stories = readStoryRunCatalogue(text, language);
  EXPECT_TRUE(stories.ok()) << (stories ? "" : stories.error().localizedDescription());
  return stories ? *stories : VXStoryRunList{};
}

class CatalogueTest : public StoryTest {};

TEST_F(CatalogueTest, DerivedNamesOfAStoryAndItsLanguages) {
  auto stories = parse(catalogueJSON({storyJSON("story_run_fantasy_1", 1)}));
  ASSERT_EQ(stories.size(), 1u);
  auto story = stories[0];
  // Set by hand, because the expected local paths below start with this folder.
  story->baseLocalAudioFilePath = "/audio/story_run_fantasy_1";
  // The folder part of an object key is the MD5, in hex, of "--", the story key, "--", the salt
  // and "--". The language is not hashed, so both narrations of a story share one folder.
  const std::string digest =
      platform::md5Hex(std::string("--story_run_fantasy_1--") + kTestSalt + "--");
  // The two addresses differ in kind: the download key is relative, digest and file name, while
  // the preview is a full address with the bucket in its path and "_preview" before the language
  // suffix.
  struct Case {
    std::uint64_t language;
    std::string file, key, preview;
  } cases[] = {
      {0, "story_run_fantasy_1_en.mp3", digest + "/story_run_fantasy_1_en.mp3",
       server.baseUrl() + "/story-bucket/" + digest + "/story_run_fantasy_1_preview_en.mp3"},
      {1, "story_run_fantasy_1_de.mp3", digest + "/story_run_fantasy_1_de.mp3",
       server.baseUrl() + "/story-bucket/" + digest + "/story_run_fantasy_1_preview_de.mp3"},
  };
  for (const auto& c : cases) {
    auto item = story->languageItem(c.language);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->baseFileName(), c.file);
    EXPECT_EQ(item->localAudioFilePath(), "/audio/story_run_fantasy_1/" + c.file);
    // The temporary name is the final path plus ".download", so both files lie in the same folder.
    EXPECT_EQ(item->temporaryAudioDownloadFilePath(),
              "/audio/story_run_fantasy_1/" + c.file + ".download");
    EXPECT_EQ(item->downloadUrl(), c.key);
    EXPECT_EQ(item->audioTrailerUrl(), c.preview);
  }
  EXPECT_EQ(story->imageFileName(), "img_story_run_fantasy_1");
  EXPECT_EQ(story->titleKey(), "story_run_fantasy_1_title");
  EXPECT_EQ(story->shareTitleKey(), "story_run_fantasy_1_shareTitle");
  EXPECT_EQ(story->genre(), "Adventure");
  // A language without a suffix gives nullopt and does not fall back to "_en".
  EXPECT_EQ(storyRunLanguageSuffix(2), std::nullopt);
}

// The salt is configuration: the setting when one is made, else the app's information entry
// (today's value); the code has none of its own.
TEST_F(CatalogueTest, TheObjectKeySaltIsConfiguration) {
  auto stories = parse(catalogueJSON({storyJSON("story_run_fantasy_1", 1)}));
  ASSERT_EQ(stories.size(), 1u);
  // The same item is used for all three salts. Its key has to follow the setting at the time of
  // asking, so a key worked out once while parsing would fail the later checks.
  auto item = stories[0]->languageItem(0);
  ASSERT_TRUE(item);
  // Returns the whole key for a salt: the hashed folder and the English file name.
  auto objectFolder = [](const std::string& salt) {
    return platform::md5Hex("--story_run_fantasy_1--" + salt + "--") +
           "/story_run_fantasy_1_en.mp3";
  };
  EXPECT_EQ(item->downloadUrl(), objectFolder(kTestSalt));

  // Until here the setting held the test salt; with it gone, the app's information entry shows
  // through.
  VXSettings::settings()->remove(settings::storyRunObjectKeySalt);
  const auto shipped =
      platform::Bundle::mainBundle()->objectForInfoDictionaryKey(kVXStoryRunObjectKeySaltInfoKey);
  ASSERT_TRUE(shipped.isString());
  EXPECT_EQ(shipped.asString(), "3f1c9a7be25d40c8a6e1f0b79d2c4e583a6f1b0d");
  EXPECT_EQ(storyRunSetting(settings::storyRunObjectKeySalt), shipped.asString());
  EXPECT_EQ(item->downloadUrl(), objectFolder(shipped.asString()));

  // A setting made later takes over from the information entry again, without a new parse.
  const std::string other(40, 'a');
  VXSettings::settings()->set(settings::storyRunObjectKeySalt, other);
  EXPECT_EQ(item->downloadUrl(), objectFolder(other));
}

TEST_F(CatalogueTest, ReaderDefaultsOrderAndTrailers) {
  // The stories are given out of order; sorting by sortOrder must give d (0), a and c (both 1),
  // then b (2). The extra text for "a" goes inside its JSON object, hence the leading comma.
  auto stories = parse(catalogueJSON({
      storyJSON("b", 2),
      storyJSON("a", 1, 100, R"(,"isNew":false)"),
      storyJSON("c", 1),
      R"({"storyRunKey":"d","sortOrder":0,"items":[{"language":"fr","videoTrailerUrl":""}]})",
  }));
  ASSERT_EQ(stories.size(), 4u);
  EXPECT_EQ(stories[0]->storyRunKey, "d");
  EXPECT_EQ(stories[1]->storyRunKey, "a");
  EXPECT_EQ(stories[2]->storyRunKey, "c");  // equal sort orders keep the file's order
  EXPECT_EQ(stories[3]->storyRunKey, "b");
  EXPECT_FALSE(stories[1]->isNew);
  EXPECT_TRUE(stories[2]->isNew);  // absent means new
  // The item was written with the language "fr", yet it answers to language 0.
  auto unknownLanguage = stories[0]->languageItem(0);
  ASSERT_TRUE(unknownLanguage);
  // The empty trailer text in the JSON reads as no trailer, the same as a missing one.
  EXPECT_EQ(unknownLanguage->videoTrailerUrl, std::nullopt);
  EXPECT_EQ(stories[3]->languageItem(0)->videoTrailerUrl, "vid");
  // Trailers belong to a language: having one for language 0 does not lend it to language 1.
  EXPECT_EQ(stories[3]->languageItem(1)->videoTrailerUrl, std::nullopt);
}

TEST_F(CatalogueTest, DefaultLanguageComparesTheLanguagePart) {
  // The part before "-" or "_" is compared without regard to case, so "DE_ch" gives 1. It must
  // match whole, so "dex" gives 0. With "en" ahead of "de" the later German entry does not win,
  // and an empty list, a missing value or a number in the list gives 0.
  struct Case {
    platform::Value languages;
    std::uint64_t expected;
  } cases[] = {
      {platform::Value::array({"de"}), 1},
      {platform::Value::array({"de-AT"}), 1},
      {platform::Value::array({"DE_ch"}), 1},
      {platform::Value::array({"en", "de"}), 0},
      {platform::Value::array({"dex"}), 0},
      {platform::Value::array({}), 0},
      {platform::Value(), 0},
      {platform::Value::array({42}), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(storyRunLanguageForPreferredLanguages(c.languages), c.expected)
        << c.languages.debugDescription();
}

TEST_F(CatalogueTest, HostileAndMalformedInput) {
  // Keys become folders and object keys: anything but [A-Za-z0-9_-]{1,64} is dropped.
  auto stories = parse(
      catalogueJSON({storyJSON("../x", 1), storyJSON("a/b", 2), storyJSON(std::string(65, 'k'), 3),
                     storyJSON("ok-1", 4), R"("not an object")", R"({"storyRunKey":7})"}));
  // Five of the six entries drop out singly without failing the read: two keys with path
  // characters, one of 65 characters where 64 is the limit, a plain string in place of an object,
  // and a key that is a number.
  ASSERT_EQ(stories.size(), 1u);
  EXPECT_EQ(stories[0]->storyRunKey, "ok-1");

  // These fail the read as a whole: text that is not complete JSON, a top level that is not an
  // object, and a "storyRuns" that is not a list.
  for (const char* bad : {"<html>error</html>", "[1,2]", R"({"storyRuns":{"a":1}})", "", "{"}) {
    auto result = readStoryRunCatalogue(bad, 0);
    ASSERT_FALSE(result.ok()) << bad;
    EXPECT_EQ(result.error().domain, kVXStoryRunErrorDomain);
  }
  EXPECT_TRUE(parse("{}").empty());  // no "storyRuns": an empty catalogue
  // Wrong-typed members read as absent.
  auto typed =
      parse(R"({"storyRuns":[{"storyRunKey":"k","duration":"long","isNew":"no","items":"x"}]})");
  ASSERT_EQ(typed.size(), 1u);
  // For a duration absent means 0, for the items an empty list; the story itself is kept.
  EXPECT_EQ(typed[0]->duration, 0);
  EXPECT_TRUE(typed[0]->items().empty());
}

TEST_F(CatalogueTest, DocumentsCopyWinsOverTheAppsOwn) {
  // Creating the importer starts its refresh. The loop has to run until that ends, or the second
  // importer would find no downloaded copy.
  auto bundled = VXStoryRunDataImporter::create("storyrun_metadata.json");
  platform::RunLoop::main().runUntil([&] { return !bundled->isRefreshing(); });
  // The refresh answered with the server's catalogue, which now is the Documents copy.
  auto fromDocuments = VXStoryRunDataImporter::create("storyrun_metadata.json");
  // One story instead of the shipped four tells which file was read. The check comes before the
  // loop runs again, so this importer's own refresh cannot have supplied the story.
  ASSERT_EQ(fromDocuments->stories().size(), 1u);
  EXPECT_EQ(fromDocuments->stories()[0]->storyRunKey, "story_run_adventure_1");
  // Lets this refresh end first, so that it cannot overwrite the broken file written next.
  platform::RunLoop::main().runUntil([&] { return !fromDocuments->isRefreshing(); });

  // An unreadable copy falls back to the catalogue the app ships.
  writeAll(cataloguePath(), "<html>oops</html>");
  // With the server refusing, the stories found below cannot be its answer.
  server.get(VXStoryRunDataImporter::kCataloguePath, Reply::withStatus(503));
  auto fallback = VXStoryRunDataImporter::create("storyrun_metadata.json");
  EXPECT_EQ(fallback->stories().size(), 4u);
  platform::RunLoop::main().runUntil([&] { return !fallback->isRefreshing(); });
}

TEST_F(CatalogueTest, RefreshEveryTwelveHoursUpdatesInPlace) {
  // In place before the importer is made, so that the twelve hours can be passed by advancing this
  // clock.
  platform::ScopedVirtualClock clock;
  auto importer = VXStoryRunDataImporter::create("storyrun_metadata.json");
  platform::RunLoop::main().runUntil([&] { return !importer->isRefreshing(); });
  ASSERT_EQ(server.requestsTo(VXStoryRunDataImporter::kCataloguePath).size(), 1u);
  ASSERT_TRUE(importer->lastFileDownloadDate());

  // The shipped catalogue was loaded; the refreshed one changes a duration and adds a story.
  auto adventure = importer->stories()[0];
  ASSERT_EQ(adventure->storyRunKey, "story_run_adventure_1");
  // "new_1" has sort order 0 and would move to the front if the refresh rebuilt the list.
  serveCatalogue(catalogueJSON(
      {storyJSON("story_run_adventure_1", 1, 999, R"(,"isNew":false)"), storyJSON("new_1", 0)}));

  // Plays the app's return to the foreground. When the importer decides against a refresh,
  // isRefreshing() is already false and the wait ends at once.
  auto foreground = [&] {
    platform::NotificationCenter::defaultCenter().post(
        platform::kUIApplicationWillEnterForegroundNotification);
    platform::RunLoop::main().runUntil([&] { return !importer->isRefreshing(); });
  };
  // Five minutes after the first download is too early, so the count stays at 1. Another twelve
  // hours make 12 h 5 min, and the second request goes out.
  clock.advance(5 * 60);
  foreground();
  EXPECT_EQ(server.requestsTo(VXStoryRunDataImporter::kCataloguePath).size(), 1u);
  clock.advance(12 * 3600);
  foreground();
  EXPECT_EQ(server.requestsTo(VXStoryRunDataImporter::kCataloguePath).size(), 2u);
  EXPECT_EQ(adventure->duration, 999);
  EXPECT_FALSE(adventure->isNew);
  EXPECT_EQ(importer->stories().size(), 4u);  // new stories wait for the next start
  EXPECT_EQ(importer->stories()[0], adventure);
}

TEST_F(CatalogueTest, AFailedRefreshKeepsTheCopyAndIsRetried) {
  platform::ScopedVirtualClock clock;
  const std::string good = catalogueJSON({storyJSON("kept", 1)});
  writeAll(cataloguePath(), good);
  // A refusal, a 200 whose body is not JSON, and valid JSON of the wrong shape. The last two show
  // that a good status is not enough for an answer to replace the copy.
  struct Case {
    Reply reply;
  } cases[] = {{Reply::text("<html>Service Unavailable</html>", 503)},
               {Reply::text("<html>captive portal</html>", 200)},
               {Reply::json(R"({"storyRuns":"no"})")}};
  for (auto& c : cases) {
    // Set before the importer is created, since creating it already sends the request.
    server.get(VXStoryRunDataImporter::kCataloguePath, c.reply);
    auto importer = VXStoryRunDataImporter::create("storyrun_metadata.json");
    platform::RunLoop::main().runUntil([&] { return !importer->isRefreshing(); });
    // No date is noted for a failed try, so the twelve-hour wait does not begin with it.
    EXPECT_FALSE(importer->lastFileDownloadDate());
    EXPECT_EQ(readAll(cataloguePath()), good);
    ASSERT_EQ(importer->stories().size(), 1u);
    EXPECT_EQ(importer->stories()[0]->storyRunKey, "kept");
    // Retried at the next foreground, without waiting 12 hours.
    const size_t before = server.requestsTo(VXStoryRunDataImporter::kCataloguePath).size();
    platform::NotificationCenter::defaultCenter().post(
        platform::kUIApplicationWillEnterForegroundNotification);
    platform::RunLoop::main().runUntil([&] { return !importer->isRefreshing(); });
    EXPECT_EQ(server.requestsTo(VXStoryRunDataImporter::kCataloguePath).size(), before + 1);
  }
}

// Without a configured server nobody is asked: the refresh says so once and waits; once a
// server is set, the next foreground refreshes from it.
TEST_F(CatalogueTest, WithoutAServerTheRefreshWaitsForOne) {
  std::vector<std::string> lines;
  platform::setLogSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
  // Removed before the importer is created, because creation is the first moment a refresh would
  // be tried.
  VXSettings::settings()->remove(settings::storyRunCatalogueHost);
  auto importer = VXStoryRunDataImporter::create("storyrun_metadata.json");
  auto foreground = [&] {
    platform::NotificationCenter::defaultCenter().post(
        platform::kUIApplicationWillEnterForegroundNotification);
    platform::RunLoop::main().runUntil([&] { return !importer->isRefreshing(); });
  };
  EXPECT_FALSE(importer->isRefreshing());
  // Twice, to show that the message is not repeated: creation and two foregrounds together must
  // leave one line.
  foreground();
  foreground();
  // The sink writes into the local vector, so it is taken off before that vector goes away.
  platform::setLogSink({});
  EXPECT_EQ(importer->stories().size(), 4u);  // the app's own
  EXPECT_TRUE(server.requestsTo(VXStoryRunDataImporter::kCataloguePath).empty());
  EXPECT_EQ(lines, std::vector<std::string>{
                       "Story catalogue: no server is configured (--server), so it is not "
                       "refreshed"});

  // The importer made without a server is used again, so it has to look the host up at each try.
  VXSettings::settings()->set(settings::storyRunCatalogueHost, server.baseUrl());
  foreground();
  EXPECT_EQ(server.requestsTo(VXStoryRunDataImporter::kCataloguePath).size(), 1u);
  EXPECT_TRUE(importer->lastFileDownloadDate());
}

TEST_F(CatalogueTest, OneRefreshAtATime) {
  serveCatalogue(catalogueJSON({storyJSON("slow", 1)}));
  // Holding the answer back 0.3 seconds keeps the first refresh open while the notification
  // arrives.
  server.get(VXStoryRunDataImporter::kCataloguePath,
             Reply::json(catalogueJSON({storyJSON("slow", 1)})).delay(0.3));
  auto importer = VXStoryRunDataImporter::create("storyrun_metadata.json");
  EXPECT_TRUE(importer->isRefreshing());
  platform::NotificationCenter::defaultCenter().post(
      platform::kUIApplicationWillEnterForegroundNotification);
  platform::RunLoop::main().runUntil([&] { return !importer->isRefreshing(); });
  // One request in all: a foreground during a refresh starts no second one.
  EXPECT_EQ(server.requestsTo(VXStoryRunDataImporter::kCataloguePath).size(), 1u);
}

}  // namespace
}  // namespace kv::test
