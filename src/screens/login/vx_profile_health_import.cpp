/*
 * Reads birth date and sex, plus weight and height if the model's additional info lists them, from
 * HealthKit into the profile form's model. start collects the types, asks for read access and,
 * back on the main queue, begins one import per value. An import ends either in imported, which
 * notifies the form, or in increaseNumberOfDeniedValues. The counters requested_ and denied_ tie
 * the imports together: the closing alert appears only when no requested value could be read.
 * VXProfileHealthImportOffered decides separately whether the import can be offered at all.
 */
#include "src/screens/login/vx_profile_health_import.h"

#include <algorithm>
#include <set>

#include "platform/foundation/device.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/healthkit/health_store.h"
#include "platform/ui/controls/alert_view.h"
#include "src/database/objects/vx_database_user.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_profile_form_model.h"
#include "src/user/login/vx_login_controller.h"

namespace {

// The version test compares component by component ("8.0.1" and later).
bool profileSystemVersionAtLeast(const std::string& version, std::vector<int> minimum) {
  // Numbers are compared, not text: "10.2" becomes {10, 2, 0} and passes a minimum of {8, 0, 1},
  // although as text "10" sorts before "8".
  std::vector<int> parts;
  size_t at = 0;
  while (at <= version.size()) {
    size_t dot = version.find('.', at);
    // At the last component dot is npos, so the length is huge and substr takes the rest of the
    // string.
    parts.push_back(std::atoi(version.substr(at, dot - at).c_str()));
    if (dot == std::string::npos)
      break;
    at = dot + 1;
  }
  // Both lists get the same length because a vector that is a prefix of another counts as smaller:
  // unpadded, {8, 0} would fail a minimum of {8, 0, 0}.
  parts.resize(std::max(parts.size(), minimum.size()), 0);
  minimum.resize(parts.size(), 0);
  return parts >= minimum;
}

void showProfileHealthAlert(const std::string& title, const std::string& message) {
  auto text = [](const std::string& key) { return VXLoginTools::localized(key, key); };
  platform::ui::AlertView::create(text(title), text(message), {}, text("Okay"))->show();
}

void fetchMostRecentProfileSample(
    platform::HealthStore& store,
    const char* identifier,
    std::function<void(std::optional<platform::HealthQuantity>)> done) {
  auto type = platform::HealthObjectType::quantityTypeForIdentifier(identifier);
  // An unknown type answers at once, within this call; a query answers later on the main queue.
  if (!type) {
    done(std::nullopt);
    return;
  }
  platform::HealthStore::SampleQuery query{*type, 1, true, nullptr};
  // The error is not read. A failed query and one without samples look alike to the caller: no
  // quantity.
  query.resultsHandler = [done](std::vector<platform::HealthQuantitySample> samples,
                                std::optional<platform::Error>) {
    std::optional<platform::HealthQuantity> quantity;
    if (!samples.empty())
      quantity = samples.front().quantity;
    // The answer moves to the main queue because the callers change the model and the form from
    // it.
    platform::DispatchQueue::main()->async([done, quantity] { done(quantity); });
  };
  store.executeQuery(std::move(query));
}

}  // namespace

bool VXProfileHealthImportOffered() {
  auto device = platform::Device::currentDevice();
  // Without a health app the user keeps data in, there is nothing to import here.
  return device && profileSystemVersionAtLeast(device->systemVersion(), {8, 0, 1}) &&
         platform::HealthStore::isHealthDataAvailable() &&
         platform::HealthStore::hasSystemHealthApp();
}

VXProfileHealthImport::VXProfileHealthImport(std::shared_ptr<VXProfileFormModel> model)
    : model_(std::move(model)) {}

double VXProfileHealthImport::limitedHeightInCm(double cm) {
  // Keeps an imported height within 120 to 220 cm: 95 becomes 120, 231 becomes 220 and 180 stays.
  return std::clamp(cm, 120.0, 220.0);
}

double VXProfileHealthImport::limitedWeightInKg(double kg) {
  // Keeps an imported weight within 15 to 350 kg, so 9 becomes 15.
  return std::clamp(kg, 15.0, 350.0);
}

std::shared_ptr<platform::HealthStore> VXProfileHealthImport::healthStore() {
  // One store is created on first use and serves both the permission request and the later reads.
  if (!healthStore_)
    healthStore_ = std::make_shared<platform::HealthStore>();
  return healthStore_;
}

