#pragma once

#include <functional>
#include <mutex>

// The default workouts a fresh installation gets. The workout engine registers its creator
// here; until it does, there is none and start-up reports the workouts as not available.
class VXDefaultWorkouts {
 public:
  using Creator = std::function<void()>;

  static Creator creator() {
    std::lock_guard lock(slot().mutex);
    return slot().creator;
  }
  static void setCreator(Creator creator) {
    std::lock_guard lock(slot().mutex);
    slot().creator = std::move(creator);
  }

 private:
  struct Slot {
    std::mutex mutex;
    Creator creator;
  };
  static Slot& slot() {
    static Slot s;
    return s;
  }
};
