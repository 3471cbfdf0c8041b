#include "platform/foundation/browser_opener.h"

#include "platform/foundation/log.h"
#include "platform/foundation/spawn_program.h"

namespace platform {
namespace {

class XdgBrowserOpener final : public BrowserOpener {
 public:
  XdgBrowserOpener(std::string program, std::function<void(int)> onExit)
      : program_(std::move(program)), onExit_(std::move(onExit)) {}

  bool openWebPage(const std::string& url) override {
    if (!isWebPageURL(url))
      return false;
    auto onExit = onExit_;
    std::string program = program_;
    bool started = spawnProgram({program_, url}, [onExit, program, url](int status) {
      if (status != 0) {
        logWarning(program + " could not show a web page (status " + std::to_string(status) + ")");
        reportBrowserCouldNotShowPage(url);
      }
      if (onExit)
        onExit(status);
    });
    if (!started) {
      logWarning("cannot start " + program_ + " to show a web page");
      reportBrowserCouldNotShowPage(url);
    }
    return started;
  }

 private:
  const std::string program_;
  const std::function<void(int)> onExit_;
};

}  // namespace

std::shared_ptr<BrowserOpener> makeXdgBrowserOpener(std::string program,
                                                    std::function<void(int)> onExit) {
  return std::make_shared<XdgBrowserOpener>(std::move(program), std::move(onExit));
}

}  // namespace platform
