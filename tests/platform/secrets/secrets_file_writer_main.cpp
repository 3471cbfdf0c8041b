// kv_secrets_file_writer FILE PREFIX COUNT: another process using the secrets file, as a second
// run of the app would: stores COUNT entries (service "svc", accounts PREFIX-0 ...) one call
// each; exits 0, or prints the first error and exits 1.
//
// kv_secrets_file_writer FILE --full-disk: with this process's files limited to 16 bytes, as on
// a full disk, tries a 4 KB secret and removing "kept", then reads "kept"; prints one line each
// ("set: <error code>", "remove: <error code>", "kept: <text>"), 0 standing for success.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/secrets/secret_store.h"

namespace {

long long codeOf(const platform::Status& status) {
  return status ? 0 : static_cast<long long>(status.error().code);
}

int fullDisk(const std::string& path) {
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {};
  limit.rlim_cur = 16;
  limit.rlim_max = RLIM_INFINITY;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
    return 2;
  auto store = platform::secrets::FileSecretStore::open(path);
  std::printf("set: %lld\n", codeOf(store->setSecretString("svc", "new", std::string(4096, 'n'))));
  std::printf("remove: %lld\n", codeOf(store->removeSecret("svc", "kept")));
  auto kept = store->secretString("svc", "kept");
  std::printf("kept: %s\n", kept && *kept ? (*kept)->c_str() : "(none)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[2]) == "--full-disk")
    return fullDisk(argv[1]);
  if (argc != 4) {
    std::fprintf(stderr, "usage: kv_secrets_file_writer FILE PREFIX COUNT | FILE --full-disk\n");
    return 2;
  }
  auto store = platform::secrets::FileSecretStore::open(argv[1]);
  const std::string prefix = argv[2];
  const int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    const std::string account = prefix + "-" + std::to_string(i);
    if (auto set = store->setSecretString("svc", account, "secret of " + account); !set) {
      std::printf("%s\n", set.error().localizedDescription().c_str());
      return 1;
    }
  }
  return 0;
}
