#pragma once

#include <atomic>

#include "tests/support/passthrough_vfs.h"

namespace kv::test {

// The stores opened while it lives write through it; while `full` is set every write fails as on
// a full disk, so a save reports an error and nothing reaches the files.
class FullDiskVfs : public PassThroughVfs {
 public:
  FullDiskVfs() : PassThroughVfs("kv-full-disk") {}
  std::atomic<bool> full = false;

 protected:
  bool refusesWrite(File&) override { return full; }
};

}  // namespace kv::test
