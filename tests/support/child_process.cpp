/*
 * Starts programs without a shell and collects what tests need from them. Both runProcess and
 * BackgroundProcess::start go through spawn, which hands back the pipe ends the parent keeps; the
 * caller then writes the input and closes that end, so the program sees the end of its input.
 * runProcess reads output to its end before it reaps the child, while BackgroundProcess keeps the
 * pid and reaps it in stop.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace kv::test {

namespace {

// An extra entry replaces the inherited one of the same name: with "DISPLAY=:5" given, an
// inherited "DISPLAY=:0" is dropped and the new entry appended.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const auto& x : extra)
      replaced = replaced || nameOf(x) == nameOf(entry);
    if (!replaced)
      out.push_back(entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// The pointers refer into the strings themselves, so the vector must outlive the result and stay
// unchanged; the closing null ends the list as exec expects.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings)
    out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A pipe may take only part of the bytes, so the loop goes on from what was written; on an error
// it gives up silently.
void writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    done += static_cast<size_t>(n);
  }
}

// Spawns argv with stdin from a pipe and stdout to a pipe (or /dev/null).
pid_t spawn(const std::vector<std::string>& argv,
            const std::vector<std::string>& env,
            int* stdinWrite,
            int* stdoutRead) {
  int in[2], out[2] = {-1, -1};
  // Close-on-exec keeps the pipe's own descriptors out of the child, where a leftover write end
  // would hold its stdin open forever. The copies made by dup2 do stay open.
  if (::pipe2(in, O_CLOEXEC) != 0)
    return -1;
  if (stdoutRead && ::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  // Daemons' chatter would clutter the test output; failures are reported by the caller.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (stdoutRead)
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto args = argv;
  auto argp = pointers(args);
  auto environment = mergedEnvironment(env);
  auto envp = pointers(environment);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  // While the parent held this write end, reading the output would never reach its end.
  if (stdoutRead)
    ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    if (stdoutRead)
      ::close(out[0]);
    return -1;
  }
  *stdinWrite = in[1];
  if (stdoutRead)
    *stdoutRead = out[0];
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return -1;
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::string& input,
                         const std::vector<std::string>& env) {
  ProcessResult result;
  int inFd = -1, outFd = -1;
  pid_t pid = spawn(argv, env, &inFd, &outFd);
  if (pid < 0)
    return result;
  // Small inputs: the pipe takes them before the program reads.
  writeAll(inFd, input);
  ::close(inFd);
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(outFd, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    result.output.append(buf, static_cast<size_t>(n));
  }
  ::close(outFd);
  result.exitStatus = waitFor(pid);
  return result;
}

bool BackgroundProcess::start(const std::vector<std::string>& argv,
                              const std::vector<std::string>& env,
                              const std::string& input,
                              std::string* firstLine) {
  // A program still running from an earlier start is ended first, so its pid is not lost.
  stop();
  int inFd = -1, outFd = -1;
  pid_ = spawn(argv, env, &inFd, firstLine ? &outFd : nullptr);
  if (pid_ < 0)
    return false;
  writeAll(inFd, input);
  ::close(inFd);
  if (!firstLine)
    return true;
  firstLine->clear();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool complete = false;
  while (!complete && std::chrono::steady_clock::now() < deadline) {
    pollfd p{outFd, POLLIN, 0};
    // Waiting in slices of 100 ms lets the loop check the ten-second deadline even when the
    // program prints nothing.
    if (::poll(&p, 1, 100) <= 0)
      continue;
    // One byte at a time, so reading stops exactly at the newline.
    char c;
    ssize_t n = ::read(outFd, &c, 1);
    if (n <= 0)
      break;
    if (c == '\n')
      complete = true;
    else
      *firstLine += c;
  }
  ::close(outFd);
  // Output that ends, or a deadline that passes, before a newline counts as a failed start, and
  // the program is not left running.
  if (!complete)
    stop();
  return complete;
}

void BackgroundProcess::stop() {
  // Besides making a second call harmless, this keeps -1 from kill, which would signal every
  // process it may.
  if (pid_ <= 0)
    return;
  ::kill(pid_, SIGTERM);
  waitFor(pid_);
  pid_ = -1;
}

bool programExists(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    // For "/usr/bin:/bin" the first colon is at 8, giving "/usr/bin"; the next search starts at 9,
    // finds none and takes the rest, "/bin".
    std::string dir =
        dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0)
      return true;
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return false;
}

}  // namespace kv::test
