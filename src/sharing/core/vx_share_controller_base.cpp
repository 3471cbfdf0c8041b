/*
 * Gives content controllers one way to send a post request through the share handler's engine and
 * to cancel it later, on a base whose own requests do nothing.
 */
#include "src/sharing/core/vx_share_controller_base.h"

#include <algorithm>

#include "src/network/client/vx_network_engine.h"
#include "src/sharing/core/vx_share_handler.h"

void VXShareParameter::removeImage(const Image& image) {
  if (!image)
    return;
  // Compares pointers, not pixels: the same image object listed twice goes both times, an equal
  // copy stays.
  images.erase(std::remove(images.begin(), images.end(), image), images.end());
}

VXShareControllerClass VXShareControllerBase::controllerClass() {
  return VXShareControllerClass{"VXShareControllerBase",
                                [](const std::shared_ptr<VXShareParameter>& parameter) {
                                  return std::make_shared<VXShareControllerBase>(parameter);
                                }};
}

void VXShareControllerBase::requestPredefinedContentWithSuccessBlock(SuccessBlock, ErrorBlock) {}

void VXShareControllerBase::requestPostContentWithSuccessBlock(SuccessBlock, ErrorBlock) {}

void VXShareControllerBase::cancelSharing() {
  // The operation is held weakly, so one already released has nothing to cancel.
  if (auto operation = serverOperation_.lock())
    operation->cancel();
  serverOperation_.reset();
}

std::shared_ptr<VXNetworkEngine> VXShareControllerBase::networkEngine() {
  return VXShareHandler::sharedInstance()->networkEngine();
}

void VXShareControllerBase::sendRequest(PostContentRequest request,
                                        const VXNSocialMediaRequestParameter& parameter,
                                        SuccessBlock success,
                                        ErrorBlock error) {
  // Calls the engine method that was passed in. Without an engine neither callback runs.
  if (auto engine = networkEngine())
    setServerOperation(((*engine).*request)(parameter, std::move(success), std::move(error)));
}
