/*
 * Cancels a download, marking it ended before stopping the transfer so that late callbacks are
 * ignored.
 */
#include "src/stories/download/download_request.h"

#include "platform/cloudstorage/s3_object_request.h"

void DownloadRequest::cancelDownload() {
  if (ended_)
    return;
  ended_ = true;
  if (auto transfer = httpRequest())
    transfer->clearDelegatesAndCancel();
  if (auto d = delegate())
    d->downloadDidCancel(sharedAs<DownloadRequest>());
}
