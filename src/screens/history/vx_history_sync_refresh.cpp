/*
 * Ties one pull-to-refresh header to the shared sync module: a pull starts a sync, and the
 * module's callbacks stop the spinner, renew the last-update text and reload the list. The header
 * exists only between showPullToRefresh and removePullToRefresh, and scroll events or callbacks
 * outside that span pass it by. A delete flag set from outside holds back reloads until the sync
 * finishes, fails or is cancelled.
 */
#include "src/screens/history/vx_history_sync_refresh.h"

#include "src/framework/formatters/vx_other_formatters.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_pull_to_refresh_view.h"

VXHistorySyncRefresh::VXHistorySyncRefresh(
    std::function<void()> reload,
    std::function<std::string(const platform::Date&)> dayText)
    : reload_(std::move(reload)), dayText_(std::move(dayText)) {}

VXHistorySyncRefresh::~VXHistorySyncRefresh() {
  // This is the view's own reset(), called through the pointer; header_.reset() would only drop
  // this reference.
  if (header_)
    header_->reset();
}

void VXHistorySyncRefresh::showPullToRefresh(const std::shared_ptr<platform::ui::TableView>& list,
                                             bool startIfSyncing) {
  // With a header in place the whole call is a no-op, startIfSyncing included.
  if (header_)
    return;
  header_ = VXHistoryPullToRefreshView::initWithTableView(
      list,
      [] {
        if (auto sync = VXSessionSyncModule::sharedModule())
          sync->startSync();
      },
      [] {});
  // header_ stays null here, so a later call tries again.
  if (!header_)
    return;
  header_->setTitleText(historyLocalized("Pull to update"));
  header_->setUpdateText(lastUpdateText());
  header_->setLoadingText(historyFormat("%@...", {historyLocalized("Loading")}));
  header_->setReleaseText(historyLocalized("Release to update"));
  if (startIfSyncing)
    if (auto sync = VXSessionSyncModule::sharedModule(); sync && sync->isSyncing())
      header_->startRefreshing();
}

void VXHistorySyncRefresh::removePullToRefresh() {
  if (!header_)
    return;
  // The spinner ends while the header is still in the list; the pointer goes last, which lets
  // showPullToRefresh build a new one.
  header_->endRefreshing();
  header_->removeFromSuperview();
  header_.reset();
}

void VXHistorySyncRefresh::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  if (header_)
    header_->scrollViewDidScroll(scrollView);
}

void VXHistorySyncRefresh::scrollViewDidEndDragging(platform::ui::ScrollView& scrollView,
                                                    bool decelerate) {
  if (header_)
    header_->scrollViewDidEndDragging(scrollView, decelerate);
}

std::string VXHistorySyncRefresh::lastUpdateText() const {
  auto sync = VXSessionSyncModule::sharedModule();
  // No module and no recorded date both end as "Never".
  auto date = sync ? sync->lastLocalSyncDate() : std::nullopt;
  return historyFormat("%@: %@", {historyLocalized("Last Update"),
                                  date ? dayText_(*date) : historyLocalized("Never")});
}

void VXHistorySyncRefresh::endRefreshing() {
  if (header_)
    header_->endRefreshing();
}

void VXHistorySyncRefresh::syncModuleDidFinishPageSync(VXSessionSyncModule&) {
  // The flag is only read here, since more pages of the same sync may follow.
  if (!deleteSync_)
    reload_();
}

void VXHistorySyncRefresh::syncModuleDidFinishSync(VXSessionSyncModule&) {
  // The flag covers one sync: clearing it lets the next one reload again.
  if (deleteSync_)
    deleteSync_ = false;
  else
    reload_();
  if (header_) {
    header_->endRefreshing();
    header_->setUpdateText(lastUpdateText());
  }
}

void VXHistorySyncRefresh::syncModuleDidFailWithError(VXSessionSyncModule&,
                                                      const platform::Error&) {
  // The update text stays as it was, as no sync completed.
  endRefreshing();
  deleteSync_ = false;
}

void VXHistorySyncRefresh::syncModuleDidCancelSync(VXSessionSyncModule&) {
  endRefreshing();
  deleteSync_ = false;
}
