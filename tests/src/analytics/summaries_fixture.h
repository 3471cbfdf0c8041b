/*
 * Runs the summary handlers against the recording fake. A test posts a screen's appearance and
 * finish by class name, and the session events that result are read back by event name. The
 * fixture owns the hub only between the base class's set-up and tear-down, so the fakes are in
 * place for as long as it is held.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/analytics/hub/vx_localytics_handler.h"
#include "src/analytics/vx_analytics_sources.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "tests/src/analytics/analytics_fixture.h"

namespace kv::test {

// The real summary handlers behind a hub of the test's own.
class SummariesTest : public AnalyticsTest {
 public:
  void appear(const std::string& className) {
    post(kNotifyVXViewControllerDidAppear, withUserObject(className));
  }
  void finish(const std::string& className, platform::Value parameters = {}) {
    auto info = withUserObject(className);
    // Without parameters the key is left out altogether, so a handler finds no entry rather than a
    // null one.
    if (!parameters.isNull())
      info.set(kVXViewControllerAdditionalTrackingParametersKey, std::move(parameters));
    post(kNotifyVXViewControllerFinished, info);
  }

 protected:
  void SetUp() override {
    AnalyticsTest::SetUp();
    VXLocalyticsHandler::registerDefaultEventsHandlerClasses();
    hub = VXLocalyticsHandler::create();
  }
  void TearDown() override {
    hub.reset();
    VXAnalyticsSources::setShared({});
    AnalyticsTest::TearDown();
  }
  // The attributes of each event of that name, in order.
  std::vector<platform::Value> eventsNamed(const std::string& name) const {
    std::vector<platform::Value> list;
    for (const auto& event : events())
      if (event["name"].stringValue() == name)
        list.push_back(event["attributes"]);
    return list;
  }
  platform::Value onlyEvent(const std::string& name) const {
    auto list = eventsNamed(name);
    // EXPECT does not stop the test, so an empty list has to yield a null Value here instead of
    // calling front() on nothing.
    EXPECT_EQ(list.size(), 1u) << name;
    return list.empty() ? platform::Value() : list.front();
  }

  std::shared_ptr<VXLocalyticsHandler> hub;
};

}  // namespace kv::test
