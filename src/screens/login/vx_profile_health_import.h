#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"

namespace platform {
class HealthStore;
class HealthUnit;
}  // namespace platform
class VXProfileFormModel;

// Health data can be read here (system 8.0.1 or later with a health store).
bool VXProfileHealthImportOffered();

// The profile form's import from the health store: asks for the birthday, the sex and (where
// the form requires them) the weight and the height, and puts each value read into the form's
// model. When none can be read the user learns why.
class VXProfileHealthImport : public platform::Object {
 public:
  explicit VXProfileHealthImport(std::shared_ptr<VXProfileFormModel> model);
  std::shared_ptr<platform::HealthStore> healthStore();
  void setHealthStore(std::shared_ptr<platform::HealthStore> store) {
    healthStore_ = std::move(store);
  }
  // Asks for the values of the model's required keys and imports them once allowed.
  void start();
  unsigned numberOfRequestedValues() const { return requested_; }
  unsigned numberOfDeniedValues() const { return denied_; }
  // Samples beyond what a person can be are taken to the nearest limit.
  static double limitedHeightInCm(double cm);
  static double limitedWeightInKg(double kg);

  // The model took the item's value (the gender's for the gender).
  std::function<void(int item)> valueImported;

 private:
  void importAge();
  void importGender();
  void importSample(const char* type,
                    const platform::HealthUnit& unit,
                    int item,
                    std::function<void(VXProfileFormModel&, double)> apply);
  void increaseNumberOfDeniedValues();

  void imported(int item);

  std::shared_ptr<VXProfileFormModel> model_;
  std::shared_ptr<platform::HealthStore> healthStore_;
  unsigned requested_ = 0;
  unsigned denied_ = 0;
};
