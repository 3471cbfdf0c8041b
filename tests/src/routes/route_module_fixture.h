#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_route.h"
#include "src/framework/encoding/base64.h"
#include "src/network/client/vx_network_engine.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_routes_trace_loader.h"
#include "tests/src/session/session_fixture.h"
#include "tests/src/network/client/test_engine.h"
#include "tests/support/server_double.h"

namespace kv::test {

inline constexpr const char* kRoutesBase = "/webapps/services";
inline std::string routesApi(const std::string& path) {
  return std::string(kRoutesBase) + path;
}

// Route trace bytes as the server sends them: a big-endian count, then 20-byte records
// (longitude, latitude, elevation as floats, gain and loss as shorts, distance as an int).
inline platform::Data routeTraceBytes(int points, int countField = -1) {
  platform::Data out;
  auto put32 = [&out](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  auto putFloat = [&put32](float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(bits);
  };
  put32(static_cast<std::uint32_t>(countField < 0 ? points : countField));
  for (int i = 0; i < points; ++i) {
    putFloat(13.4f + 0.001f * static_cast<float>(i));
    putFloat(52.5f);
    putFloat(40.0f + static_cast<float>(i));
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(i));
    out.push_back(0);
    out.push_back(0);
    put32(static_cast<std::uint32_t>(i * 10));
  }
  return out;
}

// The trace answer of GET /routes/<id>/trace.
inline std::string traceAnswer(const platform::Data& bytes, int count) {
  return R"({"routeTrace": {"trace": ")" + base64EncodingWithLineLength(bytes, 0) +
         R"(", "version": 1, "count": )" + std::to_string(count) + "}}";
}

// A route object of the server with the given id and name; `more` adds fields ("," first).
inline std::string routeJson(const std::string& id,
                             const std::string& name,
                             const std::string& more = "") {
  return R"({"id": ")" + id + R"(", "name": ")" + name +
         R"(", "sportTypeId": 1, "distance": 5000, "latitude": 52.5, "longitude": 13.4,
            "updatedAt": 1600000000000, "traceChangedAt": 1600000000000)" +
         more + "}";
}

// The route module beside the session and user modules of a framework, with a logged-in user
// (server id 7), the real network engine talking to the loopback server double, real stores in
// the test's app home and the virtual clock.
class RouteModuleTest : public SessionModuleTest {
 public:
  void SetUp() override {
    VXRoutesTraceLoader::resetTraceCache();
    SessionModuleTest::SetUp();
  }
  void TearDown() override {
    if (engine)
      engine->cancelAllRequests();
    platform::RunLoop::main().runUntilIdle();
    SessionModuleTest::TearDown();
    routes.reset();
    VXRoutesTraceLoader::resetTraceCache();
  }

  void extraModules(const std::shared_ptr<VXFramework>& fw) override {
    user->setGlobalId(7);
    ASSERT_TRUE(user->save());
    engine = makeTestEngine(server.url(kRoutesBase));
    VXNetworkUser networkUser;
    networkUser.globalId = 7;
    engine->setUser(networkUser);
    routes = std::make_shared<VXRouteModule>();
    routes->setFramework(fw);
    routes->networkEngine = engine;
    routes->userModule = users;
    routes->setSessionModule(module);
    routes->setRouteStaticMapUrlFormat("https://portal.example/routes/%@/static_map");
  }
  VXFramework::ModuleList modules() override { return {users, module, routes}; }

  static bool waitFor(const std::function<bool()>& condition) {
    return platform::RunLoop::main().runUntil(condition, 60.0);
  }

  // Runs a sync to its end and says whether it finished (not failed).
  bool syncAndWait() {
    std::vector<std::string> seen;
    auto tokens = record(
        seen, {kNotifyRouteSyncForCurrentUserFinished, kNotifyRouteSyncForCurrentUserFailed});
    routes->syncRoutesForCurrentUser();
    EXPECT_TRUE(waitFor([&] { return !seen.empty(); }));
    platform::RunLoop::main().runUntilIdle();
    return !seen.empty() && seen.front() == kNotifyRouteSyncForCurrentUserFinished;
  }

  // A route of the user, stored.
  std::shared_ptr<VXDatabaseRoute> storedRoute(
      const std::string& id,
      std::optional<platform::Date> bookmarkedAt = platform::Date(1500000000)) {
    auto route = VXDatabaseRoute::createObject();
    route->setGlobalRouteId(id);
    route->setName("Route " + id);
    route->setTraceChangedAt(platform::Date(1600000000));
    route->setBookmarkedAt(bookmarkedAt);
    user->addRoute(*route);
    EXPECT_TRUE(route->save());
    return route;
  }

  std::shared_ptr<VXDatabaseRoute> userRoute(const std::string& id) {
    auto found = user->routeWithGlobalRouteId(id);
    return found ? *found : nullptr;
  }

  ServerDouble server;
  std::shared_ptr<VXNetworkEngine> engine;
  std::shared_ptr<VXRouteModule> routes;
};

}  // namespace kv::test
