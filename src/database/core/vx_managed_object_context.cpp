#include "src/database/core/vx_managed_object_context.h"

#include "platform/foundation/run_loop.h"

using namespace platform;
using namespace platform::coredata;

std::shared_ptr<VXManagedObjectContext> VXManagedObjectContext::create(ConcurrencyType type) {
  return std::make_shared<VXManagedObjectContext>(type);
}

VXManagedObjectContext::VXManagedObjectContext(ConcurrencyType type) : ManagedObjectContext(type) {}

VXManagedObjectContext::~VXManagedObjectContext() = default;

void VXManagedObjectContext::registerForResetWithResetBlock(std::function<void()> block) {
  resetToken_.reset();
  resetBlock_ = std::move(block);
  std::weak_ptr<VXManagedObjectContext> weak = sharedAs<VXManagedObjectContext>();
  resetToken_ = NotificationCenter::defaultCenter().addObserver(
      kVXResetAllManagedObjectContexts, nullptr, [weak](const Notification&) {
        if (auto self = weak.lock())
          self->resetSaveToCallFromAnyThread();
      });
}

void VXManagedObjectContext::resetSaveToCallFromAnyThread() {
  if (isMainThread() && concurrencyType() == ConcurrencyType::PrivateQueue) {
    // A block running on the context may be waiting for the main thread (a save into the main
    // context does); waiting for it here would hang both. The context is forgotten right away,
    // so no new work finds it, and it resets once its current block is done.
    auto self = sharedAs<VXManagedObjectContext>();
    performBlock([self] { self->reset(); });
  } else {
    performBlockAndWait([this] { reset(); });
  }
  if (auto block = resetBlock_)
    block();
}
