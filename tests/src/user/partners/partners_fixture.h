/*
 * Shared ground for the partner tests: a delegate that writes down each result an account reports,
 * and a fixture that installs the test's engine as the shared one while a test runs. Tests compare
 * the delegate's list as a whole, so a missing, doubled or misplaced report fails the comparison.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/user/partners/vx_my_fitness_pal_handler.h"
#include "src/user/partners/vx_partner_account.h"
#include "tests/src/user/user_module_fixture.h"

namespace kv::test {

// What an account reported to its delegate: "connected 1", "disconnected 0", …
class RecordingPartnerDelegate : public VXPartnerAccountsDelegate {
 public:
  void partnerAccountConnectedSuccessful(VXPartnerAccount&, bool ok) override {
    calls.push_back(std::string("connected ") + (ok ? "1" : "0"));
  }
  void partnerAccountDisconnectedSuccessful(VXPartnerAccount&, bool ok) override {
    calls.push_back(std::string("disconnected ") + (ok ? "1" : "0"));
  }
  std::vector<std::string> calls;
};

class PartnersTest : public UserModuleTest {
 protected:
  void SetUp() override {
    UserModuleTest::SetUp();
    VXNetworkEngine::setSharedEngine(engine);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, before the base fixture takes its own parts down.
    VXNetworkEngine::setSharedEngine(nullptr);
    UserModuleTest::TearDown();
  }
  std::shared_ptr<RecordingPartnerDelegate> delegate = std::make_shared<RecordingPartnerDelegate>();
};

}  // namespace kv::test
