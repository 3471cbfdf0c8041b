#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "src/network/client/vx_server_operation.h"
#include "src/network/objects/social_media.h"
#include "src/sharing/core/vx_share_parameter.h"

class VXNetworkEngine;

// Whoever shows the content (the share screen).
class VXShareControllerDelegate {
 public:
  virtual ~VXShareControllerDelegate() = default;
  virtual void shareControllerFetchedPredefinedText(const std::optional<std::string>& text) = 0;
  // Optional: a controller that loads its image later has it now.
  virtual bool respondsToFetchedPlaceholderImage() const { return false; }
  virtual void shareControllerFetchedPlaceholderImage(const VXShareParameter::Image&) {}
};

// One kind of shared content: what the share screen shows and may edit, the placeholder image
// and the server requests for the preview text and the post content.
class VXShareControllerBase : public platform::Object {
 public:
  using SuccessBlock =
      std::function<void(const std::shared_ptr<VXNSocialMediaPostContentSuccessResponse>&)>;
  using ErrorBlock = VXServerOperation::ErrorBlock;

  explicit VXShareControllerBase(std::shared_ptr<VXShareParameter> parameter)
      : shareParameter_(std::move(parameter)) {}
  ~VXShareControllerBase() override = default;

  // A base controller: the class a parameter names when it has no content of its own.
  static VXShareControllerClass controllerClass();

  std::shared_ptr<VXShareControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXShareControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const std::shared_ptr<VXShareParameter>& shareParameter() const { return shareParameter_; }
  VXServerOperationPtr serverOperation() const { return serverOperation_.lock(); }

  virtual std::optional<std::string> contentTypeIdentifier() const { return std::nullopt; }
  virtual std::string contentTypeName() const { return "Other"; }
  virtual std::int64_t sportType() const { return -1; }
  virtual std::int32_t selectedFeeling() const { return 0; }
  virtual std::optional<std::string> predefinedUserMessage() const { return std::nullopt; }
  virtual std::optional<std::string> placeholderUserMessage() const { return std::nullopt; }
  virtual VXShareParameter::Image placeholderImage() const { return nullptr; }
  virtual bool imageEditable() const { return false; }
  virtual bool predefinedTextVisible() const { return false; }
  virtual bool generalShareMessagePrefix() const { return false; }
  virtual bool feelingVisible() const { return false; }
  virtual bool userMessageVisible() const { return false; }
  virtual bool userMessageEditable() const { return false; }
  virtual bool onboardingBubbleAllowed() const { return true; }

  // The base asks nothing and calls neither callback. Callbacks run on the main queue.
  virtual void requestPredefinedContentWithSuccessBlock(SuccessBlock success, ErrorBlock error);
  virtual void requestPostContentWithSuccessBlock(SuccessBlock success, ErrorBlock error);
  // Cancels the running request.
  virtual void cancelSharing();

 protected:
  // The share handler's server client.
  static std::shared_ptr<VXNetworkEngine> networkEngine();
  // Sends a post-content request through it and keeps the operation; nothing without one.
  using PostContentRequest = VXServerOperationPtr (
      VXNetworkEngine::*)(const VXNSocialMediaRequestParameter&, SuccessBlock, ErrorBlock);
  void sendRequest(PostContentRequest request,
                   const VXNSocialMediaRequestParameter& parameter,
                   SuccessBlock success,
                   ErrorBlock error);
  void setServerOperation(const VXServerOperationPtr& operation) { serverOperation_ = operation; }

  std::shared_ptr<VXShareParameter> shareParameter_;

 private:
  std::weak_ptr<VXShareControllerDelegate> delegate_;
  std::weak_ptr<VXServerOperation> serverOperation_;
};

// The class entry of a controller type made with (parameter).
template <typename Controller>
VXShareControllerClass vxShareControllerClass(std::string name) {
  return VXShareControllerClass{
      std::move(name), [](const std::shared_ptr<VXShareParameter>& parameter) {
        return std::static_pointer_cast<VXShareControllerBase>(Controller::create(parameter));
      }};
}
