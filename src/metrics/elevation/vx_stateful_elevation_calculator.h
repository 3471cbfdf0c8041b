#pragma once

#include <cstdint>
#include <string>

// Elevation source codes of samples and of the elevation module.
enum : std::int64_t {
  VXElevationSourceTypeGPS = 0,
  VXElevationSourceTypeTileService = 11,
  VXElevationSourceTypeNone = 100,
};

// Gain and loss of a session from its elevation samples.
class VXElevationCalculatorProtocol {
 public:
  virtual ~VXElevationCalculatorProtocol() = default;
  virtual void addElevation(float elevation, std::int64_t source) = 0;
  virtual float elevationGain() const = 0;
  virtual void setElevationGain(float metres) = 0;
  virtual float elevationLoss() const = 0;
  virtual void setElevationLoss(float metres) = 0;
};

// Counts a climb step by step but a reversal only once it reaches the threshold, so GPS
// and terrain noise do not pile up as gain and loss. A change of source or a jump of more
// than 40 m starts over without counting.
class VXStatefulElevationCalculator : public VXElevationCalculatorProtocol {
 public:
  enum State { Start = 0, Gain = 1, Loss = 2 };

  static std::string nameForState(int state);

  void addElevation(float elevation, std::int64_t source) override;
  float elevationGain() const override { return elevationGain_; }
  void setElevationGain(float metres) override { elevationGain_ = metres; }
  float elevationLoss() const override { return elevationLoss_; }
  void setElevationLoss(float metres) override { elevationLoss_ = metres; }

  int state() const { return state_; }
  void setState(int state) { state_ = state; }
  float lastElevation() const { return lastElevation_; }
  std::int64_t lastElevationSource() const { return lastElevationSource_; }
  float threshold() const { return threshold_; }
  void setThreshold(float metres) { threshold_ = metres; }

  void handleStateStartForElevation(float elevation, float delta);
  void handleStateGainForElevation(float elevation, float delta);
  void handleStateLossForElevation(float elevation, float delta);

 private:
  int state_ = Start;
  float lastElevation_ = -32768.0f;
  std::int64_t lastElevationSource_ = VXElevationSourceTypeNone;
  float elevationGain_ = 0;
  float elevationLoss_ = 0;
  float threshold_ = 0;
};
