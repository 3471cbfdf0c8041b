#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kv::test {

// Makes a failed main-thread check fail the running test (every test program does this).
void failTestsOnThreadChecks();

// Collects the failed main-thread checks while it lives instead of failing the test, for
// tests of the checks themselves.
class ThreadCheckCapture {
 public:
  ThreadCheckCapture();
  ~ThreadCheckCapture();
  ThreadCheckCapture(const ThreadCheckCapture&) = delete;
  ThreadCheckCapture& operator=(const ThreadCheckCapture&) = delete;
  std::vector<std::string> messages() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kv::test
