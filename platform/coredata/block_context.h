#pragma once

#include <memory>

namespace platform::coredata {

class ManagedObjectContext;

// The context whose performBlock or performBlockAndWait block runs on the calling thread (the
// innermost one), or nullptr outside every block. Code in a block finds its context here.
std::shared_ptr<ManagedObjectContext> currentBlockContext();

}  // namespace platform::coredata
