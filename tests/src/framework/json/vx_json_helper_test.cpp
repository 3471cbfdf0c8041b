/*
 * Tests finding, parsing and downloading JSON files. A lookup first brings the name to a .json
 * ending, then tries a custom folder, the documents folder and the main bundle in that order. A
 * download fetches from a local server double, parses the reply, optionally stores a copy under
 * the same naming rule, and reports through one of two callbacks on the main thread. The fixture
 * owns the main bundle and the documents folder, and clears both after each test.
 */
#include "src/framework/json/vx_json_helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kv::test::Reply;
using platform::Value;

// The parent folders are made first, since opening a stream does not create them. The temporary
// stream closes with the statement, so the text can be read at once.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

class VXJSONHelperTest : public testing::Test {
 protected:
  void SetUp() override {
    documents_ = platform::documentsDirectory();
    platform::Bundle::setMainBundle(platform::Bundle::bundleWithPath(bundleDir_.path().string()));
  }
  // The bundle is reset while its folder still exists, as members are destroyed after this.
  // Removing the documents folder keeps one test's files from satisfying a lookup in the next.
  void TearDown() override {
    platform::Bundle::setMainBundle(nullptr);
    fs::remove_all(documents_);
  }

  // Records which callback ran: json is set on success and error on failure. A failure may carry
  // no error, so done is needed to tell that from no answer at all.
  struct Outcome {
    bool done = false;
    std::optional<Value> json;
    std::optional<platform::Error> error;
  };
  Outcome download(const std::string& url,
                   std::optional<std::string> saveAs = std::nullopt,
                   std::optional<std::string> folder = std::nullopt) {
    // Shared with both callbacks by value, so one that arrives after the five-second limit still
    // writes to live memory and not to a finished stack frame.
    auto outcome = std::make_shared<Outcome>();
    VXJSONHelper::jsonDictionaryForUrlString(
        url, saveAs, folder,
        [outcome](const Value& v) {
          EXPECT_TRUE(platform::isMainThread());
          outcome->json = v;
          outcome->done = true;
        },
        [outcome](const std::optional<platform::Error>& e) {
          EXPECT_TRUE(platform::isMainThread());
          outcome->error = e;
          outcome->done = true;
        });
    EXPECT_FALSE(outcome->done);  // never called before the call returns
    // The callbacks are delivered through the main run loop, so it has to be run here; merely
    // blocking this thread would keep them from arriving.
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return outcome->done; }, 5.0));
    return *outcome;
  }

  std::string documents_;
  kv::test::TempDir bundleDir_;
  kv::test::ServerDouble server_;
};

TEST_F(VXJSONHelperTest, FileNameRule) {
  EXPECT_EQ(VXJSONHelper::validJSONFileName("a.json"), "a.json");
  EXPECT_EQ(VXJSONHelper::validJSONFileName("a"), "a.json");
  EXPECT_EQ(VXJSONHelper::validJSONFileName("a.plist"), "a.json");
  // The last extension is replaced and earlier dots are kept. A name without one gets the ending
  // added, and an empty or absent name gives no file name.
  EXPECT_EQ(VXJSONHelper::validJSONFileName("a.b.txt"), "a.b.json");
  EXPECT_EQ(VXJSONHelper::validJSONFileName(""), std::nullopt);
  EXPECT_EQ(VXJSONHelper::validJSONFileName(std::nullopt), std::nullopt);
}

TEST_F(VXJSONHelperTest, LookupOrderCustomFolderThenDocumentsThenResources) {
  write(bundleDir_ / "plans.json", R"({"from":"bundle"})");
  // Asked for as .plist yet found as plans.json, because the naming rule is applied before the
  // search.
  auto read = VXJSONHelper::jsonDictionaryForFileName("plans.plist");
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["from"].stringValue(), "bundle");

  write(fs::path(documents_) / "plans.json", R"({"from":"documents"})");
  // The custom folder has no such file at this point, so the search moves on to documents, which
  // wins over the bundle.
  read = VXJSONHelper::jsonDictionaryForFileName("plans", std::string("custom"));
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["from"].stringValue(), "documents");
  EXPECT_TRUE(fs::is_directory(fs::path(documents_) / "custom"));  // made by the lookup

  // A bare number is accepted at the top level; the root need not be an object or array.
  write(fs::path(documents_) / "custom" / "plans.json", "42");
  read = VXJSONHelper::jsonDictionaryForFileName("plans", std::string("custom"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->integerValue(), 42);
}

