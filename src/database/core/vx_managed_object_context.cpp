#include "src/database/core/vx_managed_object_context.h"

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
  performBlockAndWait([this] { reset(); });
  if (auto block = resetBlock_)
    block();
}
