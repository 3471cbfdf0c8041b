#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "platform/graphics/color.h"

namespace platform::ui {
class ViewController;
class Window;
}  // namespace platform::ui

// Small stateless services the whole app shares. The only state is the install
// identifier in the user defaults.
class VXHelper {
 public:
  static constexpr const char* kUniqueIdentifierKey = "uniqueIdentifierForThisAppInstall";

  static std::string getDocumentDirectoryPath();
  // Documents/images.
  static std::string getImageDirectory();
  static std::string getImagePathForFileName(std::string_view fileName);
  // A new path in the temporary folder named "<prefix>-<UUID>".
  static std::string pathForTemporaryFileWithPrefix(std::string_view prefix);

  // Whole-text match of the lower-cased text against the sign-up e-mail pattern.
  static bool isEmailValid(const std::optional<std::string>& text);
  // Percent-escaped as one query value or path component.
  static std::string urlencode(std::string_view text);
  // "{platform}" becomes "iphone", "{app_key}" the bundle identifier in website form.
  static std::string processRemoteUrls(std::string_view url);
  // "baseBundleIdentifier" of the Info.plist, else the bundle identifier; "." as "_".
  static std::string bundleIdentifierInWebsiteFormat();
  // "CFBundleShortVersionString" with "." as "_" (5.4.1 gives 5_4_1).
  static std::string appVersionInWebsiteFormat();
  // Sorted by the value at keyPath ("a.b") of each element: numbers by value,
  // texts literally; missing values first.
  static platform::Array sortedArrayWithArray(const platform::Array& array,
                                              std::string_view keyPath,
                                              bool ascending);
  static bool currentLocaleUsesMetric();
  // "1023 B", "1 KB", "1.0 MB", "1.0 GB", "1.00 TB".
  static std::string stringForNumberOfBytes(std::int64_t bytes);
  // The two screen helpers need the ui layer and come with the framework_ui library.
  // The application delegate's window (the key window when it has none). Main thread.
  static std::shared_ptr<platform::ui::Window> appRootWindow();
  // Where a new modal screen goes: from the root controller of appRootWindow, the
  // last controller of its chain of presented controllers; nullptr without a
  // root. Main thread.
  static std::shared_ptr<platform::ui::ViewController> topMostViewController();
  static bool isBackgroundSupported();
  static bool runningOnSlowDevice();
  static bool isRetinaDisplay();
  static bool isReleaseBuild();
  // Whole years between the birth date and today; a birthday today counts.
  static std::int64_t age(platform::Date birthDate);
  // The function at that depth of the current call stack as "[Class method]"
  // ("[function]" outside a class; position 0 is this helper itself), "" beyond
  // the stack, the raw stack line where the executable exports no name for it.
  static std::string classNameInCallStackOnPosition(std::uint32_t position);
  // The install identifier (an upper-case UUID), made and stored on first use.
  static std::string uniqueIdentifier();
  // SHA-1 of the text's UTF-8 bytes as 40 lower-case hex digits.
  static std::string sha1(std::string_view text);
  static bool isSameStringArray(const std::vector<std::string>* a,
                                const std::vector<std::string>* b);
  // The system version times ten, rounded (8.1 gives 81).
  static float iOSVersionAsFloat();

  // Mixes two colours, intensity clamped to 0..1 (0 gives a, 1 gives b), in a's
  // colour space; colours of different spaces are mixed as RGBA.
  static platform::graphics::Color interpolatedColorBetween(const platform::graphics::Color& a,
                                                            const platform::graphics::Color& b,
                                                            double intensity);
  // The colour as 8-bit device RGB with its own alpha kept.
  static platform::graphics::Color colorConvertedToRGBA(const platform::graphics::Color& color);
};
