#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloudstorage/s3_signature.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "src/framework/appsettings/vx_service_identifiers.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/stories/catalogue/vx_story_run_data_importer.h"
#include "src/stories/catalogue/vx_story_run_json_downloader.h"
#include "src/stories/vx_story_run_settings.h"
#include "tests/support/notification_names.h"
#include "tests/support/scoped_env.h"
#include "tests/support/server_double.h"

namespace kv::test {

inline constexpr const char* kTestBucket = "story-bucket";
inline constexpr const char* kTestKeyId = "AKIAIOSFODNN7EXAMPLE";
inline constexpr const char* kTestSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
inline constexpr const char* kTestRegion = "eu-west-1";
inline constexpr const char* kTestSalt = "0123456789abcdef0123456789abcdef01234567";

inline std::string readAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}
inline void writeAll(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A catalogue story object as JSON text.
inline std::string storyJSON(const std::string& key,
                             int sortOrder,
                             int duration = 1800,
                             const std::string& extra = "") {
  return R"({"storyRunKey":")" + key + R"(","genreKey":"adventure","storyWriter":"W",)" +
         R"("soundProducer":"P","sortOrder":)" + std::to_string(sortOrder) + R"(,"duration":)" +
         std::to_string(duration) + extra +
         R"(,"items":[{"language":"en","voiceOverArtist":"A","videoTrailerUrl":"vid"},)" +
         R"({"language":"de","voiceOverArtist":"B"}]})";
}
inline std::string catalogueJSON(const std::vector<std::string>& stories) {
  std::string text = R"({"storyRuns":[)";
  for (size_t i = 0; i < stories.size(); ++i)
    text += (i ? "," : "") + stories[i];
  return text + "]}";
}

// A fresh app home state for story runs: no catalogue copy, no audio, settings pointing at a
// server double on 127.0.0.1 that answers the catalogue and checks signed audio requests.
class StoryEnvironment {
 public:
  void setUpStories() {
    VXSettings::clearAll();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    std::error_code ec;
    std::filesystem::remove(cataloguePath(), ec);
    std::filesystem::remove_all(audioFolder(), ec);
    auto s = VXSettings::settings();
    s->set(settings::storyRunCatalogueHost, server.baseUrl());
    s->set(settings::storyRunAudioBucketHost, server.baseUrl());
    s->set(settings::storyRunAudioBucket, std::string(kTestBucket));
    s->set(settings::storyRunAudioBucketRegion, std::string(kTestRegion));
    s->set(settings::storyRunAudioAccessKeyId, std::string(kTestKeyId));
    // The secret key as a deployment hands it over: in the environment, never a setting.
    storySecret.emplace(kVXStoryAudioSecretEnvironmentVariable, kTestSecret);
    s->set(settings::storyRunObjectKeySalt, std::string(kTestSalt));
    serveCatalogue(catalogueJSON({storyJSON("story_run_adventure_1", 1)}));
  }
  void tearDownStories() {
    // Work still queued for the main thread runs while the test's objects exist.
    platform::RunLoop::main().runUntilIdle();
    VXSettings::clearAll();
    storySecret.reset();
  }

  static std::filesystem::path cataloguePath() {
    return VXStoryRunJSONDownloader::jsonFilePathForFilename("storyrun_metadata.json");
  }
  static std::filesystem::path audioFolder() {
    return std::filesystem::path(platform::applicationSupportDirectory()) / "storyRunning";
  }

  void serveCatalogue(const std::string& json, int status = 200) {
    server.get(VXStoryRunDataImporter::kCataloguePath, Reply::json(json, status));
  }

  // Answers GET /<bucket>/<key> with body when the request carries a valid signature, else
  // 403 with the storage service's error document.
  void serveAudio(const std::string& key,
                  std::shared_ptr<const std::string> body,
                  std::function<void(Reply&)> shape = {}) {
    server.on("GET", objectPath(key), [body, shape](const RecordedRequest& r) {
      platform::S3SigningInput input;
      input.path = r.path;
      input.payloadHash = r.header("x-amz-content-sha256");
      input.amzDate = r.header("x-amz-date");
      input.region = kTestRegion;
      input.headers = {{"host", r.header("Host")},
                       {"x-amz-content-sha256", input.payloadHash},
                       {"x-amz-date", input.amzDate}};
      if (r.header("Authorization") !=
          platform::s3AuthorizationHeader(input, {kTestKeyId, kTestSecret})) {
        auto reply = Reply::text("<Error><Code>SignatureDoesNotMatch</Code></Error>", 403);
        reply.contentType = "application/xml";
        return reply;
      }
      Reply reply = Reply::bytes("", "audio/mpeg");
      reply.sharedBody = body;
      if (shape)
        shape(reply);
      return reply;
    });
  }
  static std::string objectPath(const std::string& key) {
    return std::string("/") + kTestBucket + "/" + key;
  }

  // Notifications of these names as "name" entries, in order.
  std::vector<platform::ObserverToken> recordNames(std::vector<std::string>& into,
                                                   std::initializer_list<const char*> names) {
    return kv::test::recordNotificationNames(into, names);
  }

  ServerDouble server;
  std::optional<ScopedEnv> storySecret;
};

class StoryTest : public ::testing::Test, public StoryEnvironment {
 protected:
  void SetUp() override { setUpStories(); }
  void TearDown() override { tearDownStories(); }
};

}  // namespace kv::test
