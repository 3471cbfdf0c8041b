#pragma once

#include <functional>

// Runs work as one block of the calling thread's context of the workout store. The objects it
// makes and reads are then used on their context's own queue, instead of each access waiting
// for a hand-off to it; nested calls run inline.
void VXPerformInWorkoutStoreContext(const std::function<void()>& work);