void VXProfileHealthImport::start() {
  // A copy, which the callbacks below carry along, so the values imported later match the types
  // requested now even if the model changes meanwhile.
  const auto additionalInfo = model_->additionalInfo();
  if (!platform::HealthStore::isHealthDataAvailable() ||
      !platform::HealthStore::hasSystemHealthApp())
    return;
  std::set<platform::HealthObjectType> types;
  for (const char* id : {platform::kHKCharacteristicTypeIdentifierBiologicalSex,
                         platform::kHKCharacteristicTypeIdentifierDateOfBirth})
    if (auto type = platform::HealthObjectType::characteristicTypeForIdentifier(id))
      types.insert(*type);
  auto wants = [&](const char* key) {
    return std::find(additionalInfo.begin(), additionalInfo.end(), key) != additionalInfo.end();
  };
  if (wants(kVXLoginAdditionalInfoWeight))
    if (auto type = platform::HealthObjectType::quantityTypeForIdentifier(
            platform::kHKQuantityTypeIdentifierBodyMass))
      types.insert(*type);
  if (wants(kVXLoginAdditionalInfoHeight))
    if (auto type = platform::HealthObjectType::quantityTypeForIdentifier(
            platform::kHKQuantityTypeIdentifierHeight))
      types.insert(*type);
  // With weight and height both wanted and all types known this is 4, with neither it is 2.
  // Resetting denied_ lets each start count afresh.
  requested_ = static_cast<unsigned>(types.size());
  denied_ = 0;
  std::weak_ptr<VXProfileHealthImport> weak = sharedAs<VXProfileHealthImport>();
  healthStore()->requestAuthorizationToShareTypes(
      {}, types, [weak, additionalInfo](bool success, const std::optional<platform::Error>&) {
        platform::DispatchQueue::main()->async([weak, success, additionalInfo] {
          auto self = weak.lock();
          if (!self)
            return;
          // Success means the request was processed, not that reading was allowed; HealthKit does
          // not reveal refused read access. That is why each import below handles a missing value
          // itself.
          if (!success) {
            showProfileHealthAlert("Permission required",
                                   "To enable updating data from Apple Health in this app, set "
                                   "the according permissions within your Health App first.");
            return;
          }
          self->importAge();
          self->importGender();
          for (const auto& key : additionalInfo) {
            if (key == kVXLoginAdditionalInfoWeight)
              self->importSample(
                  platform::kHKQuantityTypeIdentifierBodyMass,
                  platform::HealthUnit::gramUnitWithMetricPrefix(
                      platform::HealthMetricPrefix::Kilo),
                  VXRegisterItemWeight, [](VXProfileFormModel& model, double kg) {
                    model.transientUser()->setWeightInKg(static_cast<float>(limitedWeightInKg(kg)));
                  });
            else if (key == kVXLoginAdditionalInfoHeight)
              self->importSample(
                  platform::kHKQuantityTypeIdentifierHeight,
                  platform::HealthUnit::meterUnitWithMetricPrefix(
                      platform::HealthMetricPrefix::Centi),
                  VXRegisterItemHeight, [](VXProfileFormModel& model, double cm) {
                    model.transientUser()->setHeightInCm(static_cast<float>(limitedHeightInCm(cm)));
                  });
          }
        });
      });
}

void VXProfileHealthImport::importAge() {
  auto birth = healthStore()->dateOfBirthWithError();
  if (!birth) {
    increaseNumberOfDeniedValues();
    return;
  }
  // Goes through the same model call as the birthday wheel.
  model_->setBirthday(*birth);
  imported(VXRegisterItemBirthday);
}

void VXProfileHealthImport::importGender() {
  auto sex = healthStore()->biologicalSexWithError();
  // A sex that is not set counts as missing, just like a failed read, and leaves the form's gender
  // as it is.
  if (!sex || *sex == platform::HealthBiologicalSex::NotSet) {
    increaseNumberOfDeniedValues();
    return;
  }
  // The model holds a yes or no, so a set value other than Male is stored as not male.
  model_->transientUser()->setGenderIsMale(*sex == platform::HealthBiologicalSex::Male);
  imported(VXRegisterItemGender);
}

void VXProfileHealthImport::importSample(const char* type,
                                         const platform::HealthUnit& unit,
                                         int item,
                                         std::function<void(VXProfileFormModel&, double)> apply) {
  std::weak_ptr<VXProfileHealthImport> weak = sharedAs<VXProfileHealthImport>();
  fetchMostRecentProfileSample(*healthStore(), type, [weak, unit, item, apply](auto quantity) {
    auto self = weak.lock();
    if (!self)
      return;
    if (!quantity) {
      self->increaseNumberOfDeniedValues();
      return;
    }
    // Converts to the unit chosen in start before applying: a height of 1.8 m arrives as 180 in
    // centimetres. apply then limits and stores it, and only afterwards is the form told.
    apply(*self->model_, quantity->doubleValueForUnit(unit));
    self->imported(item);
  });
}

void VXProfileHealthImport::imported(int item) {
  if (valueImported)
    valueImported(item);
}

void VXProfileHealthImport::increaseNumberOfDeniedValues() {
  ++denied_;
  // With 4 values requested, 3 missing ones stay silent and the fourth brings the alert. Testing
  // for equality shows it once per start, and a single imported value keeps the count from getting
  // there.
  if (denied_ == requested_)
    platform::DispatchQueue::main()->async([] {
      showProfileHealthAlert("Data not available",
                             "To enable updating data from Apple Health in this app, set the "
                             "according permissions or set the data within your Health App "
                             "first.");
    });
}
