#include <gtest/gtest.h>

#include <fstream>

#include "tests/src/network/client/client_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

// A base address that is neither https nor a loopback http server is refused
// before anything is read, whatever it points at.
TEST_F(ClientTest, BaseAddressMustBeSecureOrOnThisMachine) {
  TempDir dir;
  std::filesystem::create_directories(dir / "webapps/services");
  std::ofstream(dir / "webapps/services/user") << R"({"leaked":true})";
  engine->setServerDomain(
      platform::URL::fileURL((dir / "webapps/services").string()).absoluteString());
  auto local = send(std::make_shared<TestRequest>("/user"));
  ASSERT_TRUE(waitFor({local}));
  EXPECT_EQ(0, local->successes);
  ASSERT_EQ(1, local->errors);
  ASSERT_TRUE(local->error->error);
  EXPECT_EQ(platform::url_error::kAppTransportSecurityRequiresSecureConnection,
            local->error->error->code);

  // Every other test here reaches the plain http double on 127.0.0.1.
}

}  // namespace
}  // namespace kv::test
