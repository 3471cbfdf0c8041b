#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/object.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/framework/core/vx_framework_state_storage.h"

// The module container: creates the modules of an ordered class list, wires
// each to the modules loaded before it, registers shared instances, lets the
// delegate configure them, restores their saved state and starts them. Main
// thread only, except sharedFramework().
class VXFramework : public platform::Object {
 public:
  using ModuleClassList = std::vector<const VXModuleClass*>;
  using ModuleList = std::vector<VXFrameworkModulePtr>;
  using ModuleDictionary = std::map<std::string, VXFrameworkModulePtr, std::less<>>;

  // The process's container; the same object also after shutdown().
  static std::shared_ptr<VXFramework> sharedFramework();

  // Containers are made only here, so one is always owned by a shared_ptr and
  // can hand itself to its modules.
  // A container whose states live in Documents/"VXFrameworkStates.plist".
  static std::shared_ptr<VXFramework> create();
  // A container whose states live at storageFilePath (tests, tools).
  static std::shared_ptr<VXFramework> create(std::string storageFilePath);
  ~VXFramework() override;

  void initializeFrameworkWithDelegate(std::shared_ptr<VXFrameworkDelegate> delegate,
                                       const ModuleClassList& moduleClasses);
  // Starts over with the given instances, then creates the classes.
  void initializeFrameworkWithDelegate(std::shared_ptr<VXFrameworkDelegate> delegate,
                                       const ModuleClassList& moduleClasses,
                                       const ModuleList& moduleInstances);

  void saveStatesForAllModules();
  void resetStatesForAllModules();
  void shutdown();

  VXFrameworkModulePtr createModule(const VXModuleClass& moduleClass,
                                    const std::shared_ptr<VXFrameworkDelegate>& delegate);
  void addLoadedModule(const VXFrameworkModulePtr& module);
  void setSingletonObjectToModule(const VXFrameworkModulePtr& module);
  void setAllDependencyModuleProperties(const VXFrameworkModulePtr& module);
  bool isOptionalModule(std::string_view className, const VXFrameworkModule& module) const;
  // Names of the properties the class declares itself that end in "Module".
  static std::vector<std::string> getModulePropertiesArrayForClass(
      const VXModuleClass& moduleClass);

  bool isInitialized() const { return isInitialized_; }
  const ModuleList& loadedModules() const { return loadedModules_; }
  const ModuleDictionary& loadedModulesClassDict() const { return loadedModulesClassDict_; }
  const std::shared_ptr<VXFrameworkDelegate>& delegate() const { return delegate_; }
  VXFrameworkStateStorage& stateStorage() { return *stateStorage_; }

  // The module of that class name, or nullptr.
  VXFrameworkModulePtr moduleWithClassName(std::string_view className) const;

 private:
  VXFramework();
  explicit VXFramework(std::string storageFilePath);

  static bool isInjectable(std::string_view propertyName);
  // Stops the process when the module's class name is not its own class's, as
  // for a subclass that left out VX_MODULE and would pass for its base class.
  static void requireOwnClassName(const VXFrameworkModule& module);

  bool isInitialized_ = false;
  ModuleList loadedModules_;
  ModuleDictionary loadedModulesClassDict_;
  std::shared_ptr<VXFrameworkDelegate> delegate_;
  std::unique_ptr<VXFrameworkStateStorage> stateStorage_;
};

// A class that declares itself with VX_MODULE (not only through its base class).
template <typename T>
concept VXDeclaredModule = requires {
  typename T::VXSelf;
}
&&std::is_same_v<typename T::VXSelf, T>;

// The class list of a start-up: vxModuleClasses<VXGPSModule, VXSessionModule>().
template <typename... Modules>
requires(VXDeclaredModule<Modules>&&...) VXFramework::ModuleClassList vxModuleClasses() {
  return {&Modules::moduleClass()...};
}
