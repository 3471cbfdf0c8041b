#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/object.h"

namespace platform {
class DispatchQueue;
}
class VXSplitCalculatorModel;
struct VXGraphSplitWorker;

// The graph page's splits, computed on a serial queue of their own for a chosen base and size:
// the session is read in a context of that queue's thread, each base's reference splits are
// computed once and other sizes are summed from them. Only the latest request's result counts.
class VXGraphSplitSource : public platform::Object {
 public:
  struct Result {
    std::shared_ptr<VXSplitCalculatorModel> model;
    float slowestPace = 0;
    // Fewer than three splits mark no fastest and slowest.
    bool hideIcons = true;
  };

  VXGraphSplitSource();
  ~VXGraphSplitSource() override;

  // Before the first request.
  void setSession(const std::string& objectId, bool metric);
  bool metric() const;
  bool isCalculating() const { return pending_ > 0; }

  // Queues a computation over a session of the given length (milliseconds or metres, by base);
  // without computeSplits (the traces are not read yet) the result has no splits. done runs on
  // the main queue, told whether no later request was made since.
  void request(unsigned base,
               unsigned size,
               bool computeSplits,
               float length,
               std::function<void(const Result& result, bool latest)> done);

 private:
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::shared_ptr<VXGraphSplitWorker> worker_;
  std::uint64_t latest_ = 0;
  int pending_ = 0;
};
