#include "src/stories/download/download_request.h"

#include "src/stories/download/download_transfer.h"

void DownloadRequest::cancelDownload() {
  auto transfer = httpRequest();
  // A transfer that has ended has reported its outcome already.
  if (!transfer || transfer->hasEnded())
    return;
  transfer->clearDelegatesAndCancel();
  if (auto d = delegate())
    d->downloadDidCancel(sharedAs<DownloadRequest>());
}
