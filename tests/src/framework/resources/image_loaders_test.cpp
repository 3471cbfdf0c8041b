#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "src/framework/encoding/md5.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/resources/vx_image_loader.h"
#include "src/framework/resources/vx_url_image_loader.h"
#include "tests/support/server_double.h"

namespace {

namespace fs = std::filesystem;
using kv::test::Reply;
using platform::RunLoop;
using platform::graphics::Bitmap;

std::string png(int w, int h, std::uint32_t colour) {
  auto data = platform::graphics::encodePng(Bitmap(w, h, colour));
  return std::string(data->begin(), data->end());
}

bool exists(const std::string& path) {
  return platform::FileManager::defaultManager().fileExistsAtPath(path);
}

class ImageLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    VXImageLoader::resetImageCache();
    std::filesystem::remove_all(platform::cachesDirectory() + "/photos");
  }
  void TearDown() override { VXImageLoader::resetImageCache(); }
  std::shared_ptr<VXImageLoader> load(std::shared_ptr<VXImageLoader> loader) {
    bool done = false;
    loader->addCompletionBlock([&](VXResourceLoader&) { done = true; }, token_);
    loader->start();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 10));
    return loader;
  }
  std::shared_ptr<VXImageLoader> remote(const std::string& url) {
    return load(imageLoaderForRemotePath(*pool_, url));
  }

  kv::test::ServerDouble server_;
  std::shared_ptr<VXResourceLoaderPool> pool_ = std::make_shared<VXResourceLoaderPool>();
  VXResourceRequesterToken token_ = VXNewResourceRequesterToken();
};

TEST_F(ImageLoaderTest, NetworkThenMemoryThenDisk) {
  server_.get("/a.png", Reply::bytes(png(3, 2, 0xff336699), "image/png"));
  std::string url = server_.url("/a.png");
  std::string file = platform::cachesDirectory() + "/" + MD5Hash(url);
  auto first = remote(url);
  ASSERT_TRUE(first->image());
  EXPECT_TRUE(first->loadedFromNetwork());
  EXPECT_FALSE(first->error());
  EXPECT_EQ(first->cacheName(), file);
  EXPECT_TRUE(exists(file));
  EXPECT_GT(first->imageFileSize(), 0u);

  auto second = remote(url);
  EXPECT_TRUE(second->loadedFromMemory());
  EXPECT_FALSE(second->loadedFromNetwork());
  EXPECT_EQ(second->image(), first->image());

  VXImageLoader::resetImageCache();
  auto third = remote(url);
  EXPECT_TRUE(third->loadedFromDisk());
  EXPECT_EQ(third->image()->pixelWidth(), 3);
  EXPECT_EQ(server_.requestCount(), 1u);
  EXPECT_TRUE(VXImageLoader::sharedImageCache()->objectForKey(file));  // stored from the file
}

TEST_F(ImageLoaderTest, TheSamePathOnTwoHostsIsTwoImages) {
  kv::test::ServerDouble other;
  server_.get("/avatar.png", Reply::bytes(png(2, 2, 0xffff0000), "image/png").delay(0.2));
  other.get("/avatar.png", Reply::bytes(png(4, 4, 0xff0000ff), "image/png"));
  auto a = imageLoaderForRemotePath(*pool_, server_.url("/avatar.png"));
  auto b = imageLoaderForRemotePath(*pool_, other.url("/avatar.png"));
  EXPECT_NE(a, b);  // while the first still loads
  load(a);
  load(b);
  EXPECT_EQ(a->image()->pixelWidth(), 2);
  EXPECT_EQ(b->image()->pixelWidth(), 4);
  // One requester of the same URL joins the running loader.
  server_.get("/slow.png", Reply::bytes(png(2, 2, 0xff00ff00), "image/png").delay(0.2));
  auto c = imageLoaderForRemotePath(*pool_, server_.url("/slow.png"));
  c->start();
  EXPECT_EQ(imageLoaderForRemotePath(*pool_, server_.url("/slow.png")), c);
  load(c);
}

