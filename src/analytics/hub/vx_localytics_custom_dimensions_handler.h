#pragma once

#include <memory>

#include "platform/foundation/object.h"
#include "src/analytics/buckets/vx_localytics_bucket.h"

// Fills the nine session-analytics custom dimensions (0 to 8) with English texts
// about the current user and device. With defaults it writes the texts of a
// fresh installation without reading any state.
class VXLocalyticsCustomDimensionsHandler : public platform::Object {
 public:
  void updateCustomDimensionsUsingDefaultValues(bool useDefaults);
  void setCustomDimensionLoginMethodUsingDefault(bool useDefault);
  void setCustomDimensionAppTypeUsingDefault(bool useDefault);
  void setCustomDimensionHeartrateDeviceUsingDefault(bool useDefault);
  void setCustomDimensionPartnerAppsUsingDefault(bool useDefault);
  void setCustomDimensionSocialAccountsUsingDefault(bool useDefault);
  void setCustomDimensionAccountTypeUsingDefault(bool useDefault);
  void setCustomDimensionDemographicsUsingDefault(bool useDefault);

  const VXLocalyticsBucketHelper& bucketHelper() const { return bucketHelper_; }

 private:
  VXLocalyticsBucketHelper bucketHelper_;
};
