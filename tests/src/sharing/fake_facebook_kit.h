/*
 * Replaces the Facebook kit with one the test drives by hand. Calls that open, reopen or extend a
 * session leave a line in calls and park their handler in pending, where it waits until the test
 * calls answer(), which runs the oldest one. Graph requests work differently: they are answered
 * inside the call itself, from graphAnswers. One mutex covers the lists and the session within the
 * methods that use them, and handlers run after it is released, so they may call back into the
 * fake.
 */
#pragma once

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "src/sharing/social/vxs_facebook_kit.h"

namespace kv::test {

// A scripted Facebook kit: the active session is what the test says, every call is recorded,
// and the session changes the kit would report are answered by the test.
class FakeFacebookKit : public VXSFacebookKit {
 public:
  // An error the fake classifies as the category (its kind is in the user info).
  static platform::Error kitError(platform::facebook::ErrorCategory category,
                                  std::string message = {}) {
    // The category travels in the user info, where errorCategory() reads it back, so code 99 plays
    // no part in the fake's own classification. With the default empty message shouldNotifyUser()
    // returns false.
    return platform::Error(platform::facebook::kErrorDomain, 99, "kit error",
                           platform::Value::dictionary({{"category", static_cast<int>(category)},
                                                        {"userMessage", std::move(message)}}));
  }

  struct Graph {
    std::string path;
    platform::Value parameters;
    std::string method;
  };

  // Empty means there is no session at all, which differs from a session whose open flag is false.
  std::optional<ActiveSession> session;
  std::vector<std::string> calls;
  std::vector<SessionChanged> pending;  // change handlers of opens, reopens and requests
  std::vector<Graph> graphRequests;
  // An empty entry scripts one success and an error scripts one failure. With {nullopt, error} the
  // first request succeeds, the second fails and the third succeeds again.
  std::deque<std::optional<platform::Error>> graphAnswers;  // none left: success
  bool likeDialog = false;
  bool compatibility = false;

  std::optional<ActiveSession> activeSession() override {
    std::lock_guard lock(mutex_);
    return session;
  }
  void openNewSession(const std::vector<std::string>& permissions,
                      bool publish,
                      platform::facebook::DefaultAudience audience,
                      SessionChanged changed) override {
    // record() takes the mutex itself and std::mutex is not recursive, so it has to run before the
    // lock below. Permissions {"a", "b"} without publish give "open read a,b"; with publish the
    // audience number follows.
    record(std::string(publish ? "open publish " : "open read ") + join(permissions) +
           (publish ? " audience " + std::to_string(static_cast<int>(audience)) : ""));
    std::lock_guard lock(mutex_);
    // A closed session replaces whatever was there, so that a later answer(true, token) has one to
    // open.
    session = ActiveSession{false, {}, {}};
    pending.push_back(std::move(changed));
  }
  void reopenActiveSession(SessionChanged changed) override {
    record("reopen");
    // The session is left as it is. If there is none, answer() still runs the handler but creates
    // no session.
    std::lock_guard lock(mutex_);
    pending.push_back(std::move(changed));
  }
  void requestNewPermissions(const std::vector<std::string>& permissions,
                             bool publish,
                             platform::facebook::DefaultAudience audience,
                             SessionChanged done) override {
    record(std::string(publish ? "request publish " : "request read ") + join(permissions) +
           (publish ? " audience " + std::to_string(static_cast<int>(audience)) : ""));
    std::lock_guard lock(mutex_);
    pending.push_back(std::move(done));
  }
  bool handleOpenURL(const std::string& url) override {
    record("url " + url);
    return url.rfind("fb", 0) == 0;
  }
  void closeAndClearActiveSession() override {
    record("close");
    std::lock_guard lock(mutex_);
    // Handlers already waiting in pending survive the close and can still be answered.
    session.reset();
  }
  bool areAllPermissionsReadPermissions(const std::vector<std::string>& permissions) override {
    return platform::facebook::areAllPermissionsReadPermissions(permissions);
  }
  platform::facebook::ErrorCategory errorCategory(const platform::Error& error) override {
    // Errors without an integer category, such as those not made by kitError(), fall through to
    // the platform's classification.
    if (error.userInfo["category"].isInteger())
      return static_cast<platform::facebook::ErrorCategory>(
          error.userInfo["category"].integerValue());
    return platform::facebook::ErrorUtility::errorCategoryForError(error);
  }
  bool shouldNotifyUser(const platform::Error& error) override {
    return !userMessage(error).empty();
  }
  std::string userMessage(const platform::Error& error) override {
    return error.userInfo["userMessage"].stringValue();
  }
  void startGraphRequest(const std::string& path,
                         const platform::Value& parameters,
                         const std::string& method,
                         GraphHandler handler) override {
    std::optional<platform::Error> answer;
    {
      // The lock ends before the handler runs, so a handler that starts the next request does not
      // deadlock.
      std::lock_guard lock(mutex_);
      graphRequests.push_back({path, parameters, method});
      if (!graphAnswers.empty()) {
        answer = graphAnswers.front();
        graphAnswers.pop_front();
      }
    }
    handler(answer ? platform::Value() : platform::Value::dictionary({{"id", "1"}}), answer);
  }
  void configure(const std::string& appID, const std::string& suffix) override {
    record("configure " + appID + " " + suffix);
  }
  void setPlatformCompatibilityEnabled(bool enabled) override { compatibility = enabled; }
  void publishInstall(const std::string& appID) override { record("install " + appID); }
  bool likeDialogIsAvailable() override { return likeDialog; }

  // Answers the oldest waiting change handler.
  void answer(bool open, const std::string& token, std::optional<platform::Error> error = {}) {
    // Declared outside the locked block so that it can be called once the mutex is free.
    SessionChanged handler;
    {
      std::lock_guard lock(mutex_);
      // With nothing waiting the answer is dropped, not kept for a later call.
      if (pending.empty())
        return;
      handler = std::move(pending.front());
      pending.erase(pending.begin());
      // A refusal reaches the handler but leaves the session's flag and token unchanged.
      if (session && open) {
        session->open = true;
        session->accessToken = token;
      }
    }
    handler(open, token, error);
  }
  std::vector<std::string> takeCalls() {
    std::lock_guard lock(mutex_);
    // Emptying the list means the next call returns just what was recorded in between.
    return std::exchange(calls, {});
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls.push_back(std::move(call));
  }
  static std::string join(const std::vector<std::string>& items) {
    // The comma depends on the text so far, so a leading empty item adds none: {"", "a"} gives
    // "a".
    std::string out;
    for (const auto& item : items)
      out += (out.empty() ? "" : ",") + item;
    return out;
  }
  std::mutex mutex_;
};

}  // namespace kv::test
