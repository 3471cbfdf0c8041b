#pragma once

#include <functional>
#include <memory>

#include "platform/coredata/managed_object_context.h"
#include "platform/foundation/notification_center.h"

inline constexpr const char* kVXResetAllManagedObjectContexts = "VXResetAllManagedObjectContexts";

// A context that forgets everything when the whole database is reset, then runs its reset block.
class VXManagedObjectContext : public platform::coredata::ManagedObjectContext {
 public:
  static std::shared_ptr<VXManagedObjectContext> create(platform::coredata::ConcurrencyType type);
  explicit VXManagedObjectContext(platform::coredata::ConcurrencyType type);
  ~VXManagedObjectContext() override;

  // Observes the reset notification once, whatever earlier registrations did.
  void registerForResetWithResetBlock(std::function<void()> block);
  const std::function<void()>& resetBlock() const { return resetBlock_; }
  void setResetBlock(std::function<void()> block) { resetBlock_ = std::move(block); }

 private:
  // Runs on the posting thread; the reset itself runs on the context's queue.
  void resetSaveToCallFromAnyThread();

  std::function<void()> resetBlock_;
  platform::ObserverToken resetToken_;
};

using VXManagedObjectContextPtr = std::shared_ptr<VXManagedObjectContext>;
