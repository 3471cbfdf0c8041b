// A stored server message (the keyed archive kept with its rule event) on
// arbitrary bytes: whatever decodes is a message, and it archives and reads back
// unchanged.
#include "platform/foundation/keyed_archive.h"
#include "src/rules/pullnotifications/vx_pull_notification.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_rules_pull_notification_archive(const std::uint8_t* data, std::size_t size) {
  VXPullNotification::registerForArchiving();
  const platform::Data bytes(data, data + size);
  auto decoded = platform::KeyedUnarchiver::unarchiveObjectWithData(bytes);
  if (!decoded)
    return 0;
  auto message = decoded->asObjectOf<VXPullNotification>();
  if (!message)
    return 0;
  auto again = platform::KeyedArchiver::archivedDataWithRootObject(platform::Value(message));
  kv::fuzz::check(again.ok(), "a decoded message cannot be archived again");
  auto back = platform::KeyedUnarchiver::unarchiveObjectOfClass<VXPullNotification>(*again);
  kv::fuzz::check(back != nullptr, "an archived message does not read back");
  kv::fuzz::check(back->notificationType == message->notificationType &&
                      back->notificationUrl == message->notificationUrl &&
                      back->actionLink == message->actionLink && back->date == message->date,
                  "a message changes in a round trip");
  return 0;
}
