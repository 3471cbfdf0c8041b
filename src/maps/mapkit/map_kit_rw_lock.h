#pragma once

#include <pthread.h>

// A read/write lock that lets a waiting writer in before new readers: the
// map's drawing threads read one trace back to back, and the main thread's
// appends must not starve behind them.
class MapKitRWLock {
 public:
  MapKitRWLock();
  ~MapKitRWLock();
  MapKitRWLock(const MapKitRWLock&) = delete;
  MapKitRWLock& operator=(const MapKitRWLock&) = delete;

  void lock();
  void unlock();
  void lock_shared();
  void unlock_shared();

 private:
  pthread_rwlock_t lock_;
};
