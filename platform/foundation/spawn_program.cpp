/*
 * Starts programs without a shell and looks them up on the PATH. Each started program gets a
 * detached thread that waits for it and passes its status to the main queue.
 */
#include "platform/foundation/spawn_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/foundation/dispatch_queue.h"

extern char** environ;

namespace platform {

bool spawnProgram(const std::vector<std::string>& argv, std::function<void(int status)> done) {
  if (argv.empty() || argv[0].empty())
    return false;
  std::vector<char*> args;
  // The pointers borrow the caller's strings, which outlive the spawn call; the list must end in a
  // null.
  for (const auto& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
    return false;
  // Always reaped, so no finished program lingers as a zombie.
  std::thread([pid, done = std::move(done)] {
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (done)
      DispatchQueue::main()->async([done, status] { done(status); });
  }).detach();
  return true;
}

bool programOnPath(const std::string& name) {
  if (name.empty())
    return false;
  // A name with a slash is checked as a path, without a PATH search.
  if (name.find('/') != std::string::npos)
    return ::access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  if (!path)
    return false;
  std::string all(path);
  size_t start = 0;
  // For "/a::/b" start takes 0, 3 and 4: the empty middle entry is skipped, and start = 7 ends the
  // loop.
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos)
      end = all.size();
    std::string dir = all.substr(start, end - start);
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

}  // namespace platform
