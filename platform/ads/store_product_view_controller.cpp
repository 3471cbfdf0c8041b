/*
 * Shows a placeholder product page for an item number taken from the load parameters. Loading
 * stores the number at once and posts the result to the main run loop, while viewDidLoad builds
 * the label and the button from what is stored by then. The Done button passes through done() to
 * the delegate, since nothing here dismisses the page.
 */
#include "platform/ads/store_product_view_controller.h"

#include "platform/analytics/event_log.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"

namespace platform::ads {

void StoreProductViewController::loadProductWithParameters(
    const Value& parameters,
    std::function<void(bool, std::optional<Error>)> completion) {
  const Value& item = parameters[kStoreProductParameterITunesItemIdentifier];
  // A value that is neither string nor number becomes 0, which fails the check below like any
  // other id that is not positive.
  std::int64_t id = item.isString() || item.isNumber() ? item.integerValue() : 0;
  bool found = id > 0;
  if (found) itemIdentifier_ = std::to_string(id);
  // Tokens of the parameters are not logged; the item is public.
  analytics::EventLog::shared()->append("store", "loadProduct", Value::dictionary({{"item", itemIdentifier_}}));
  std::weak_ptr<StoreProductViewController> weak = sharedAs<StoreProductViewController>();
  RunLoop::main().post([weak, found, completion = std::move(completion)] {
    // If the controller is released before this turn, completion is not called at all.
    if (!weak.lock() || !completion) return;
    if (found) {
      completion(true, std::nullopt);
    } else {
      completion(false, Error(kErrorDomain, kErrorUnknownItem, "Cannot connect to the store."));
    }
  });
}

void StoreProductViewController::done() {
  if (auto delegate = delegate_.lock()) delegate->productViewControllerDidFinish(*this);
}

void StoreProductViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  auto root = view();
  root->setBackgroundColor(ui::Color::white(1.0));
  auto label = std::make_shared<ui::Label>();
  label->setFrame(ui::Rect(0, 200, 320, 40));
  label->setTextAlignment(ui::TextAlignment::Center);
  // The text is set once, so the item must be loaded before the view is: 42 then gives "App Store
  // item 42", otherwise the label stays "App Store".
  label->setText(itemIdentifier_.empty() ? std::string("App Store") : "App Store item " + itemIdentifier_);
  root->addSubview(label);
  auto doneButton = ui::Button::buttonWithType(ui::ButtonType::System);
  doneButton->setFrame(ui::Rect(250, 20, 60, 44));
  doneButton->setTitle(std::string("Done"), 0);
  // The view's button holds this handler, so it refers to the controller weakly to avoid a cycle.
  std::weak_ptr<StoreProductViewController> weak = sharedAs<StoreProductViewController>();
  doneButton->addTarget(
      [weak](ui::Control&, const ui::Event*) {
        if (auto self = weak.lock()) self->done();
      },
      ui::kControlEventTouchUpInside);
  root->addSubview(doneButton);
}

}  // namespace platform::ads
