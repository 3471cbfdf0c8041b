#include "platform/messageui/hand_off.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/foundation/dispatch_queue.h"

extern char** environ;

namespace platform::messageui {

void runHandOff(std::vector<std::string> argv, std::function<void(int status)> done) {
  std::thread([argv = std::move(argv), done = std::move(done)] {
    std::vector<char*> args;
    for (const auto& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int status = -1;
    if (!argv.empty() && ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0) {
      int raw = 0;
      while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
      }
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    DispatchQueue::main()->async([done, status] { done(status); });
  }).detach();
}

bool programOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty() || name.find('/') != std::string::npos)
    return !name.empty() && name.find('/') != std::string::npos && ::access(name.c_str(), X_OK) == 0;
  std::string all(path);
  size_t start = 0;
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

}  // namespace platform::messageui
