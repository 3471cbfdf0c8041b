#pragma once

#include <functional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/location/heading.h"
#include "platform/location/location.h"

namespace platform {

// Where the location manager's fixes come from. A source delivers on the main
// run loop, and only between start() and stop().
class LocationSource : public Object {
 public:
  struct Sink {
    std::function<void(const Location&)> didUpdate;
    std::function<void(const Error&)> didFail;  // may be empty
    std::function<void()> didFinish;            // a finite source ran out; may be empty
  };

  // What the source is, for logs ("GPX demo.gpx", "gpsd localhost:2947").
  virtual std::string name() const = 0;
  // Begins delivering to sink; an error when the source cannot run here.
  virtual Status start(Sink sink) = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
};

// Compass readings for the location manager; delivers on the main run loop.
class HeadingSource : public Object {
 public:
  using Sink = std::function<void(const Heading&)>;
  virtual Status start(Sink sink) = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
};

}  // namespace platform
