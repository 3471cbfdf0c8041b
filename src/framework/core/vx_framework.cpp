/*
 * Creates, wires, starts and stops a set of modules in list order. Start-up builds each class with
 * createModule() and registers it before the next, so during creation a module can be given only
 * those that came earlier. Further passes over the whole list then configure, check, restore state
 * and announce the end of start-up. The list keeps the order for these passes, while the
 * dictionary by class name serves injection and lets repeated classes be skipped. shutdown() runs
 * each module's own shutdown, withdraws the shared instances and empties both containers.
 */
#include "src/framework/core/vx_framework.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <typeinfo>
#include <utility>

VXFramework::VXFramework() : stateStorage_(std::make_unique<VXFrameworkStateStorage>(this)) {}

VXFramework::VXFramework(std::string storageFilePath)
    : stateStorage_(std::make_unique<VXFrameworkStateStorage>(this, std::move(storageFilePath))) {}

std::shared_ptr<VXFramework> VXFramework::create() {
  return std::shared_ptr<VXFramework>(new VXFramework());
}

std::shared_ptr<VXFramework> VXFramework::create(std::string storageFilePath) {
  return std::shared_ptr<VXFramework>(new VXFramework(std::move(storageFilePath)));
}

VXFramework::~VXFramework() {
  // After an explicit shutdown() both containers are empty, so the modules are not shut down
  // twice.
  if (!loadedModules_.empty() || !loadedModulesClassDict_.empty())
    shutdown();
}

std::shared_ptr<VXFramework> VXFramework::sharedFramework() {
  // Kept for the life of the process: modules may still reach it while
  // static objects are torn down at exit.
  static std::once_flag once;
  static std::shared_ptr<VXFramework>* shared = nullptr;
  std::call_once(once, [] { shared = new std::shared_ptr<VXFramework>(create()); });
  return *shared;
}

void VXFramework::initializeFrameworkWithDelegate(std::shared_ptr<VXFrameworkDelegate> delegate,
                                                  const ModuleClassList& moduleClasses) {
  loadedModules_.reserve(loadedModules_.size() + moduleClasses.size());
  for (const VXModuleClass* moduleClass : moduleClasses) {
    // Skips null entries and classes already loaded, whether listed twice or supplied as an
    // instance.
    if (!moduleClass || loadedModulesClassDict_.count(moduleClass->name))
      continue;
    // Registered at once, so the next class in the list can have this module injected.
    addLoadedModule(createModule(*moduleClass, delegate));
  }
  delegate_ = std::move(delegate);

  // Walk a copy: a hook may ask the container to save or add a module.
  const ModuleList modules = loadedModules_;
  if (delegate_) {
    for (const auto& module : modules)
      delegate_->configureModule(module);
  }
  for (const auto& module : modules) {
    // A module that reports a bad configuration stays loaded.
    (void)module->checkForCorrectConfiguration();
  }
  // State is restored after the delegate's configuration and before the start-up hook, so the hook
  // sees the restored values.
  stateStorage_->loadModuleStates();
  for (const auto& module : modules)
    module->frameworkDidFinishStartup();
  isInitialized_ = true;
}

void VXFramework::initializeFrameworkWithDelegate(std::shared_ptr<VXFrameworkDelegate> delegate,
                                                  const ModuleClassList& moduleClasses,
                                                  const ModuleList& moduleInstances) {
  loadedModules_ = ModuleList();
  loadedModules_.reserve(moduleClasses.size() + moduleInstances.size());
  loadedModulesClassDict_ = ModuleDictionary();
  // Instances go in before the classes: if one has the class name of a listed class, that class is
  // skipped and the instance serves in its place.
  for (const auto& instance : moduleInstances)
    addLoadedModule(instance);
  initializeFrameworkWithDelegate(std::move(delegate), moduleClasses);
}

void VXFramework::saveStatesForAllModules() {
  stateStorage_->saveModuleStates();
}

void VXFramework::resetStatesForAllModules() {
  stateStorage_->resetModuleStates();
}

