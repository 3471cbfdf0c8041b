// The notification schedule reader on arbitrary bytes: a schedule it accepts
// lists only notifications that survive a write and read of their own form.
#include "platform/foundation/property_list.h"
#include "platform/notifications/local_notification_center.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_notifications_schedule_reader(const std::uint8_t* data, std::size_t size) {
  const platform::Data bytes(data, data + size);
  auto schedule = platform::LocalNotificationCenter::parseSchedule(bytes);
  if (!schedule) return 0;
  for (const auto& entry : schedule->entries) {
    auto again = platform::LocalNotification::fromDictionary(entry.notification->dictionaryRepresentation());
    kv::fuzz::check(again != nullptr, "an accepted notification does not read back");
    kv::fuzz::check(again->dictionaryRepresentation() == entry.notification->dictionaryRepresentation(),
                    "an accepted notification changes in a round trip");
    entry.notification->nextFireDateAfter(entry.next);
  }
  return 0;
}
