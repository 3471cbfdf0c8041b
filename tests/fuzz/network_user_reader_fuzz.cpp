// The user and account readers on arbitrary server bodies.
#include "src/network/objects/user.h"
#include "tests/fuzz/fuzz_support.h"

// Runs one decoded body through the user object and the account responses. Optional parts must be
// absent rather than empty, and the values that describe the signed-in user must agree with each
// other.
int kvFuzz_network_user_reader(const std::uint8_t* data, std::size_t size) {
  platform::Value body = kv::fuzz::jsonBody(data, size);

  VXNetworkUser user(body, body);
  kv::fuzz::check(!user.roles || !user.roles->empty(), "roles set but empty");
  kv::fuzz::check(!user.sportDevices || !user.sportDevices->empty(), "devices set but empty");

  VXNUsersMeSuccessResponse me(200, body);
  kv::fuzz::check(me.httpStatusCode == 200, "status changed");
  // Both are present or both are missing, so the next check compares userData with a user that
  // exists.
  kv::fuzz::check(me.userInfo.has_value() == (me.user() != nullptr), "user info without user");
  kv::fuzz::check(!me.userInfo || me.userInfo->userData == me.user(), "user info not shared");

  VXNLoadUserSuccessResponse load(200, body);
  VXNLoginV2SuccessResponse loginV2(200, body);
  VXNLoginSuccessResponse login(200, body);
  // An absent token passes; a token that is present must have text.
  kv::fuzz::check(!login.kestravonAccessToken || !login.kestravonAccessToken->empty(),
                  "empty access token kept");
  VXNCheckUserCredentialsSuccessResponse check(200, body);
  VXNMyFitnessPalConnectResponse fitnessPal(200, body);
  (void)me.description();
  return 0;
}
