/*
 * Checks how voices are listed, stored, chosen, mapped to sound files, addressed for download and
 * unpacked. A VoiceManager keeps its state in voices.plist in Documents: manager() builds one over
 * whatever that file holds, so a second call in a test acts as a restart, and stored() reads the
 * file back to see what was really written. Set-up removes the file and the voice folder, so each
 * test begins as a first start. No test plays sound.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/pcm_data.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/property_list.h"
#include "src/voice/vx_voice.h"
#include "tests/src/voice/voice_fixture.h"

namespace kv::test {
namespace {

class VoicesTest : public VoiceTest {
 protected:
  std::shared_ptr<VoiceManager> manager() {
    auto voices = VXVoiceFeedbackHelper::availableVoices();
    // The newest version is set before the manager is built, because a first start writes it into
    // the stored list.
    for (auto& voice : voices)
      voice->setCurrentMaxVersion(4);
    return std::make_shared<VoiceManager>(voices);
  }
  platform::Value stored() {
    auto value = platform::PropertyListSerialization::propertyListWithContentsOfFile(
        (documents() / "voices.plist").string());
    EXPECT_TRUE(value.ok());
    return value.ok() ? *value : platform::Value();
  }
  VoicePtr voice(VoiceManager& m, std::int32_t id) {
    // Voices are keyed by their id as decimal text; the id must be one the manager knows, as the
    // result is dereferenced at once.
    return *m.voices().objectForKey(std::to_string(id));
  }
  static std::vector<std::string> names(const std::vector<VoicePtr>& voices) {
    std::vector<std::string> out;
    for (const auto& v : voices)
      out.push_back(v->systemName());
    return out;
  }
  // A zip for a voice folder with the given entries (name → content; content "->target"
  // makes a symbolic link).
  fs::path zipWith(const fs::path& folder,
                   const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::create_directories(folder);
    auto writer = platform::ZipWriter::create(folder / "download.zip");
    EXPECT_TRUE(writer.ok());
    for (const auto& [name, content] : entries) {
      // rfind at position 0 is a starts-with test, so "->/etc/passwd" becomes a link to
      // "/etc/passwd". Entries are written in the order given, which the refusal test depends on.
      if (content.rfind("->", 0) == 0)
        EXPECT_TRUE((*writer)->addSymlink(name, content.substr(2)).ok());
      else
        EXPECT_TRUE((*writer)->addFile(name, content).ok());
    }
    EXPECT_TRUE((*writer)->close().ok());
    return folder / "download.zip";
  }
};

TEST_F(VoicesTest, FirstStartWritesSevenEntriesAtTheNewestVersion) {
  auto m = manager();
  EXPECT_EQ(
      names(VXVoiceManagerHelper::defaultVoicesArray()),
      (std::vector<std::string>{"en1", "de1", "es1", "it1", "fr1", "ja1", "en2", "de2", "ja2"}));
  const auto plist = stored();
  ASSERT_TRUE(plist.isDictionary());
  // Nine voices less the two built-in ones, which have no entry in the file.
  EXPECT_EQ(plist.asDictionary().size(), 7u);
  for (const char* id : {"100", "200", "300", "350", "400", "500", "600"}) {
    EXPECT_EQ(plist[id]["version"].integerValue(), 4) << id;
    // Checked apart from the value, so that the false below is known to be a stored boolean.
    EXPECT_TRUE(plist[id]["isAvailableLocally"].isBool()) << id;
    EXPECT_FALSE(plist[id]["isAvailableLocally"].boolValue()) << id;
  }
  EXPECT_EQ(names(m->locallyAvailableVoices()), (std::vector<std::string>{"en1", "de1"}));
  EXPECT_EQ(m->downloadableVoices().size(), 7u);
}

TEST_F(VoicesTest, ADamagedListIsRebuilt) {
  fs::create_directories(documents());
  for (const std::string damage : {"not a plist at all", "<plist><array/></plist>", ""}) {
    // The temporary stream closes at the end of this statement, so the damage is on disk before
    // the manager reads it. It also replaces the list rebuilt in the round before.
    std::ofstream(documents() / "voices.plist") << damage;
    auto m = manager();
    EXPECT_EQ(stored().asDictionary().size(), 7u) << damage;
    EXPECT_FALSE(voice(*m, 400)->isAvailableLocally());
  }
}

TEST_F(VoicesTest, CurrentVoiceFollowsTheSetting) {
  auto m = manager();
  EXPECT_EQ(m->currentVoice()->systemName(), "en1");
  VXSettings::settings()->set(settings::vfbVoiceId, 300);
  EXPECT_EQ(m->currentVoice()->systemName(), "fr1");
  EXPECT_EQ(m->currentLanguageWordGender()->genderForWord(std::string("miles")), 0);
  // An unknown id falls back to en1, gender table included: "miles" is 0 with the French voice but
  // 1 here. The Japanese voice has no table at all, hence the null further down.
  VXSettings::settings()->set(settings::vfbVoiceId, 4711);
  EXPECT_EQ(m->currentVoice()->systemName(), "en1");
  EXPECT_EQ(m->currentLanguageWordGender()->genderForWord(std::string("miles")), 1);
  EXPECT_EQ(m->currentLanguageWordGender()->genderForWord(std::nullopt), 2);
  VXSettings::settings()->set(settings::vfbVoiceId, 350);
  EXPECT_EQ(m->currentLanguageWordGender(), nullptr);
}

TEST_F(VoicesTest, FilesOfWords) {
  auto m = manager();
  auto bundleBeep = platform::Bundle::mainBundle()->pathForResource("beep", "mp3", "vfb");
  ASSERT_TRUE(bundleBeep);
  // The beep comes from the bundle for every voice, even those not downloaded.
  for (const auto& v : m->voices())
    EXPECT_EQ(v->soundFilePathForText("beep"), bundleBeep) << v->systemName();
  auto en1 = voice(*m, 0);
  EXPECT_EQ(en1->path(), "vfb/en1");
  ASSERT_TRUE(en1->soundFilePathForText("distance"));
  EXPECT_TRUE(fs::is_regular_file(*en1->soundFilePathForText("distance")));
  EXPECT_FALSE(en1->soundFilePathForText("noSuchWord"));
  auto en2 = voice(*m, 400);
  // Nothing has been unpacked, so a downloadable voice gives the path where a word would lie
  // without looking for the file; a built-in voice gives none for a word it lacks.
  EXPECT_EQ(en2->soundFilePathForText("distance"),
            (documents() / "vfb" / "en2" / "distance.mp3").string());
  // A token is a file name, never a path.
  for (const char* token : {"../../voices", "a/b", "..", ".", "x\\y"}) {
    EXPECT_FALSE(en2->soundFilePathForText(token)) << token;
    EXPECT_FALSE(en1->soundFilePathForText(token)) << token;
  }
}

// Both built-in voices carry the six cheers a friend's cheer (and the settings' sample) plays,
// each a recording that decodes.
TEST_F(VoicesTest, BuiltInVoicesHaveEveryCheer) {
  auto m = manager();
  int builtIn = 0;
  for (const auto& v : m->voices()) {
    if (v->systemName() != "en1" && v->systemName() != "de1")
      continue;
    ++builtIn;
    for (int n = 0; n < 6; ++n) {
      const std::string word = "cheering" + std::to_string(n);
      auto path = v->soundFilePathForText(word);
      ASSERT_TRUE(path) << v->systemName() << " " << word;
      auto probed = platform::probeAudioFile(*path);
      ASSERT_TRUE(probed.ok()) << probed.error().localizedDescription();
      EXPECT_GT(probed->durationMillis(), 300) << *path;
    }
  }
  // Keeps the loop from passing unnoticed if a voice is not found by its name.
  EXPECT_EQ(builtIn, 2);
}

TEST_F(VoicesTest, PackAddressesNeedAConfiguredSecureBase) {
  auto m = manager();
  auto en2 = voice(*m, 400);
  en2->setIsAvailableLocally(true);
  // The voice now looks like an installed pack at version 2, with 4 as the newest.
  en2->setVersion(2);
  auto url = m->downloadURLForVoice(*en2);
  ASSERT_FALSE(url.ok());
  EXPECT_EQ(url.error().code, static_cast<std::int64_t>(VXVoiceError::kNotAvailable));
  VXSettings::settings()->set(settings::vfbVoicePackBaseURL, std::string("http://assets.example/"));
  EXPECT_FALSE(m->downloadURLForVoice(*en2).ok());
  VXSettings::settings()->set(settings::vfbVoicePackBaseURL, std::string("https://assets.example"));
  ASSERT_TRUE(m->downloadURLForVoice(*en2).ok());
  EXPECT_EQ(m->downloadURLForVoice(*en2)->absoluteString(),
            "https://assets.example/voices/ios/en2/en2_v4.zip");
  // Updates go one version at a time: from 2 to 4 takes u2_3 and then u3_4, while the full pack
  // above goes straight to version 4. At the newest version the result is an empty list, not an
  // error.
  auto updates = m->updateURLsForVoice(*en2);
  ASSERT_TRUE(updates.ok());
  ASSERT_EQ(updates->size(), 2u);
  EXPECT_EQ((*updates)[0].absoluteString(), "https://assets.example/voices/ios/en2/en2_u2_3.zip");
  EXPECT_EQ((*updates)[1].absoluteString(), "https://assets.example/voices/ios/en2/en2_u3_4.zip");
  EXPECT_EQ(names(m->findVoicesThatNeedUpdates()), (std::vector<std::string>{"en2"}));
  en2->setVersion(4);
  EXPECT_TRUE(m->updateURLsForVoice(*en2)->empty());
}

TEST_F(VoicesTest, UnpackingAPackMakesTheVoiceAvailable) {
  auto m = manager();
  auto en2 = voice(*m, 400);
  VXSettings::settings()->set(settings::vfbVoiceId, 400);
  EXPECT_EQ(m->currentVoice(), en2);
  // The name ending in a slash is a folder entry, which must not make the unpacking fail.
  const auto zip = zipWith(en2->path(), {{"distance.mp3", "a"}, {"sub/", ""}});
  ASSERT_TRUE(m->unzipVoice(*en2, "download.zip"));
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_TRUE(fs::is_regular_file(fs::path(en2->path()) / "distance.mp3"));
  EXPECT_TRUE(en2->isAvailableLocally());
  EXPECT_EQ(stored()["400"]["version"].integerValue(), 4);
  EXPECT_TRUE(stored()["400"]["isAvailableLocally"].boolValue());
  EXPECT_EQ(names(m->downloadableVoices()).size(), 6u);
  // The list survives a restart.
  auto again = manager();
  EXPECT_TRUE(voice(*again, 400)->isAvailableLocally());
}

TEST_F(VoicesTest, HostilePacksAreRefusedAndKeepTheOldFiles) {
  auto m = manager();
  auto en2 = voice(*m, 400);
  const fs::path folder = en2->path();
  const std::vector<std::vector<std::pair<std::string, std::string>>> packs{
      {{"distance.mp3", "new"}, {"../escaped.mp3", "x"}},
      {{"distance.mp3", "new"}, {"/tmp/kv-voice-absolute.mp3", "x"}},
      {{"distance.mp3", "new"}, {"link.mp3", "->/etc/passwd"}},
      {{"distance.mp3", "new"}, {"sub/../../escaped.mp3", "x"}},
  };
  // In every pack the ordinary new file comes before the refused entry. Finding "old" afterwards
  // therefore shows that the whole pack was turned down, not only its second entry.
  for (const auto& pack : packs) {
    fs::create_directories(folder);
    std::ofstream(folder / "distance.mp3") << "old";
    zipWith(folder, pack);
    EXPECT_FALSE(m->unzipVoice(*en2, "download.zip")) << pack[1].first;
    EXPECT_FALSE(fs::exists(folder / "download.zip"));
    std::ifstream in(folder / "distance.mp3");
    std::string content;
    in >> content;
    EXPECT_EQ(content, "old") << pack[1].first;
    // From vfb/en2, both "../escaped.mp3" and "sub/../../escaped.mp3" would end up here, in vfb:
    // the first ".." of the longer one only undoes "sub".
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escaped.mp3"));
    EXPECT_FALSE(fs::exists("/tmp/kv-voice-absolute.mp3"));
    EXPECT_FALSE(fs::exists(folder / "link.mp3"));
    EXPECT_FALSE(en2->isAvailableLocally());
  }
  // A truncated archive, and a zip name that is a path.
  std::ofstream(folder / "download.zip") << "PK\x03\x04 truncated";
  EXPECT_FALSE(m->unzipVoice(*en2, "download.zip"));
  EXPECT_FALSE(m->unzipVoice(*en2, "../download.zip"));
  EXPECT_FALSE(stored()["400"]["isAvailableLocally"].boolValue());
}

}  // namespace
}  // namespace kv::test
