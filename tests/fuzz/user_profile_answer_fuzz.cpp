// A users/me answer applied to a user: only the profile changes, and device versions split
// into revisions only in the one form the server sends.
#include "src/user/vx_user_conversion.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_user_profile_answer(const std::uint8_t* data, std::size_t size) {
  platform::Value body = kv::fuzz::jsonBody(data, size);
  VXNUsersMeSuccessResponse me(200, body);
  auto user = VXDatabaseUser::createTransientObject();
  user->setGlobalId(7);
  user->setLoginType(1);
  user->setEmail("anna@example.com");
  user->setPassword("pw-123456");
  if (me.user()) {
    updateBasicPropertiesFromNetworkObject(*user, *me.user());
    if (me.user()->sportDevices) {
      for (const auto& device : *me.user()->sportDevices) {
        const auto revisions = sportDeviceRevisionsFromVersion(device.version.value_or(""));
        const bool any = !revisions.hardware.empty() || !revisions.software.empty() ||
                         !revisions.firmware.empty();
        kv::fuzz::check(!any || device.version->find(", ") != std::string::npos,
                        "revisions from a version without parts");
      }
    }
  }
  kv::fuzz::check(user->globalId() == 7 && user->loginType() == 1, "login data changed");
  kv::fuzz::check(user->email() == "anna@example.com" && user->password() == "pw-123456",
                  "credentials changed");
  return 0;
}