TEST_F(ImageLoaderTest, FailedOrUndecodableDownloadsAreNeverKept) {
  struct Case {
    const char* path;
    Reply reply;
    std::int64_t code;
  } cases[] = {
      {"/missing.png", Reply::bytes(png(2, 2, 0xff000000), "image/png"), 404},
      {"/page.png", Reply::text("<html><body>Sign in</body></html>"), 1},
      {"/cut.png", Reply::bytes(png(20, 20, 0xff123456).substr(0, 40), "image/png"), 1},
      {"/empty.png", Reply::bytes("", "image/png"), 0},
  };
  cases[0].reply.status = 404;
  for (auto& c : cases) {
    server_.get(c.path, c.reply);
    std::string url = server_.url(c.path);
    auto loader = remote(url);
    EXPECT_FALSE(loader->image()) << c.path;
    ASSERT_TRUE(loader->error()) << c.path;
    EXPECT_EQ(loader->error()->code, c.code) << c.path;
    EXPECT_FALSE(exists(platform::cachesDirectory() + "/" + MD5Hash(url))) << c.path;
    EXPECT_EQ(VXImageLoader::sharedImageCache()->count(), 0u) << c.path;
  }
  // An unparsable text is no remote URL: nothing to load.
  auto none = load(imageLoaderForFilePath(*pool_, std::nullopt, std::string("http://bad host/x")));
  EXPECT_FALSE(none->image());
}

TEST_F(ImageLoaderTest, FilePathIsReadOrFilledFromTheServer) {
  server_.get("/photo.png", Reply::bytes(png(5, 5, 0xff808080), "image/png"));
  std::string file = platform::cachesDirectory() + "/photos/2026/photo.png";
  auto loader = load(imageLoaderForFilePath(*pool_, file, server_.url("/photo.png")));
  ASSERT_TRUE(loader->image());
  EXPECT_TRUE(loader->loadedFromNetwork());
  EXPECT_TRUE(exists(file));
  VXImageLoader::resetImageCache();
  auto again = load(imageLoaderForFilePath(*pool_, file, server_.url("/photo.png")));
  EXPECT_TRUE(again->loadedFromDisk());
  EXPECT_EQ(server_.requestCount(), 1u);
  // Without the disk cache: neither read nor written.
  VXImageLoader::resetImageCache();
  auto noDisk = imageLoaderForRemotePath(*pool_, server_.url("/photo.png"));
  noDisk->setUseDiskCache(false);
  load(noDisk);
  EXPECT_TRUE(noDisk->loadedFromNetwork());
  EXPECT_FALSE(exists(platform::cachesDirectory() + "/" + MD5Hash(server_.url("/photo.png"))));
}

TEST_F(ImageLoaderTest, TheMemoryCacheHasACountLimit) {
  EXPECT_EQ(VXImageLoader::sharedImageCache()->countLimit(), kVXImageCacheCountLimit);
}

// URL image loader.

class URLImageLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own, empty, for every test.
    VXURLImageLoader::withRelativeCachePath("userImage")->clearCacheDirectory();
    loader_ = VXURLImageLoader::withRelativeCachePath("userImage");
    ASSERT_TRUE(loader_);
  }
  // Requests and waits for the block.
  std::shared_ptr<platform::graphics::Image> fetch(const std::string& text) {
    bool done = false;
    std::shared_ptr<platform::graphics::Image> got;
    loader_->loadImageWithURLString(text, [&](auto image) {
      EXPECT_TRUE(platform::isMainThread());
      got = image;
      done = true;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 10));
    return got;
  }
  kv::test::ServerDouble server_;
  std::shared_ptr<VXURLImageLoader> loader_;
};

TEST_F(URLImageLoaderTest, FoldersOutsideCachesAreRefused) {
  EXPECT_FALSE(VXURLImageLoader::withRelativeCachePath("../Documents"));
  EXPECT_FALSE(VXURLImageLoader::withRelativeCachePath("/tmp/images"));
  EXPECT_FALSE(VXURLImageLoader::withRelativeCachePath(""));
  EXPECT_FALSE(VXURLImageLoader::withAbsolutePath("/tmp/images"));
  EXPECT_FALSE(VXURLImageLoader::withAbsolutePath(platform::cachesDirectory()));
  auto ok = VXURLImageLoader::withRelativeCachePath("facebookImage");
  ASSERT_TRUE(ok);
  EXPECT_TRUE(exists(ok->localImageBasePath()));
}

