/*
 * Ties the history list to the session sync: a pull on the list starts a sync, and the sync's
 * callbacks reload the list and end the refresh. While isDeleteSessionSync_ is set, the page and
 * finish callbacks leave the list as it is. Finish, failure and cancel each clear the flag, so it
 * holds for one sync at most.
 */
#include "src/screens/history/vx_history_view_controller.h"

// The history and the session sync: pull to refresh, and the list reloaded as the sync goes.

#include "src/framework/formatters/vx_other_formatters.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_pull_to_refresh_view.h"

void VXHistoryViewController::createPullToRefresh(bool startIfSyncing) {
  if (pullToRefresh_)
    return;
  std::weak_ptr<VXHistoryViewController> weak = sharedAs<VXHistoryViewController>();
  pullToRefresh_ = VXHistoryPullToRefreshView::initWithTableView(
      historyList_,
      [] {
        if (auto sync = VXSessionSyncModule::sharedModule())
          sync->startSync();
      },
      [] {});
  if (!pullToRefresh_)
    return;
  pullToRefresh_->setTitleText(historyLocalized("Pull to update"));
  pullToRefresh_->setUpdateText(
      historyFormat("%@: %@", {historyLocalized("Last Update"), lastSyncText()}));
  pullToRefresh_->setLoadingText(historyFormat("%@...", {historyLocalized("Loading")}));
  pullToRefresh_->setReleaseText(historyLocalized("Release to update"));
  // The view starts out refreshing only if the caller asks for it and a sync is already running.
  if (startIfSyncing)
    if (auto sync = VXSessionSyncModule::sharedModule(); sync && sync->isSyncing())
      pullToRefresh_->startRefreshing();
}

// "Never" covers both a missing sync module and a module without a local sync date.
std::string VXHistoryViewController::lastSyncText() const {
  auto sync = VXSessionSyncModule::sharedModule();
  auto date = sync ? sync->lastLocalSyncDate() : std::nullopt;
  if (!date)
    return historyLocalized("Never");
  return rows_.relativeDateText(*date);
}

void VXHistoryViewController::syncModuleDidFinishPageSync(VXSessionSyncModule&) {
  if (!isDeleteSessionSync_)
    reloadSessionsAnimated(false);
}

void VXHistoryViewController::syncModuleDidFinishSync(VXSessionSyncModule&) {
  if (isDeleteSessionSync_)
    isDeleteSessionSync_ = false;
  else
    reloadSessionsAnimated(false);
  if (pullToRefresh_) {
    pullToRefresh_->endRefreshing();
    // The text is built again because the sync date may have moved; failure and cancel keep the
    // old text.
    pullToRefresh_->setUpdateText(
        historyFormat("%@: %@", {historyLocalized("Last Update"), lastSyncText()}));
  }
}

// No reload here: pages finished before the failure were already shown by the page callback,
// unless the flag held them back.
void VXHistoryViewController::syncModuleDidFailWithError(VXSessionSyncModule&,
                                                         const platform::Error&) {
  if (pullToRefresh_)
    pullToRefresh_->endRefreshing();
  isDeleteSessionSync_ = false;
}

void VXHistoryViewController::syncModuleDidCancelSync(VXSessionSyncModule&) {
  if (pullToRefresh_)
    pullToRefresh_->endRefreshing();
  isDeleteSessionSync_ = false;
}
