#pragma once

#include <memory>

class VXDatabaseRoute;

// Sharing a route, done by the sharing subsystem. Until it registers a handler, sharing a route
// is not available: the share button reports that and does nothing.
class VXRouteShareHandler {
 public:
  virtual ~VXRouteShareHandler() = default;
  // Presents the share screen for the route unless sharing is disabled or one is shown.
  virtual void showShareViewControllerForRoute(const std::shared_ptr<VXDatabaseRoute>& route) = 0;

  static std::shared_ptr<VXRouteShareHandler> sharedHandler();
  static void setSharedHandler(std::shared_ptr<VXRouteShareHandler> handler);
};
