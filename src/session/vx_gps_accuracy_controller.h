#pragma once

#include <cstdint>

#include "platform/foundation/object.h"

// Sorts the accuracies of the GPS module's fixes into five classes (20, 50, 80, 163 and
// 16000 m) and posts kNotifyGPSAccuracyChanged when the class changes.
class VXGPSAccuracyController : public platform::Object {
 public:
  VXGPSAccuracyController();
  ~VXGPSAccuracyController() override;

  std::uint64_t currentAccuracy() const { return currentAccuracy_; }
  std::uint64_t currentInternalAccuracy() const { return currentInternalAccuracy_; }
  // Metres; an accuracy of 0 or less, or one that is not a number, is no signal (16000).
  void updateAccuracyState(float accuracy);

 private:
  std::uint64_t currentAccuracy_ = 16000;
  std::uint64_t currentInternalAccuracy_ = 16000;
};
