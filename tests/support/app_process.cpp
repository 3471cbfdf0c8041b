/*
 * Starts a program with both output streams on pipes and gives its text to the caller, line by
 * line with a deadline or by draining what is there. buffer_ holds the output readLine has not
 * returned yet, while output_ keeps all that was read. Either wait or drain reaps the child, sets
 * pid_ to -1 and stores the status for later calls.
 */
#include "tests/support/app_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace kv::test {

std::string AppProcess::executable() {
  const char* dir = std::getenv("KV_BINARY_DIR");
  return (std::filesystem::path(dir ? dir : "build") / "app" / "kestravon").string();
}

AppProcess::AppProcess(std::vector<std::string> args, std::vector<std::string> env) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0)
    return;
  std::vector<std::string> argv{executable()};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    // putenv keeps the pointer, not a copy; env stays alive until execv replaces this process.
    for (auto& entry : env)
      putenv(entry.data());
    std::vector<char*> raw;
    for (auto& a : argv)
      raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers that fork
    // copied from the test.
    _exit(127);
  }
  // While the parent held a write end, read would not report the end of the stream after the
  // child's exit.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

AppProcess::~AppProcess() {
  if (pid_ > 0) {
    kill();
    wait();
  }
  if (out_ >= 0)
    close(out_);
  if (err_ >= 0)
    close(err_);
}

bool AppProcess::readLine(std::string& line, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return true;
    }
    if (out_ < 0)
      return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
      return false;
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) {
      close(out_);
      out_ = -1;
      // An unfinished last line is still returned once; the call after it gives false.
      if (!buffer_.empty()) {
        line = std::exchange(buffer_, {});
        return true;
      }
      return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    output_.append(chunk, static_cast<size_t>(n));
  }
}

int AppProcess::wait() {
  std::string line;
  while (readLine(line)) {
  }
  if (err_ >= 0) {
    char chunk[4096];
    ssize_t n;
    while ((n = read(err_, chunk, sizeof chunk)) > 0)
      errors_.append(chunk, static_cast<size_t>(n));
    close(err_);
    err_ = -1;
  }
  if (pid_ <= 0)
    return exitStatus_;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exitStatus_;
}

bool AppProcess::drain() {
  char chunk[4096];
  for (int* fd : {&out_, &err_}) {
    while (*fd >= 0) {
      pollfd p{*fd, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0)
        break;
      const ssize_t n = read(*fd, chunk, sizeof chunk);
      if (n <= 0) {
        close(*fd);
        *fd = -1;
        break;
      }
      if (fd == &out_) {
        buffer_.append(chunk, static_cast<size_t>(n));
        output_.append(chunk, static_cast<size_t>(n));
      } else {
        errors_.append(chunk, static_cast<size_t>(n));
      }
    }
  }
  if (pid_ <= 0)
    return false;
  int status = 0;
  // With WNOHANG, 0 means still running; only the child's own pid means it was reaped here.
  if (waitpid(pid_, &status, WNOHANG) != pid_)
    return true;
  pid_ = -1;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
}

void AppProcess::kill() {
  signal(SIGKILL);
}

void AppProcess::signal(int sig) {
  // After reaping, pid_ is -1, and ::kill(-1, sig) would signal every process the user may signal.
  if (pid_ > 0)
    ::kill(pid_, sig);
}

}  // namespace kv::test
