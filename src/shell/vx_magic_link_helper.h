#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/object.h"
#include "src/shell/vx_shell_notifications.h"

inline constexpr const char* kMagicLinkComponentSectionMain = "main";
inline constexpr const char* kMagicLinkComponentSectionHistory = "history";
inline constexpr const char* kMagicLinkComponentSectionStatistics = "statistics";
inline constexpr const char* kMagicLinkComponentSectionSettings = "settings";

// What a link of the app's own scheme with a "section." host names: the host's components after
// "section." and the query's name=value pairs.
struct VXMagicLink {
  std::vector<std::string> components;
  std::map<std::string, std::string> parameters;
};

// The link in `url` when its scheme is exactly `scheme` and its host begins with "section.";
// nullopt otherwise. Any text is accepted as input.
std::optional<VXMagicLink> VXParseMagicLink(std::string_view url, std::string_view scheme);

// Opens the section a component names; the root controller answers it.
class VXMagicLinkSectionOpener {
 public:
  virtual ~VXMagicLinkSectionOpener() = default;
  virtual void openAppSectionForMagicLink(unsigned section,
                                          const std::vector<std::string>& rest) = 0;
};

// Keeps the last magic link until the root controller is ready for it, then opens the section its
// first component names. Main thread.
class VXMagicLinkHelper : public platform::Object {
 public:
  static std::shared_ptr<VXMagicLinkHelper> sharedInstance();
  // Replaces the shared instance (tests); nullptr makes a fresh one on the next use.
  static void setSharedInstance(std::shared_ptr<VXMagicLinkHelper> helper);

  // True when the URL was a magic link; its components and parameters are stored.
  bool handleOpenURL(const std::string& url);
  bool hasComponents() const { return components_ && !components_->empty(); }
  std::optional<std::string> nextComponent();
  std::vector<std::string> allComponents();
  bool handleComponents();
  bool openSectionForComponent(const std::string& component);

  static std::vector<std::string> componentArrayFromPath(std::string_view path);
  static std::map<std::string, std::string> parametersDictionaryFromQuery(std::string_view query);

  const std::map<std::string, std::string>& parameters() const { return parameters_; }
  const std::optional<std::vector<std::string>>& componentsArray() const { return components_; }

  // The scheme links must have; the main bundle's identifier unless set.
  std::string scheme() const;
  void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
  void setSectionOpener(std::weak_ptr<VXMagicLinkSectionOpener> opener) {
    opener_ = std::move(opener);
  }

 private:
  std::map<std::string, std::string> parameters_;
  std::optional<std::vector<std::string>> components_;
  std::optional<std::string> scheme_;
  std::weak_ptr<VXMagicLinkSectionOpener> opener_;
};