TEST_F(URLImageLoaderTest, DownloadsOnceAndServesFromMemoryAndFile) {
  server_.get("/me.png", Reply::bytes(png(6, 6, 0xff00aa00), "image/png").delay(0.2));
  std::string url = server_.url("/me.png");
  std::string path = loader_->imagePathFromURL(*platform::URL::parse(url));
  EXPECT_EQ(path, loader_->localImageBasePath() + "/" + VXHelper::sha1(url));
  // Two requests while the first downloads: one fetch, two calls, one image.
  std::vector<std::shared_ptr<platform::graphics::Image>> got;
  loader_->loadImageWithURLString(url, [&](auto image) { got.push_back(image); });
  loader_->loadImageWithURLString(url, [&](auto image) { got.push_back(image); });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return got.size() == 2; }, 10));
  ASSERT_TRUE(got[0]);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(server_.requestCount(), 1u);
  EXPECT_TRUE(exists(path));
  loader_->clearImageCacheMemory();
  EXPECT_EQ(fetch(url)->pixelWidth(), 6);  // from the file
  EXPECT_EQ(server_.requestCount(), 1u);
  // A query makes another file.
  server_.get("/me.png", Reply::bytes(png(7, 7, 0xff00aa00), "image/png"));
  EXPECT_EQ(fetch(url + "?size=large")->pixelWidth(), 7);
  loader_->invalidateImageWithURLString(url);
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(fetch(url)->pixelWidth(), 7);  // downloaded again
}

TEST_F(URLImageLoaderTest, BadAnswersGiveNothingAndWriteNothing) {
  auto notFound = Reply::bytes(png(2, 2, 0xff000000), "image/png");
  notFound.status = 404;
  struct Case {
    const char* path;
    Reply reply;
  } cases[] = {{"/404.png", notFound},
               {"/page.png", Reply::text("<html>Sign in</html>")},
               {"/cut.png", Reply::bytes(png(30, 30, 0xff123456).substr(0, 50), "image/png")},
               {"/empty.png", Reply::bytes("", "image/png")},
               {"/huge.png", Reply::bytes(png(16385, 1, 0xff000000), "image/png")}};
  for (auto& c : cases) {
    server_.get(c.path, c.reply);
    std::string url = server_.url(c.path);
    EXPECT_FALSE(fetch(url)) << c.path;
    EXPECT_FALSE(exists(loader_->imagePathFromURL(*platform::URL::parse(url)))) << c.path;
  }
  EXPECT_EQ(loader_->memoryCount(), 0u);
  // No text, or one that is no URL: nothing, later.
  bool called = false;
  EXPECT_FALSE(loader_->loadImageWithURLString(std::nullopt, [&](auto image) {
    EXPECT_FALSE(image);
    called = true;
  }));
  EXPECT_FALSE(called);
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(called);
  EXPECT_FALSE(fetch("http://bad host/x.png"));
}

TEST_F(URLImageLoaderTest, ACancelledRequestCallsNothingButTheImageIsKept) {
  server_.get("/slow.png", Reply::bytes(png(3, 3, 0xff0000ff), "image/png").delay(0.3));
  std::string url = server_.url("/slow.png");
  bool called = false;
  auto op = loader_->loadImageWithURLString(url, [&](auto) { called = true; });
  ASSERT_TRUE(op);
  ASSERT_TRUE(server_.waitForRequests(1, 10));  // the download is under way
  op->cancel();
  std::string path = loader_->imagePathFromURL(*platform::URL::parse(url));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return exists(path); }, 10));
  RunLoop::main().runUntil([&] { return false; }, 0.3);
  EXPECT_FALSE(called);
  EXPECT_TRUE(loader_->imageStoredInMemoryOrLocallyAtPath(path));
}

TEST_F(URLImageLoaderTest, MemoryTableKeepsTheFiftyLatest) {
  for (int i = 0; i < 55; ++i) {
    std::string p = "/i" + std::to_string(i) + ".png";
    server_.get(p, Reply::bytes(png(1, 1, 0xff000000), "image/png"));
    ASSERT_TRUE(fetch(server_.url(p)));
  }
  EXPECT_EQ(loader_->memoryCount(), kVXURLImageMemoryLimit);
}

}  // namespace
