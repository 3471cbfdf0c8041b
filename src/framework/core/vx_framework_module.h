#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

class VXFramework;
class VXFrameworkModule;

// Configures each module once every module of a start-up has been created.
class VXFrameworkDelegate {
 public:
  virtual ~VXFrameworkDelegate() = default;
  virtual void configureModule(const std::shared_ptr<VXFrameworkModule>& module) {}
};

// One property a module class declares itself: its name, the class name of
// its declared type (empty for a scalar) and how the container sets it.
struct VXModuleProperty {
  using Setter = std::function<void(VXFrameworkModule&, const std::shared_ptr<VXFrameworkModule>&)>;
  std::string name;
  std::string className;
  Setter set;
};

// What the container knows of a module class: its name, how to make one and
// the properties the class declares itself (in declaration order; inherited
// ones are not listed). VX_MODULE builds it.
struct VXModuleClass {
  std::string name;
  std::function<std::shared_ptr<VXFrameworkModule>()> create;
  std::vector<VXModuleProperty> properties;
};

// A long-lived service created and wired by VXFramework. Optional hooks have
// bodies that do nothing. Declare a module with VX_MODULE at the top of its class:
//
//   class VXSpeedModule : public VXFrameworkModule {
//     VX_MODULE(VXSpeedModule, VX_DEPENDENCY(gpsModule), VX_DEPENDENCY(networkEngine))
//    public:
//     std::shared_ptr<VXGPSModule> gpsModule;
//     std::shared_ptr<VXNetworkEngine> networkEngine;
//   };
//
// The container fills listed properties whose names end in "Module" or are
// "networkEngine" with the already loaded module of exactly the declared class.
// A dependency's class must be complete where VX_MODULE stands (include its header).
class VXFrameworkModule : public platform::Object {
 public:
  ~VXFrameworkModule() override;

  // Classes whose injected properties may stay empty (set to null when missing).
  virtual std::vector<std::string> optionalModules() const { return {}; }
  virtual void initializeAfterDelegateHaveBeenSet() {}
  // The answer is not evaluated by the container.
  virtual bool checkForCorrectConfiguration() { return true; }
  virtual void frameworkDidFinishStartup() {}
  virtual void shutdownModule() {}

  // The container that created the module (not set on pre-made instances).
  std::shared_ptr<VXFramework> framework() const { return framework_.lock(); }
  virtual void setFramework(const std::shared_ptr<VXFramework>& framework) {
    framework_ = framework;
  }
  // Receives the container's delegate right after creation.
  virtual void setDelegate(const std::shared_ptr<VXFrameworkDelegate>& delegate) {}

  // Shared-instance registration. Each returns false when the class does not
  // implement it; the container prefers setSharedInstance.
  virtual bool setSharedInstance(const std::shared_ptr<VXFrameworkModule>& instance) {
    return false;
  }
  virtual bool setSharedModule(const std::shared_ptr<VXFrameworkModule>& instance) { return false; }

  // State restoration: key paths saved and restored by the container, plus
  // the module's own entries.
  virtual std::vector<std::string> propertyNamesForAutoSaving() const;
  virtual void saveState(platform::Dictionary& state) {}
  virtual void loadState(const platform::Dictionary& state) {}
  // A number that changes whenever saveState would add other entries than on the call before;
  // 0 (the default) when the module cannot tell. Lets the container skip rebuilding entries
  // that are costly to build and rarely change.
  virtual std::uint64_t savedStateRevision() const { return 0; }
  // Key-value access for the auto-saved key paths; null means nil.
  virtual platform::Value valueForKeyPath(std::string_view keyPath) const;
  virtual void setValueForKeyPath(std::string_view keyPath, const platform::Value& value);

  // The class descriptor of the object's own class (VX_MODULE provides it);
  // nullptr for classes without one, which then get no injection.
  virtual const VXModuleClass* declaredModuleClass() const { return nullptr; }

 protected:
  VXFrameworkModule() = default;

  // Binds an auto-saved key path to accessors, or to a member of a plain type
  // (bool, integers, float, double, std::string, std::optional of those, Value).
  void registerAutoSavedProperty(std::string keyPath,
                                 std::function<platform::Value()> get,
                                 std::function<void(const platform::Value&)> set);
  template <typename T>
  void registerAutoSavedProperty(std::string keyPath, T& member);

 private:
  struct AutoSaved {
    std::string keyPath;
    std::function<platform::Value()> get;
    std::function<void(const platform::Value&)> set;
  };
  const AutoSaved* findAutoSaved(std::string_view keyPath) const;

  std::weak_ptr<VXFramework> framework_;
  std::vector<AutoSaved> autoSaved_;
};

