#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/date.h"
#include "platform/ui/lists/table_view.h"
#include "src/session/sync/vx_session_sync_module.h"

class VXHistoryPullToRefreshView;

// The history's side of the session sync: the pull-to-refresh header that starts a sync and says
// when the last one ended, and the list reloaded as the sync brings pages. A sync started by a
// deletion reloads nothing: the table has already animated the row away.
class VXHistorySyncRefresh : public VXSessionSyncModuleDelegate {
 public:
  // reload reads the list again; dayText names a moment as the rows do.
  VXHistorySyncRefresh(std::function<void()> reload,
                       std::function<std::string(const platform::Date&)> dayText);
  ~VXHistorySyncRefresh() override;
  VXHistorySyncRefresh(const VXHistorySyncRefresh&) = delete;
  VXHistorySyncRefresh& operator=(const VXHistorySyncRefresh&) = delete;

  // Puts the header on the list once; it spins at once for a sync already running if asked.
  void showPullToRefresh(const std::shared_ptr<platform::ui::TableView>& list, bool startIfSyncing);
  void removePullToRefresh();
  const std::shared_ptr<VXHistoryPullToRefreshView>& pullToRefresh() const { return header_; }
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView);
  void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool decelerate);

  // A deleted row was animated away and its sync is to follow; false again when no sync started.
  void setDeleteSessionSync(bool deleting) { deleteSync_ = deleting; }
  bool isDeleteSessionSync() const { return deleteSync_; }
  // "Last Update: …" with the day of the last sync, or "Never".
  std::string lastUpdateText() const;

  void syncModuleDidFailWithError(VXSessionSyncModule&, const platform::Error&) override;
  void syncModuleDidCancelSync(VXSessionSyncModule&) override;
  void syncModuleDidFinishPageSync(VXSessionSyncModule&) override;
  void syncModuleDidFinishSync(VXSessionSyncModule&) override;

 private:
  void endRefreshing();

  std::function<void()> reload_;
  std::function<std::string(const platform::Date&)> dayText_;
  std::shared_ptr<VXHistoryPullToRefreshView> header_;
  bool deleteSync_ = false;
};
