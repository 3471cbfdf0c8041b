// scripts/install-deps against stand-ins of the package tools: it waits while another package
// manager holds apt's lock, and fails at once for anything else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

fs::path sourceDir() {
  const char* src = std::getenv("KV_SOURCE_DIR");
  return src ? src : ".";
}

void writeTool(const fs::path& path, const std::string& script) {
  std::ofstream(path) << "#!/bin/sh\n" << script;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
}

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(InstallDepsTest, WaitsForAnotherPackageManagersLockInsteadOfFailing) {
  struct Case {
    const char* what;
    int lockedCalls;      // apt-get calls that find the lock held
    const char* failure;  // what apt says when it fails otherwise ("" none)
    const char* timeout;  // KV_APT_LOCK_TIMEOUT
    int exitStatus;
    int updates, installs;  // calls that got through
  };
  const Case cases[] = {
      {"free", 0, "", "600", 0, 1, 1},
      {"held twice", 2, "", "600", 0, 1, 1},
      {"held past the timeout", 1000, "", "0", 100, 0, 0},
      {"another failure", 0, "E: Unable to locate package nosuch", "600", 100, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kv::test::TempDir dir("kv-install-deps");
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    // Every package is missing; sudo runs the command; sleeping takes no time.
    writeTool(bin / "dpkg-query", "printf 'not-installed'\n");
    writeTool(bin / "sudo", "exec \"$@\"\n");
    writeTool(bin / "sleep", "echo slept >> \"" + (dir.path() / "sleeps").string() + "\"\n");
    writeTool(
        bin / "apt-get",
        "log=\"" + (dir.path() / "apt").string() +
            "\"\n"
            "n=$(cat \"$log.count\" 2>/dev/null || echo 0); echo $((n + 1)) > \"$log.count\"\n"
            "if [ \"$n\" -lt " +
            std::to_string(c.lockedCalls) +
            " ]; then\n"
            "  echo 'E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process "
            "4242 (unattended-upgr)' >&2; exit 100\nfi\n"
            "if [ -n '" +
            std::string(c.failure) + "' ]; then echo '" + c.failure +
            "' >&2; exit 100; fi\n"
            "echo \"$*\" >> \"$log\"\n");
    // The script with a short list of its own.
    const fs::path scripts = dir.path() / "scripts";
    fs::create_directories(scripts);
    fs::copy_file(sourceDir() / "scripts" / "install-deps", scripts / "install-deps");
    std::ofstream(scripts / "packages.txt") << "# test\nlibfoo-dev\nbar-tools  # a comment\n";
    const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    auto run =
        kv::test::runProcess({"bash", (scripts / "install-deps").string()}, "",
                             {"PATH=" + path, std::string("KV_APT_LOCK_TIMEOUT=") + c.timeout});
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    // The calls that got through, as apt-get was given them.
    std::vector<std::string> calls;
    std::istringstream lines(readText(dir.path() / "apt"));
    for (std::string line; std::getline(lines, line);)
      calls.push_back(line);
    int updates = 0, installs = 0;
    for (const auto& call : calls) {
      updates += call.ends_with(" update -qq");
      if (call.find(" install ") != std::string::npos) {
        ++installs;
        EXPECT_TRUE(call.ends_with(" libfoo-dev bar-tools")) << call;
      }
    }
    EXPECT_EQ(updates, c.updates);
    EXPECT_EQ(installs, c.installs);
    const std::string sleeps = readText(dir.path() / "sleeps");
    EXPECT_EQ(!sleeps.empty(), c.lockedCalls > 0 && c.lockedCalls < 1000) << sleeps;
  }
}

}  // namespace
