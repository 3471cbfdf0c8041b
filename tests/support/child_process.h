#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kv::test {

// Runs a program (found on PATH) with argv, no shell, and waits for it; its
// standard error goes to /dev/null.
struct ProcessResult {
  int exitStatus = -1;  // -1 when it could not start or did not exit normally
  std::string output;   // standard output
};
// env: extra "NAME=value" entries over the current environment.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::string& input = {},
                         const std::vector<std::string>& env = {});

// A program left running in the background; stopped (SIGTERM, then waited
// for) with the object.
class BackgroundProcess {
 public:
  BackgroundProcess() = default;
  ~BackgroundProcess() { stop(); }
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Starts argv with `input` on its standard input (then closed) and, when
  // firstLine is given, waits for and returns the first line of its standard
  // output (its stdout goes to /dev/null otherwise). False when it cannot start.
  bool start(const std::vector<std::string>& argv,
             const std::vector<std::string>& env,
             const std::string& input,
             std::string* firstLine = nullptr);
  bool running() const { return pid_ > 0; }
  void stop();

 private:
  pid_t pid_ = -1;
};

// Whether a program is on PATH.
bool programExists(const std::string& name);

}  // namespace kv::test
