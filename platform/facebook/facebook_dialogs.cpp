// Web dialogs (shown by the app's web view) and the like control's hook.
#include <mutex>

#include "platform/facebook/facebook.h"
#include "platform/foundation/dispatch_queue.h"

namespace platform::facebook {

namespace {

// One state for the whole process, guarded by its mutex. Callbacks are copied or taken out under
// the lock and run after it is released, so they may call back into these classes without
// deadlock.
struct DialogState {
  std::mutex mutex;
  std::function<void(const URL&)> presenter;
  WebDialogs::Handler handler;  // of the dialog on screen
  std::function<bool()> likeHook;
};

// Created on first use and never deleted, so it stays valid while the process shuts down.
DialogState& dialogs() {
  static auto* s = new DialogState();
  return *s;
}

void finishDialog(WebDialogResult result, std::optional<URL> url, std::optional<Error> error) {
  WebDialogs::Handler handler;
  {
    std::lock_guard lock(dialogs().mutex);
    // Taking the handler out means a dialog reports once: a cancel after a redirect finds nothing
    // and does nothing.
    handler = std::exchange(dialogs().handler, nullptr);
  }
  if (handler)
    DispatchQueue::main()->async([handler, result, url, error] { handler(result, url, error); });
}

}  // namespace

void WebDialogs::setPresenter(std::function<void(const URL& page)> presenter) {
  std::lock_guard lock(dialogs().mutex);
  dialogs().presenter = std::move(presenter);
}

void WebDialogs::presentRequestsDialogModally(const std::string& message,
                                              const std::string& title,
                                              const Value& parameters,
                                              Handler handler) {
  std::vector<URLQueryItem> items{{"app_id", Settings::defaultAppID()},
                                  {"redirect_uri", "fbconnect://success"},
                                  {"display", "touch"},
                                  {"message", message},
                                  {"title", title}};
  // The caller's parameters follow the fixed ones; one with the same name is added as a further
  // item and does not replace it here.
  for (const auto& [name, value] : parameters.asDictionary())
    items.push_back({name, value.stringValue()});
  URL page = Settings::dialogBaseURL()
                 .appendingPathComponent("dialog")
                 .appendingPathComponent("apprequests")
                 .appendingQueryItems(items);
  std::function<void(const URL&)> presenter;
  {
    std::lock_guard lock(dialogs().mutex);
    presenter = dialogs().presenter;
    // The handler is moved only when a presenter exists, so the failure branch below still has it
    // to call.
    if (presenter)
      dialogs().handler = std::move(handler);
  }
  if (!presenter) {
    DispatchQueue::main()->async([handler] {
      if (handler)
        handler(WebDialogResult::DialogNotCompleted, std::nullopt,
                Error(kErrorDomain, kErrorInvalidOperation, "No web view can show the dialog."));
    });
    return;
  }
  // The handler is already stored at this point, so a redirect that follows at once finds it.
  DispatchQueue::main()->async([presenter, page] { presenter(page); });
}

bool WebDialogs::answerDialogRedirect(const URL& url) {
  if (url.scheme() != "fbconnect" || url.host() != "success")
    return false;
  // Without a query the user closed the dialog.
  bool closed = !url.query() || url.query()->empty();
  finishDialog(WebDialogResult::DialogCompleted, closed ? std::nullopt : std::optional<URL>(url),
               std::nullopt);
  return true;
}

void WebDialogs::cancelDialog() {
  // Neither a URL nor an error is passed, which tells a dismissal from the failure for a missing
  // presenter.
  finishDialog(WebDialogResult::DialogNotCompleted, std::nullopt, std::nullopt);
}

bool LikeControl::dialogIsAvailable() {
  std::function<bool()> hook;
  {
    std::lock_guard lock(dialogs().mutex);
    hook = dialogs().likeHook;
  }
  // Without a hook the dialog counts as unavailable.
  return hook && hook();
}

void LikeControl::setDialogAvailableHook(std::function<bool()> hook) {
  std::lock_guard lock(dialogs().mutex);
  dialogs().likeHook = std::move(hook);
}

namespace {

std::mutex& likeWrapperMutex() {
  static auto* m = new std::mutex();
  return *m;
}
LikeActionController::Wrapper& likeWrapper() {
  static auto* w = new LikeActionController::Wrapper();
  return *w;
}

}  // namespace

bool LikeActionController::isDisabledByKit() {
  // In compatibility mode the answer is already true and the app's hook is not run.
  return Settings::isPlatformCompatibilityEnabled() || !LikeControl::dialogIsAvailable();
}

bool LikeActionController::isDisabled() {
  Wrapper wrapper;
  {
    std::lock_guard lock(likeWrapperMutex());
    wrapper = likeWrapper();
  }
  // The wrapper is handed the kit's own query; handing it isDisabled would make it call itself
  // without end. It runs on a copy, outside the lock.
  return wrapper ? wrapper(&LikeActionController::isDisabledByKit) : isDisabledByKit();
}

void LikeActionController::setDisabledQueryWrapper(Wrapper wrapper) {
  std::lock_guard lock(likeWrapperMutex());
  likeWrapper() = std::move(wrapper);
}

}  // namespace platform::facebook
