#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/ui/view_controller.h"

namespace platform::ads {

class StoreProductViewController;

// Parameter keys of the product sheet.
inline constexpr const char* kStoreProductParameterITunesItemIdentifier = "id";
inline constexpr const char* kStoreProductParameterAffiliateToken = "at";
inline constexpr const char* kStoreProductParameterCampaignToken = "ct";

class StoreProductViewControllerDelegate {
 public:
  virtual ~StoreProductViewControllerDelegate() = default;
  // The user closed the sheet; the presenter dismisses it.
  virtual void productViewControllerDidFinish(StoreProductViewController& controller) {}
};

// The in-app product page of another app. There is no store here: the page is
// a placeholder of our own naming the item, with a "Done" button.
class StoreProductViewController : public ui::ViewController {
 public:
  static constexpr const char* kErrorDomain = "SKErrorDomain";
  static constexpr std::int64_t kErrorUnknownItem = 5;

  void setDelegate(std::weak_ptr<StoreProductViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  // completion runs on a later turn of the main run loop: success when the
  // parameters name an item (a positive number).
  void loadProductWithParameters(const Value& parameters,
                                 std::function<void(bool, std::optional<Error>)> completion);
  // The "Done" button.
  void done();
  const std::string& itemIdentifier() const { return itemIdentifier_; }

  void viewDidLoad() override;

 private:
  std::weak_ptr<StoreProductViewControllerDelegate> delegate_;
  std::string itemIdentifier_;
};

}  // namespace platform::ads
