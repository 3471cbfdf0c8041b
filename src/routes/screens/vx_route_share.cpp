/*
 * Keeps the process-wide share handler in a function-local static, null until one is set; setting
 * a null handler makes sharing unavailable again.
 */
#include "src/routes/screens/vx_route_share.h"

#include <utility>

namespace {

std::shared_ptr<VXRouteShareHandler>& routeShareHandlerSlot() {
  static std::shared_ptr<VXRouteShareHandler> handler;
  return handler;
}

}  // namespace

std::shared_ptr<VXRouteShareHandler> VXRouteShareHandler::sharedHandler() {
  return routeShareHandlerSlot();
}

void VXRouteShareHandler::setSharedHandler(std::shared_ptr<VXRouteShareHandler> handler) {
  routeShareHandlerSlot() = std::move(handler);
}
