#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "src/rules/hints/vx_cling.h"

namespace platform::ui {
class CollectionView;
class ViewController;
}  // namespace platform::ui
class VXDatabaseSession;
class VXSlidingTabViewController;

// The "More details one tap away" cling over the data page's map: its rule (the second opening
// of a tracked session's detail while the detailed map was never looked at, no other overlay
// shows and the page is the tab in front), and while it shows the page's list holds still and
// the tabs do not slide. Its tap gives both back, the sliding only while the map is not full
// screen (closing the map gives it back then).
class VXSessionDetailMapCling : public platform::Object, public VXClingDelegate {
 public:
  static constexpr const char* kRuleGroup = "history_detail";

  VXSessionDetailMapCling(std::weak_ptr<platform::ui::ViewController> page,
                          std::shared_ptr<VXDatabaseSession> session);
  ~VXSessionDetailMapCling() override;
  std::string className() const override { return "VXSessionDetailMapCling"; }

  // The list that holds still while the cling shows.
  std::weak_ptr<platform::ui::CollectionView> list;
  // The tabs the page shows in (in front, held still) and the ones that slide again after.
  std::weak_ptr<VXSlidingTabViewController> tabs, parentTabs;
  std::function<bool()> mapIsFullScreen;

  // Adds the rule that shows the cling to the engine's rules of the detail.
  void addRule();
  // What the rule asks before the cling shows.
  bool mayShow() const;
  void show();
  // The page leaves: the cling, which lies in the window over every screen, goes with it.
  void stop();
  const std::shared_ptr<VXCling>& cling() const { return cling_; }

  void clingDidCompleteWithGestures(VXCling& cling, const VXClingRecognizers& gestures) override;

 private:
  std::weak_ptr<platform::ui::ViewController> page_;
  std::shared_ptr<VXDatabaseSession> session_;
  std::shared_ptr<VXCling> cling_;
};
