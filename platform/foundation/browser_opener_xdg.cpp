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

class XdgLinkOpener final : public LinkOpener {
 public:
  XdgLinkOpener(std::string mailProgram, std::string openProgram)
      : mailProgram_(std::move(mailProgram)), openProgram_(std::move(openProgram)) {}

  bool openLink(const std::string& url) override {
    const std::string link = desktopLinkFor(url);
    if (link.empty())
      return false;
    const bool mail = link.rfind("mailto:", 0) == 0;
    const std::string program = mail ? mailProgram_ : openProgram_;
    // What the user clicked is what they are told of.
    const bool started = spawnProgram({program, link}, [program, url](int status) {
      if (status != 0) {
        logWarning(program + " took no link (status " + std::to_string(status) + ")");
        reportBrowserCouldNotShowPage(url);
      }
    });
    if (!started) {
      logWarning("cannot start " + program + " to open a link");
      reportBrowserCouldNotShowPage(url);
    }
    return started;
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