using VXFrameworkModuleProtocol = VXFrameworkModule;
using VXFrameworkModulePtr = std::shared_ptr<VXFrameworkModule>;

namespace vx_module_detail {

template <typename T>
struct Pointer {
  static constexpr bool isObject = false;
};
template <typename T>
struct Pointer<std::shared_ptr<T>> {
  static constexpr bool isObject = true;
  using Type = T;
};
template <typename T>
struct Pointer<std::weak_ptr<T>> {
  static constexpr bool isObject = true;
  using Type = T;
};

// The declared class's name as modules report it (no namespaces).
template <typename T>
std::string declaredClassName() {
  if constexpr (requires { T::kClassName; })
    return T::kClassName;
  else
    return platform::demangledTypeName(typeid(T).name());
}

template <typename Owner, typename Member>
VXModuleProperty property(const char* name, Member Owner::*member) {
  using P = Pointer<Member>;
  if constexpr (!P::isObject) {
    return {name, {}, {}};
  } else {
    using T = typename P::Type;
    return {name, declaredClassName<T>(),
            [member](VXFrameworkModule& owner, const std::shared_ptr<VXFrameworkModule>& module) {
              std::shared_ptr<T> typed;
              if constexpr (std::is_polymorphic_v<T>)
                typed = std::dynamic_pointer_cast<T>(module);
              static_cast<Owner&>(owner).*member = typed;
            }};
  }
}

template <typename T>
platform::Value toValue(const T& v) {
  if constexpr (requires { v.has_value(); }) {
    return v ? platform::Value(*v) : platform::Value();
  } else {
    return platform::Value(v);
  }
}

template <typename T>
void fromValue(const platform::Value& value, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    out = value.boolValue();
  } else if constexpr (std::is_same_v<T, float>) {
    out = value.floatValue();
  } else if constexpr (std::is_floating_point_v<T>) {
    out = value.doubleValue();
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    out = static_cast<T>(value.unsignedLongLongValue());
  } else if constexpr (std::is_integral_v<T>) {
    out = static_cast<T>(value.integerValue());
  } else if constexpr (std::is_same_v<T, std::string>) {
    out = value.stringValue();
  } else if constexpr (std::is_same_v<T, platform::Value>) {
    out = value;
  } else {
    // std::optional<U>: null clears it.
    if (value.isNull()) {
      out.reset();
    } else {
      typename T::value_type inner{};
      fromValue(value, inner);
      out = std::move(inner);
    }
  }
}

}  // namespace vx_module_detail

template <typename T>
void VXFrameworkModule::registerAutoSavedProperty(std::string keyPath, T& member) {
  registerAutoSavedProperty(
      std::move(keyPath), [&member] { return vx_module_detail::toValue(member); },
      [&member](const platform::Value& v) { vx_module_detail::fromValue(v, member); });
}

// Names a property of the class being declared for the VX_MODULE table.
#define VX_DEPENDENCY(name) ::vx_module_detail::property(#name, &VXSelf::name)

// Declares a module class: its name, its shared instance (sharedModule() and
// setSharedInstance()), its factory and its own dependency properties. Put it
// first in the class body; it leaves the access at private.
#define VX_MODULE(Cls, ...)                                                                  \
 public:                                                                                     \
  using VXSelf = Cls;                                                                        \
  static constexpr const char* kClassName = #Cls;                                            \
  std::string className() const override {                                                   \
    return kClassName;                                                                       \
  }                                                                                          \
  static std::shared_ptr<Cls> sharedModule() {                                               \
    return vxSharedSlot().load();                                                            \
  }                                                                                          \
  bool setSharedInstance(const std::shared_ptr<VXFrameworkModule>& instance) override {      \
    vxSharedSlot().store(std::dynamic_pointer_cast<Cls>(instance));                          \
    return true;                                                                             \
  }                                                                                          \
  static const VXModuleClass& moduleClass() {                                                \
    static const VXModuleClass cls{                                                          \
        #Cls,                                                                                \
        [] { return std::static_pointer_cast<VXFrameworkModule>(std::make_shared<Cls>()); }, \
        {__VA_ARGS__}};                                                                      \
    return cls;                                                                              \
  }                                                                                          \
  const VXModuleClass* declaredModuleClass() const override {                                \
    return &moduleClass();                                                                   \
  }                                                                                          \
                                                                                             \
 private:                                                                                    \
  static std::atomic<std::shared_ptr<Cls>>& vxSharedSlot() {                                 \
    /* Never destroyed: the shared module outlives exit like the other singletons. */        \
    static auto* slot = new std::atomic<std::shared_ptr<Cls>>();                             \
    return *slot;                                                                            \
  }
