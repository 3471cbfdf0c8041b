#include "platform/foundation/browser_opener.h"

#include "platform/foundation/log.h"
#include "platform/foundation/spawn_program.h"

namespace platform {
namespace {

// Starts the program with the one argument, no shell; a program that does not start or ends
// with a failure is reported for `told`, what the user asked to open. `purpose` names it in the
// log.
bool handOver(const std::string& program,
              const std::string& argument,
              const std::string& told,
              const std::string& purpose,
              std::function<void(int)> onExit = {}) {
  const bool started = spawnProgram({program, argument}, [program, told, purpose,
                                                          onExit](int status) {
    if (status != 0) {
      logWarning(program + " could not " + purpose + " (status " + std::to_string(status) + ")");
      reportBrowserCouldNotShowPage(told);
    }
    if (onExit)
      onExit(status);
  });
  if (!started) {
    logWarning("cannot start " + program + " to " + purpose);
    reportBrowserCouldNotShowPage(told);
  }
  return started;
}

class XdgBrowserOpener final : public BrowserOpener {
 public:
  XdgBrowserOpener(std::string program, std::function<void(int)> onExit)
      : program_(std::move(program)), onExit_(std::move(onExit)) {}

  bool openWebPage(const std::string& url) override {
    return isWebPageURL(url) && handOver(program_, url, url, "show a web page", onExit_);
  }

 private:
  const std::string program_;
  const std::function<void(int)> onExit_;
};

class XdgLinkOpener final : public LinkOpener {
 public:
  XdgLinkOpener(std::string mailProgram, std::string openProgram)
      : mailProgram_(std::move(mailProgram)), openProgram_(std::move(openProgram)) {}

  bool openLink(const std::string& url) override {
    const std::string link = desktopLinkFor(url);
    if (link.empty())
      return false;
    const bool mail = link.rfind("mailto:", 0) == 0;
    // What the user clicked is what they are told of.
    return handOver(mail ? mailProgram_ : openProgram_, link, url, "open a link");
  }

 private:
  const std::string mailProgram_;
  const std::string openProgram_;
};

}  // namespace

std::shared_ptr<LinkOpener> makeXdgLinkOpener(std::string mailProgram, std::string openProgram) {
  return std::make_shared<XdgLinkOpener>(std::move(mailProgram), std::move(openProgram));
}

std::shared_ptr<BrowserOpener> makeXdgBrowserOpener(std::string program,
                                                    std::function<void(int)> onExit) {
  return std::make_shared<XdgBrowserOpener>(std::move(program), std::move(onExit));
}

}  // namespace platform
