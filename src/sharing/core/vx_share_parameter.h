#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform::graphics {
class Image;
}
class VXShareControllerBase;
class VXShareParameter;

// The content controller a share names: its name and how it is made from the parameter.
struct VXShareControllerClass {
  std::string name;
  std::function<std::shared_ptr<VXShareControllerBase>(const std::shared_ptr<VXShareParameter>&)>
      create;
};

// A content-specific value of the parameter, declared by the code that owns the content.
template <typename T>
struct VXShareParameterKey {
  const char* name;
};

// What a feature shares: the content controller to use, the images, the choices of the share
// screen and, in one store, the content-specific values of the extensions.
class VXShareParameter : public platform::Object {
 public:
  using Image = std::shared_ptr<platform::graphics::Image>;

  explicit VXShareParameter(VXShareControllerClass controllerClass)
      : controllerClass(std::move(controllerClass)) {}
  static std::shared_ptr<VXShareParameter> initWithControllerClass(VXShareControllerClass c) {
    return std::make_shared<VXShareParameter>(std::move(c));
  }

  VXShareControllerClass controllerClass;
  std::vector<Image> images;
  std::optional<std::string> userMessage;
  bool facebookSharingEnabled = false;
  bool twitterSharingEnabled = false;
  bool twitterImageSharingEnabled = false;
  std::int32_t feeling = 0;

  // nullptr is ignored.
  void addImage(Image image) {
    if (image)
      images.push_back(std::move(image));
  }
  // Every entry equal to the image goes; nullptr is ignored.
  void removeImage(const Image& image);

  // A value never written reads as none, NO or 0.
  template <typename T>
  T get(const VXShareParameterKey<T>& key) const {
    const platform::Value& v = proxy_[key.name];
    if constexpr (std::is_same_v<T, bool>)
      return v.boolValue();
    else if constexpr (std::is_same_v<T, std::uint64_t>)
      return v.isInteger() ? static_cast<std::uint64_t>(v.integerValue()) : 0;
    else if constexpr (std::is_integral_v<T>)
      return v.isInteger() ? static_cast<T>(v.integerValue()) : T{};
    else if constexpr (std::is_same_v<T, std::optional<std::string>>)
      return v.isString() ? T(v.asString()) : std::nullopt;
    else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>)
      return v.isInteger() ? T(v.integerValue()) : std::nullopt;
    else
      return v.template asObjectOf<typename T::element_type>();
  }
  template <typename T>
  void set(const VXShareParameterKey<T>& key, T value) {
    if constexpr (std::is_same_v<T, std::optional<std::string>> ||
                  std::is_same_v<T, std::optional<std::int64_t>>)
      proxy_.set(key.name, value ? platform::Value(*value) : platform::Value());
    else if constexpr (std::is_same_v<T, std::uint64_t>)
      proxy_.set(key.name, platform::Value(static_cast<unsigned long long>(value)));
    else if constexpr (std::is_arithmetic_v<T>)
      proxy_.set(key.name, platform::Value(value));
    else
      proxy_.set(key.name, value ? platform::Value(value) : platform::Value());
  }

 private:
  platform::Value proxy_ = platform::Value::dictionary({});
};