void VXFramework::shutdown() {
  // A copy, so a shutdown hook that changes the loaded list cannot invalidate this loop.
  const ModuleList modules = loadedModules_;
  for (const auto& module : modules) {
    module->shutdownModule();
    // False means the module did not take the shared instance this way, so the other setter is
    // used, as in setSingletonObjectToModule().
    if (!module->setSharedInstance(nullptr))
      module->setSharedModule(nullptr);
  }
  // Cleared only after the loop, so modules can still look each other up while they shut down.
  loadedModules_.clear();
  loadedModulesClassDict_.clear();
  isInitialized_ = false;
}

VXFrameworkModulePtr VXFramework::createModule(
    const VXModuleClass& moduleClass,
    const std::shared_ptr<VXFrameworkDelegate>& delegate) {
  VXFrameworkModulePtr module = moduleClass.create();
  if (!module)
    return nullptr;
  requireOwnClassName(*module);
  module->setFramework(sharedAs<VXFramework>());
  // Dependencies, the shared instance and the delegate are all in place before the module's own
  // initialization runs below.
  setAllDependencyModuleProperties(module);
  setSingletonObjectToModule(module);
  module->setDelegate(delegate);
  module->initializeAfterDelegateHaveBeenSet();
  return module;
}

void VXFramework::addLoadedModule(const VXFrameworkModulePtr& module) {
  if (!module)
    return;
  requireOwnClassName(*module);
  loadedModules_.push_back(module);
  // A later module with the same class name takes over the lookup, while the earlier one stays in
  // the list.
  loadedModulesClassDict_[module->className()] = module;
  setSingletonObjectToModule(module);
}

void VXFramework::setSingletonObjectToModule(const VXFrameworkModulePtr& module) {
  if (!module)
    return;
  if (!module->setSharedInstance(module))
    module->setSharedModule(module);
}

void VXFramework::requireOwnClassName(const VXFrameworkModule& module) {
  // Both names leave out namespaces, as the class names injection looks up do.
  const std::string own = platform::demangledTypeName(typeid(module).name());
  const std::string declared = module.className();
  if (declared == own)
    return;
  std::fprintf(stderr,
               "VXFramework: a %s would be registered as %s; declare it with VX_MODULE(%s)\n",
               own.c_str(), declared.c_str(), own.c_str());
  std::abort();
}

bool VXFramework::isInjectable(std::string_view name) {
  // A property named "gpsModule" or "networkEngine" qualifies; one named "delegate" does not.
  return name.ends_with("Module") || name == "networkEngine";
}

void VXFramework::setAllDependencyModuleProperties(const VXFrameworkModulePtr& module) {
  if (!module)
    return;
  const VXModuleClass* moduleClass = module->declaredModuleClass();
  if (!moduleClass)
    return;
  for (const VXModuleProperty& property : moduleClass->properties) {
    if (!isInjectable(property.name) || property.className.empty() || !property.set)
      continue;
    if (auto found = moduleWithClassName(property.className))
      property.set(*module, found);
    else if (isOptionalModule(property.className, *module))
      property.set(*module, nullptr);
  }
}

bool VXFramework::isOptionalModule(std::string_view className,
                                   const VXFrameworkModule& module) const {
  const std::vector<std::string> optional = module.optionalModules();
  return std::find(optional.begin(), optional.end(), className) != optional.end();
}

std::vector<std::string> VXFramework::getModulePropertiesArrayForClass(
    const VXModuleClass& moduleClass) {
  std::vector<std::string> names;
  for (const VXModuleProperty& property : moduleClass.properties) {
    // Narrower than isInjectable(): "networkEngine" is not listed here.
    if (std::string_view(property.name).ends_with("Module"))
      names.push_back(property.name);
  }
  return names;
}

VXFrameworkModulePtr VXFramework::moduleWithClassName(std::string_view className) const {
  // The dictionary's std::less<> comparator allows this search without building a std::string.
  auto it = loadedModulesClassDict_.find(className);
  return it == loadedModulesClassDict_.end() ? nullptr : it->second;
}
