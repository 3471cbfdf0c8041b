#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/analytics/analytics_clients.h"

namespace platform::analytics {

// Recording fakes of every client (tests of callers): each call lands in one
// journal as {client, call, fields}, fields holding the arguments as given.
class FakeAnalytics {
 public:
  struct Call {
    std::string client;
    std::string call;
    Value fields;
  };

  FakeAnalytics();
  ~FakeAnalytics();
  FakeAnalytics(const FakeAnalytics&) = delete;
  FakeAnalytics& operator=(const FakeAnalytics&) = delete;
  // Installs the fakes as Services; Services::reset() drops them.
  void install();

  std::vector<Call> calls() const;
  // Calls of one client, as "call" or "call:<name>" when a name was passed.
  std::vector<std::string> summary(const std::string& client) const;
  void clear();

  std::shared_ptr<SessionClient> session;
  std::shared_ptr<WebAnalytics> web;
  std::shared_ptr<UsageEventClient> usage;
  std::shared_ptr<AttributionClient> attribution;
  std::shared_ptr<ConversionPing> conversion;
  // What the attribution fake and the session fake answer to handleOpenURL.
  bool attributionTakesURLs = false;
  bool sessionTakesURLs = false;

  struct Journal;

 private:
  std::shared_ptr<Journal> journal_;
};

}  // namespace platform::analytics
