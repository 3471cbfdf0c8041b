#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text_view.h"
#include "platform/ui/view_controller.h"

namespace platform::graphics {
class Image;
}
class VXSPost;

// The app's Facebook compose sheet, in the look of the system one: the post's text to edit, its
// links and pictures, Cancel and Post. Post sends through the post's background publishing;
// a failure keeps the sheet open with "Cannot Send Message" (Cancel, Try Again). It reports once:
// 0 cancelled, 1 posted, 2 posted by the post's handler.
class VXSFacebookComposeViewController : public platform::ui::ViewController,
                                         public platform::ui::AlertViewDelegate {
 public:
  explicit VXSFacebookComposeViewController(std::shared_ptr<VXSPost> post);
  std::string className() const override { return "VXSFacebookComposeViewController"; }

  void setInitialText(std::string text);
  void addURLString(std::string url) { urlStrings_.push_back(std::move(url)); }
  void addImage(std::shared_ptr<const platform::graphics::Image> image);
  std::function<void(int result)> completionHandler;

  void post();
  void cancel();
  bool isSending() const { return sending_; }
  const std::shared_ptr<platform::ui::AlertView>& failureAlert() const { return alert_; }
  std::shared_ptr<platform::ui::TextView> textView() const { return textView_; }

  void loadView() override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int buttonIndex) override;

 private:
  void sent(int backgroundResult);
  void close(int result);

  std::shared_ptr<VXSPost> post_;
  std::string text_;
  std::vector<std::string> urlStrings_;
  std::vector<std::shared_ptr<const platform::graphics::Image>> images_;
  std::shared_ptr<platform::ui::TextView> textView_;
  std::shared_ptr<platform::ui::AlertView> alert_;
  bool sending_ = false;
  bool finished_ = false;
};
