/*
 * Stands in for the root controller and turns the calls that change something into short texts in
 * one list, so a test can check both what was asked and in which order. Only the drawer's state is
 * kept besides.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/screens/common/vx_activity_services.h"

namespace kv::test {

// The root controller as the Activity screens see it, recorded.
struct RecordingActivityShell : VXActivityShell {
  std::vector<std::string> calls;
  bool open = false;
  void setDrawerSlidingEnabled(bool enabled) override {
    calls.push_back(std::string("sliding ") + (enabled ? "on" : "off"));
  }
  // Reports the last setDrawerOpen() or a value the test set directly; asking is not recorded.
  bool isDrawerOpen() const override { return open; }
  void setDrawerOpen(bool o, bool) override {
    open = o;
    calls.push_back(std::string("drawer ") + (o ? "open" : "closed"));
  }
  void openAppSection(int section, bool, const std::shared_ptr<platform::Object>&) override {
    calls.push_back("section " + std::to_string(section));
  }
  void showModalViewController(const std::shared_ptr<platform::ui::ViewController>&,
                               bool,
                               std::function<void()>) override {
    calls.push_back("modal");
  }
  void closeModalViewController(const std::shared_ptr<platform::ui::ViewController>&,
                                bool,
                                std::function<void()> completion) override {
    calls.push_back("close modal");
    // Run at once, before this call returns, as no closing animation is played.
    if (completion)
      completion();
  }
};

}  // namespace kv::test
