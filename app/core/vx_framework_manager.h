#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/framework/core/vx_framework.h"
#include "src/framework/core/vx_framework_module.h"
#include "platform/foundation/error.h"
#include "src/framework/settings/vx_settings_key.h"

struct VXDatabaseClass;
class Voice;

// Settings the route screens read; written again at every start.
namespace settings {
VX_SETTING(std::optional<std::string>, facebookAppId);
VX_SETTING(std::optional<std::string>, appStoreURLString);
}  // namespace settings

// One row of a class table: the name the store and the module list use, and the class.
struct VXModuleTableEntry {
  std::string_view name;
  const VXModuleClass* cls = nullptr;
};

// The app's delegate of the module container: which database and module classes exist, in
// which order, and the values only the app knows for each module.
class VXFrameworkManager : public platform::Object, public VXFrameworkDelegate {
 public:
  static std::shared_ptr<VXFrameworkManager> sharedInstance();

  // Builds the Core Data stack over the database classes that are built.
  static platform::Status setupDatabase();
  static const std::vector<std::string_view>& databaseClassTable();
  static const std::vector<VXModuleTableEntry>& moduleClassTable();
  // The built classes of the tables, in order; the others are logged once each and skipped.
  static std::vector<const VXDatabaseClass*> databaseClassesUsed();
  static VXFramework::ModuleClassList moduleClassesUsed();

  // The voice list with every voice's newest pack version at 4.
  static std::vector<std::shared_ptr<Voice>> availableVoices();

  void initializeFramework();
  void setupFramework();
  // Starts the container over the given classes (tests give a part of the table).
  // Instances made by the caller start first.
  void setupFrameworkWithModuleClasses(const VXFramework::ModuleClassList& classes,
                                       const VXFramework::ModuleList& instances = {});
  void configureModule(const std::shared_ptr<VXFrameworkModule>& module) override;

  // The edition the configuration is made for (full when the base bundle identifier
  // ends in "pro").
  void setFullEditionForTesting(std::optional<bool> full) { fullEdition_ = full; }

 private:
  bool fullEdition() const;
  std::optional<bool> fullEdition_;
};
