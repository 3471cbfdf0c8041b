#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kv::test {

// The built kestravon, run by a test with its own arguments; standard output is read line by
// line, standard error kept whole. The child is killed (SIGKILL) if still running at the end.
class AppProcess {
 public:
  // env: "NAME=value" entries added to the test's environment for the child.
  explicit AppProcess(std::vector<std::string> args, std::vector<std::string> env = {});
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  static std::string executable();

  // The next line of standard output; false at its end or after the timeout.
  bool readLine(std::string& line, std::chrono::seconds timeout = std::chrono::seconds(120));
  // Waits for the exit; the exit status, or -1 when killed by a signal.
  int wait();
  void kill();
  // Sends the signal (SIGTERM, SIGINT) to the running child.
  void signal(int sig);
  // Reads what the child wrote so far without waiting, so its pipes never fill up while a
  // test drives it for long; true while the child runs.
  bool drain();
  pid_t pid() const { return pid_; }
  // Everything read from standard output so far, and the standard error after wait().
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

 private:
  pid_t pid_ = -1;
  int exitStatus_ = -1;  // once reaped
  int out_ = -1;
  int err_ = -1;
  std::string buffer_;
  std::string output_;
  std::string errors_;
};

}  // namespace kv::test
