/*
 * Runs work on a context's queue and finds the store behind it. performBlock queues a block and
 * returns, while performBlockAndWait runs it before returning. Both set the thread's current
 * context and count nesting in performDepth_, so changes are dealt with when the outermost block
 * ends. The coordinator, and through it the store, comes from the context itself or the nearest
 * parent that has one.
 */
#include "platform/coredata/managed_object_context.h"

#include "platform/coredata/block_context.h"
#include "platform/coredata/detail/sqlite_store.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_checks.h"

namespace platform::coredata {

namespace {

thread_local ManagedObjectContext* tlsBlockContext = nullptr;

// Restores the previous context rather than null, so when a block of B runs inside a block of A on
// one thread, currentBlockContext gives A again afterwards.
class BlockContextScope {
 public:
  explicit BlockContextScope(ManagedObjectContext* context) : previous_(tlsBlockContext) {
    tlsBlockContext = context;
  }
  ~BlockContextScope() { tlsBlockContext = previous_; }
  BlockContextScope(const BlockContextScope&) = delete;
  BlockContextScope& operator=(const BlockContextScope&) = delete;

 private:
  ManagedObjectContext* previous_;
};

}  // namespace

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::create(ConcurrencyType type) {
  return std::make_shared<ManagedObjectContext>(type);
}

ManagedObjectContext::ManagedObjectContext(ConcurrencyType type) : type_(type) {
  queue_ = type == ConcurrencyType::MainQueue ? DispatchQueue::main()
                                              : DispatchQueue::createSerial("coredata.context");
}

ManagedObjectContext::~ManagedObjectContext() {
  mergeTokens_.clear();
}

void ManagedObjectContext::setPersistentStoreCoordinator(
    PersistentStoreCoordinatorPtr coordinator) {
  coordinator_ = std::move(coordinator);
}

PersistentStoreCoordinatorPtr ManagedObjectContext::persistentStoreCoordinator() const {
  if (coordinator_)
    return coordinator_;
  return parent_ ? parent_->persistentStoreCoordinator() : nullptr;
}

void ManagedObjectContext::setParentContext(std::shared_ptr<ManagedObjectContext> parent) {
  parent_ = std::move(parent);
}

std::shared_ptr<detail::SQLiteStore> ManagedObjectContext::rootStore() const {
  auto c = persistentStoreCoordinator();
  return c ? c->store() : nullptr;
}

std::shared_ptr<ManagedObjectContext> currentBlockContext() {
  if (!tlsBlockContext)
    return nullptr;
  // The thread holds a bare pointer; lock() turns it into a counted one, or null once the context
  // is being destroyed.
  return std::static_pointer_cast<ManagedObjectContext>(tlsBlockContext->weak_from_this().lock());
}

void ManagedObjectContext::performBlock(std::function<void()> block) {
  // The queued block owns this reference, so the context outlives it even if the caller lets go.
  auto self = std::static_pointer_cast<ManagedObjectContext>(shared_from_this());
  queue_->async([self, block = std::move(block)] {
    BlockContextScope scope(self.get());
    ++self->performDepth_;
    block();
    if (--self->performDepth_ == 0)
      self->processPendingChanges();
  });
}

void ManagedObjectContext::performBlockAndWait(const std::function<void()>& block) {
  runSync([&] {
    BlockContextScope scope(this);
    ++performDepth_;
    block();
    // A nested call goes from depth 2 back to 1 and leaves the reporting to the outer block.
    if (--performDepth_ > 0)
      return;
    // On the main thread a main-queue context reports once at the end of the event, as it does
    // for changes made outside a block: a recording changes several objects per fix, and one
    // notification per change cost more than the changes.
    if (type_ == ConcurrencyType::MainQueue && isMainThread()) {
      if (!pending_[0].empty() || !pending_[1].empty() || !pending_[2].empty())
        scheduleProcessing();
    } else {
      processPendingChanges();
    }
  });
}

void ManagedObjectContext::runSync(const std::function<void()>& fn) {
  // Work already on this queue runs in place: waiting for a serial queue from inside its own block
  // would never end.
  if (queue_->isCurrent()) {
    fn();
  } else {
    queue_->sync(fn);
  }
}

void ManagedObjectContext::checkQueue(const char* call) const {
  if (type_ == ConcurrencyType::MainQueue)
    assertMainThread(call);
}

}  // namespace platform::coredata
