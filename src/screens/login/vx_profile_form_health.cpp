// The profile form's import of age, gender, height and weight from the health store.

#include "src/screens/login/vx_profile_form.h"

#include <algorithm>
#include <set>

#include "platform/foundation/dispatch_queue.h"
#include "platform/healthkit/health_store.h"
#include "platform/ui/controls/alert_view.h"
#include "src/screens/login/vx_profile_form_parts.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/vx_login_data_validator.h"
#include "src/user/vx_user_module_helper.h"

using platform::ui::TableViewRowAnimation;

// --- health import -------------------------------------------------------------------------

double VXLoginRegisterViewController::limitedHeightInCm(double cm) {
  return std::clamp(cm, 120.0, 220.0);
}

double VXLoginRegisterViewController::limitedWeightInKg(double kg) {
  return std::clamp(kg, 15.0, 350.0);
}

std::shared_ptr<platform::HealthStore> VXLoginRegisterViewController::healthStore() {
  if (!healthStore_)
    healthStore_ = std::make_shared<platform::HealthStore>();
  return healthStore_;
}

namespace {
void showProfileHealthAlert(const std::string& title, const std::string& message) {
  platform::ui::AlertView::create(profileText(title), profileText(message), {}, profileText("Okay"))
      ->show();
}
}  // namespace

void VXLoginRegisterViewController::healthKitButtonTapped() {
  if (!platform::HealthStore::isHealthDataAvailable() ||
      !platform::HealthStore::hasSystemHealthApp())
    return;
  std::set<platform::HealthObjectType> types;
  for (const char* id : {platform::kHKCharacteristicTypeIdentifierBiologicalSex,
                         platform::kHKCharacteristicTypeIdentifierDateOfBirth})
    if (auto type = platform::HealthObjectType::characteristicTypeForIdentifier(id))
      types.insert(*type);
  auto wants = [&](const char* key) {
    return std::find(additionalInfo_.begin(), additionalInfo_.end(), key) != additionalInfo_.end();
  };
  if (wants(kVXLoginAdditionalInfoWeight))
    if (auto type = platform::HealthObjectType::quantityTypeForIdentifier(
            platform::kHKQuantityTypeIdentifierBodyMass))
      types.insert(*type);
  if (wants(kVXLoginAdditionalInfoHeight))
    if (auto type = platform::HealthObjectType::quantityTypeForIdentifier(
            platform::kHKQuantityTypeIdentifierHeight))
      types.insert(*type);
  requestedHealthValues_ = static_cast<unsigned>(types.size());
  deniedHealthValues_ = 0;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  healthStore()->requestAuthorizationToShareTypes(
      {}, types, [weak](bool success, const std::optional<platform::Error>&) {
        platform::DispatchQueue::main()->async([weak, success] {
          auto self = weak.lock();
          if (!self)
            return;
          if (!success) {
            showProfileHealthAlert("Permission required",
                                   "To enable updating data from Apple Health in this app, set "
                                   "the according permissions within your Health App first.");
            return;
          }
          self->updateUsersAge();
          self->updateUserGender();
          for (const auto& key : self->additionalInfo_) {
            if (key == kVXLoginAdditionalInfoWeight)
              self->updateUsersWeight();
            else if (key == kVXLoginAdditionalInfoHeight)
              self->updateUsersHeight();
          }
        });
      });
}

void VXLoginRegisterViewController::updateUsersAge() {
  auto birth = healthStore()->dateOfBirthWithError();
  if (!birth) {
    increaseNumberOfDeniedHealthKitValues();
    return;
  }
  transientUser_->setBirthday(VXUserModuleHelper::timeZoneIndependentDateFromDate(*birth));
  if (datePicker)
    datePicker->setDate(
        VXUserModuleHelper::dateFromTimeZoneIndependentDate(*transientUser_->birthday()));
  if (VXLoginDataValidator::isBirthdayValid(transientUser_->birthday()))
    removeError(VXRegisterErrorBirthday);
  else
    addError(VXRegisterErrorBirthday);
  if (indexPathForRegisterItem(VXRegisterItemBirthday))
    reloadPathForRegisterItem(VXRegisterItemBirthday);
}

void VXLoginRegisterViewController::updateUserGender() {
  auto sex = healthStore()->biologicalSexWithError();
  if (!sex || *sex == platform::HealthBiologicalSex::NotSet) {
    increaseNumberOfDeniedHealthKitValues();
    return;
  }
  transientUser_->setGenderIsMale(*sex == platform::HealthBiologicalSex::Male);
  auto table = tableView.lock();
  for (int item : {VXRegisterItemGender, VXRegisterItemName})
    if (auto path = indexPathForRegisterItem(item); table && path) {
      table->reloadRowsAtIndexPaths({*path}, TableViewRowAnimation::None);
      table->reloadData();
    }
}

namespace {
void fetchMostRecentProfileSample(
    platform::HealthStore& store,
    const char* identifier,
    std::function<void(std::optional<platform::HealthQuantity>)> done) {
  auto type = platform::HealthObjectType::quantityTypeForIdentifier(identifier);
  if (!type) {
    done(std::nullopt);
    return;
  }
  platform::HealthStore::SampleQuery query{*type, 1, true, nullptr};
  query.resultsHandler = [done](std::vector<platform::HealthQuantitySample> samples,
                                std::optional<platform::Error>) {
    std::optional<platform::HealthQuantity> quantity;
    if (!samples.empty())
      quantity = samples.front().quantity;
    platform::DispatchQueue::main()->async([done, quantity] { done(quantity); });
  };
  store.executeQuery(std::move(query));
}
}  // namespace

void VXLoginRegisterViewController::updateUsersHeight() {
  updateFromHealthSample(
      platform::kHKQuantityTypeIdentifierHeight,
      platform::HealthUnit::meterUnitWithMetricPrefix(platform::HealthMetricPrefix::Centi),
      VXRegisterItemHeight, [](VXDatabaseUser& user, double cm) {
        user.setHeightInCm(static_cast<float>(limitedHeightInCm(cm)));
      });
}

void VXLoginRegisterViewController::updateUsersWeight() {
  updateFromHealthSample(
      platform::kHKQuantityTypeIdentifierBodyMass,
      platform::HealthUnit::gramUnitWithMetricPrefix(platform::HealthMetricPrefix::Kilo),
      VXRegisterItemWeight, [](VXDatabaseUser& user, double kg) {
        user.setWeightInKg(static_cast<float>(limitedWeightInKg(kg)));
      });
}

void VXLoginRegisterViewController::updateFromHealthSample(
    const char* type,
    const platform::HealthUnit& unit,
    VXRegisterItem item,
    std::function<void(VXDatabaseUser&, double)> apply) {
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  fetchMostRecentProfileSample(*healthStore(), type, [weak, unit, item, apply](auto quantity) {
    auto self = weak.lock();
    if (!self)
      return;
    if (!quantity) {
      self->increaseNumberOfDeniedHealthKitValues();
      return;
    }
    apply(*self->transientUser_, quantity->doubleValueForUnit(unit));
    if (self->indexPathForRegisterItem(item))
      self->reloadPathForRegisterItem(item);
  });
}

void VXLoginRegisterViewController::increaseNumberOfDeniedHealthKitValues() {
  ++deniedHealthValues_;
  if (deniedHealthValues_ == requestedHealthValues_)
    platform::DispatchQueue::main()->async([] {
      showProfileHealthAlert("Data not available",
                             "To enable updating data from Apple Health in this app, set the "
                             "according permissions or set the data within your Health App "
                             "first.");
    });
}