TEST_F(VXJSONHelperTest, ReadErrors) {
  auto missing = VXJSONHelper::jsonDictionaryForFileName("nothing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().domain, kVXJSONHelperErrorDomain);
  EXPECT_EQ(missing.error().code, 1);
  // The message shows the name after the .json ending was added, not the name passed in.
  EXPECT_EQ(missing.error().localizedDescription(),
            "Couldn't find JSON file with name \"nothing.json\" in file system.");

  auto byPath = VXJSONHelper::jsonDictionaryForFilePath("/no/such.json");
  ASSERT_FALSE(byPath);
  EXPECT_EQ(byPath.error().localizedDescription(),
            "Couldn't find JSON file at path \"/no/such.json\".");

  write(fs::path(documents_) / "bad.json", "{\"a\": ");
  auto bad = VXJSONHelper::jsonDictionaryForFileName("bad");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().domain, kVXJSONHelperErrorDomain);  // the parser's own error

  // The file really exists beside the documents folder, so the failure for "../outside" comes from
  // refusing the path and not from a missing file.
  write(documents_ + "/../outside.json", "{}");
  EXPECT_FALSE(VXJSONHelper::jsonDictionaryForFileName("../outside"));
  EXPECT_FALSE(VXJSONHelper::jsonDictionaryForFileName("x", std::string("../..")));
}

TEST_F(VXJSONHelperTest, DownloadKeepsTheServersBytesAsTheCopy) {
  // The uneven spaces and "b" before "a" are deliberate: a copy written from the parsed value
  // could lose them, so equality shows that the received bytes were stored.
  const std::string body = R"({"b":2,   "a":[1,2]})";
  server_.get("/plan", Reply::json(body));
  auto outcome = download(server_.url("/plan"), "plan.txt", "plans");
  ASSERT_TRUE(outcome.json);
  EXPECT_EQ((*outcome.json)["b"].integerValue(), 2);
  std::ifstream saved(fs::path(documents_) / "plans" / "plan.json");
  std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, body);
}

TEST_F(VXJSONHelperTest, DownloadFragmentsAndFailures) {
  server_.get("/number", Reply::json("17"));
  server_.get("/empty", Reply::json(""));
  server_.get("/broken", Reply::json("{\"a\":"));
  server_.get("/missing", Reply::json(R"({"error":"not found"})", 404));

  auto number = download(server_.url("/number"));
  ASSERT_TRUE(number.json);
  EXPECT_EQ(number.json->integerValue(), 17);

  struct Case {
    std::string path;
    std::int64_t code;
    bool underlying;
  };
  // An empty body is a failed download with no cause attached. Broken JSON has its own code and
  // carries the cause. The 404 body is valid JSON, yet the status makes it a failure, again with a
  // cause.
  for (const Case& c :
       {Case{"/empty", 5, false}, Case{"/broken", 4, true}, Case{"/missing", 5, true}}) {
    auto outcome = download(server_.url(c.path));
    ASSERT_TRUE(outcome.error) << c.path;
    EXPECT_EQ(outcome.error->code, c.code) << c.path;
    EXPECT_EQ(outcome.error->underlying != nullptr, c.underlying) << c.path;
  }
  auto empty = download(server_.url("/empty"));
  EXPECT_EQ(empty.error->localizedDescription(),
            "Download of JSON from Url \"" + server_.url("/empty") + "\" failed.");

  // An empty URL still ends in a callback. As neither value is set, it was the failure callback
  // with no error, since success would have set json.
  auto noUrl = download("");
  EXPECT_TRUE(noUrl.done);
  EXPECT_FALSE(noUrl.error);
  EXPECT_FALSE(noUrl.json);
}

TEST_F(VXJSONHelperTest, DownloadSaveFailures) {
  server_.get("/doc", Reply::json("{}"));
  // A folder where the copy should go: the write fails, no success reported.
  fs::create_directories(fs::path(documents_) / "doc.json");
  // The reply is valid, but a directory occupies the target name. A failed save therefore turns
  // the whole download into a failure with code 2.
  auto blocked = download(server_.url("/doc"), "doc");
  ASSERT_TRUE(blocked.error);
  EXPECT_EQ(blocked.error->code, 2);
  EXPECT_FALSE(blocked.json);

  // Leaving the documents folder is refused whether the folder or the file name does it, and both
  // give code 1, distinct from the failed write above.
  auto escaping = download(server_.url("/doc"), "doc", "../../escape");
  ASSERT_TRUE(escaping.error);
  EXPECT_EQ(escaping.error->code, 1);
  auto escapingName = download(server_.url("/doc"), "../doc");
  ASSERT_TRUE(escapingName.error);
  EXPECT_EQ(escapingName.error->code, 1);
  EXPECT_FALSE(fs::exists(fs::path(documents_).parent_path() / "doc.json"));
}

}  // namespace
