/*
 * Wraps a pthread read/write lock under the method names that std::unique_lock and
 * std::shared_lock call.
 */
#include "src/maps/mapkit/map_kit_rw_lock.h"

MapKitRWLock::MapKitRWLock() {
  pthread_rwlockattr_t attr;
  pthread_rwlockattr_init(&attr);
  // With this kind a thread must not take the read side twice: a writer queued in between would
  // deadlock it.
  pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  pthread_rwlock_init(&lock_, &attr);
  pthread_rwlockattr_destroy(&attr);
}

MapKitRWLock::~MapKitRWLock() {
  pthread_rwlock_destroy(&lock_);
}

void MapKitRWLock::lock() {
  pthread_rwlock_wrlock(&lock_);
}

void MapKitRWLock::unlock() {
  pthread_rwlock_unlock(&lock_);
}

void MapKitRWLock::lock_shared() {
  pthread_rwlock_rdlock(&lock_);
}

void MapKitRWLock::unlock_shared() {
  pthread_rwlock_unlock(&lock_);
}
