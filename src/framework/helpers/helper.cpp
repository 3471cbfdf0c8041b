/*
 * Collects the app's small helpers: file paths, URL placeholders, sorting by key path, size texts,
 * ages, stack names, a stored identifier and colour mixing. They are largely independent of each
 * other and lean on the platform classes for the bundle, calendar, defaults and device. The
 * website formats feed processRemoteUrls, and interpolatedColorBetween relies on
 * colorConvertedToRGBA. The one piece of state kept here is the mutex in uniqueIdentifier; the
 * identifier itself lives in the user defaults.
 */
#include "src/framework/helpers/helper.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/device.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/uuid.h"
#include "src/framework/helpers/device_hardware.h"
#include "src/framework/helpers/email_pattern.h"
#include "src/framework/helpers/url_helper.h"

namespace {

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty, or the loop would never end.
std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Turns "com.example.app" into "com_example_app" and "1.2.3" into "1_2_3".
std::string websiteFormat(std::string text) {
  std::replace(text.begin(), text.end(), '.', '_');
  return text;
}

// Walks one key per dot: "user.name" looks up "user" and then "name" in the result. On the last
// key find returns npos, and substr then takes all that is left. The result is a reference, so the
// value passed in has to outlive it.
const platform::Value& valueAtKeyPath(const platform::Value& value, std::string_view keyPath) {
  const platform::Value* current = &value;
  while (true) {
    const size_t dot = keyPath.find('.');
    current = &(*current)[keyPath.substr(0, dot)];
    if (dot == std::string_view::npos)
      return *current;
    keyPath.remove_prefix(dot + 1);
  }
}

// -1, 0 or 1; null sorts first, numbers before texts.
int compareValues(const platform::Value& a, const platform::Value& b) {
  // The kind is compared before the content, so a number and a text are never compared as texts:
  // 10 sorts before "9". Two numbers compare by size, so 9 comes before 10.
  auto rank = [](const platform::Value& v) { return v.isNull() ? 0 : v.isNumber() ? 1 : 2; };
  if (rank(a) != rank(b))
    return rank(a) < rank(b) ? -1 : 1;
  if (a.isNumber()) {
    const double x = a.doubleValue();
    const double y = b.doubleValue();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const int c = a.stringValue().compare(b.stringValue());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

std::string VXHelper::getDocumentDirectoryPath() {
  return platform::documentsDirectory();
}

std::string VXHelper::getImageDirectory() {
  return getDocumentDirectoryPath() + "/images";
}

std::string VXHelper::getImagePathForFileName(std::string_view fileName) {
  return getImageDirectory() + "/" + std::string(fileName);
}

// Only builds a name, made unique by a new UUID; no file is created.
std::string VXHelper::pathForTemporaryFileWithPrefix(std::string_view prefix) {
  std::string folder = platform::temporaryDirectory();
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  return folder + std::string(prefix) + "-" + platform::newUUIDString();
}

bool VXHelper::isEmailValid(const std::optional<std::string>& text) {
  if (!text)
    return false;
  // The pattern lists lower-case letters only, so the text is lower-cased before the match.
  return matchesEmailPattern(platform::text::lowercased(*text));
}

std::string VXHelper::urlencode(std::string_view text) {
  return stringByURLEncodingString(text);
}

// Fills in the placeholders: "{platform}/{app_key}" becomes "iphone/com_example_app" for the
// bundle com.example.app. The bundle is looked up only when the text contains "{app_key}".
std::string VXHelper::processRemoteUrls(std::string_view url) {
  std::string out = replacedAll(std::string(url), "{platform}", "iphone");
  if (out.find("{app_key}") == std::string::npos)
    return out;
  return replacedAll(std::move(out), "{app_key}", bundleIdentifierInWebsiteFormat());
}

std::string VXHelper::bundleIdentifierInWebsiteFormat() {
  auto bundle = platform::Bundle::mainBundle();
  if (!bundle)
    return {};
  const auto& base = bundle->objectForInfoDictionaryKey("baseBundleIdentifier");
  // A "baseBundleIdentifier" string in the info dictionary takes precedence over the bundle's own
  // identifier. Without a main bundle the result is empty.
  return websiteFormat(base.isString() ? base.asString() : bundle->bundleIdentifier());
}

std::string VXHelper::appVersionInWebsiteFormat() {
  auto bundle = platform::Bundle::mainBundle();
  if (!bundle)
    return {};
  return websiteFormat(
      bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue());
}

platform::Array VXHelper::sortedArrayWithArray(const platform::Array& array,
                                               std::string_view keyPath,
                                               bool ascending) {
  platform::Array sorted = array;
  std::stable_sort(
      sorted.begin(), sorted.end(), [&](const platform::Value& a, const platform::Value& b) {
        const int c = compareValues(valueAtKeyPath(a, keyPath), valueAtKeyPath(b, keyPath));
        // Descending order turns the comparison round instead of reversing the sorted array, so
        // equal elements keep their original order in both directions.
        return ascending ? c < 0 : c > 0;
      });
  return sorted;
}

bool VXHelper::currentLocaleUsesMetric() {
  return platform::Locale::current().usesMetricSystem();
}

// Divides by 1024 until the value fits its unit, with more decimals for larger units: 1536 gives
// "2 KB" and 1572864 gives "1.5 MB". After four divisions the rest is in terabytes. Negative
// counts stop at the first test and are shown in bytes.
std::string VXHelper::stringForNumberOfBytes(std::int64_t bytes) {
  double d = static_cast<double>(bytes);
  const char* formats[] = {"%.0f B", "%.0f KB", "%.1f MB", "%.1f GB"};
  char buffer[64];
  for (const char* format : formats) {
    if (d < 1024) {
      std::snprintf(buffer, sizeof buffer, format, d);
      return buffer;
    }
    d /= 1024;
  }
  std::snprintf(buffer, sizeof buffer, "%.2f TB", d);
  return buffer;
}

bool VXHelper::isBackgroundSupported() {
  return true;
}

bool VXHelper::runningOnSlowDevice() {
  return hardwarePlatform() == "iPhone1,2";
}

bool VXHelper::isRetinaDisplay() {
  return platform::Device::currentDevice()->screenScale() == 2.0;
}

bool VXHelper::isReleaseBuild() {
  return true;
}

std::int64_t VXHelper::age(platform::Date birthDate) {
  const auto calendar = platform::Calendar::current();
  const unsigned units =
      platform::kCalendarUnitYear | platform::kCalendarUnitMonth | platform::kCalendarUnitDay;
  const auto today = calendar.components(units, platform::Date::now());
  const auto birth = calendar.components(units, birthDate);
  std::int64_t years = today.year - birth.year;
  // The birthday has not come yet this year. Someone born on 15 June 2000 is 23 on 14 June 2024
  // and 24 a day later.
  if (today.month < birth.month || (today.month == birth.month && today.day < birth.day))
    --years;
  return years;
}

namespace {

// "ns::Class::method(int) const" -> "[Class method]", "function(int)" -> "[function]":
// the class and method as the phone's stack lines show them in brackets. A
// namespace cannot be told from a class here, so it shows in the class's place.
std::string bracketedFunctionName(std::string demangled) {
  // ABI tags ("name[abi:cxx11]") are no part of the name.
  for (size_t tag = demangled.find("[abi:"); tag != std::string::npos;
       tag = demangled.find("[abi:", tag)) {
    const size_t close = demangled.find(']', tag);
    demangled.erase(tag, close == std::string::npos ? std::string::npos : close - tag + 1);
  }
  // Counts open template brackets, so that a "::" or "(" inside template arguments ends neither a
  // scope nor the name.
  int angles = 0;
  size_t end = demangled.size();
  size_t lastScope = std::string::npos, scopeBefore = std::string::npos;
  for (size_t i = 0; i < demangled.size(); ++i) {
    const char c = demangled[i];
    if (c == '<') {
      ++angles;
    } else if (c == '>') {
      --angles;
    } else if (angles == 0 && c == '(' && i > 0) {
      end = i;
      break;
    } else if (angles == 0 && c == ':' && i + 1 < demangled.size() && demangled[i + 1] == ':') {
      scopeBefore = lastScope;
      lastScope = i;
      ++i;
    }
  }
  if (lastScope == std::string::npos)
    return "[" + demangled.substr(0, end) + "]";
  // For "ns::Class::method(int)" the scopes are at 2 and 9 and the "(" at 17: the class starts at
  // 4 and has 5 characters, and the method starts at 11 and has 6.
  const size_t classStart = scopeBefore == std::string::npos ? 0 : scopeBefore + 2;
  return "[" + demangled.substr(classStart, lastScope - classStart) + " " +
         demangled.substr(lastScope + 2, end - lastScope - 2) + "]";
}

}  // namespace

std::string VXHelper::classNameInCallStackOnPosition(std::uint32_t position) {
  void* frames[128];
  int depth = ::backtrace(frames, 128);
  // Position 0 is this function: drop frames of the stack walker itself (a
  // sanitizer's interceptor), which lie outside the module holding this code.
  void** stack = frames;
  Dl_info self{};
  if (::dladdr(reinterpret_cast<void*>(&VXHelper::classNameInCallStackOnPosition), &self)) {
    int first = 0;
    Dl_info frame{};
    // Two addresses belong to the same module when dladdr reports the same load base. If no frame
    // matches, the stack is left as it was.
    while (first < depth && !(::dladdr(frames[first], &frame) && frame.dli_fbase == self.dli_fbase))
      ++first;
    if (first < depth) {
      stack += first;
      depth -= first;
    }
  }
  if (position >= static_cast<std::uint32_t>(depth))
    return {};
  // Linux stack lines carry no class and method, only the symbol, and that only
  // for functions the executable exports (linked with -rdynamic).
  Dl_info info{};
  if (::dladdr(stack[position], &info) && info.dli_sname) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free. It fails for names that are not
    // mangled C++, such as plain C functions, and the raw symbol is used then.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
    return bracketedFunctionName(status == 0 && demangled ? demangled.get() : info.dli_sname);
  }
  // backtrace_symbols returns the pointers and their texts in one allocated block, so a single
  // free releases both; the text is copied into the result before that.
  std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(&stack[position], 1),
                                                       &std::free);
  return symbols ? std::string(symbols.get()[0]) : std::string();
}

std::string VXHelper::uniqueIdentifier() {
  // Two first calls at once must not store two identifiers.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  auto defaults = platform::UserDefaults::standardUserDefaults();
  // An empty stored text counts as missing and is replaced by a new identifier.
  if (auto stored = defaults->stringForKey(kUniqueIdentifierKey); stored && !stored->empty()) {
    return *stored;
  }
  std::string identifier = platform::newUUIDString();
  defaults->setObject(identifier, kUniqueIdentifierKey);
  defaults->synchronize();
  return identifier;
}

std::string VXHelper::sha1(std::string_view text) {
  return platform::sha1Hex(text);
}

// Two null pointers are equal, while null and an empty array are not. Otherwise the same strings
// must come in the same order.
bool VXHelper::isSameStringArray(const std::vector<std::string>* a,
                                 const std::vector<std::string>* b) {
  if (a == b)
    return true;
  if (!a || !b)
    return false;
  return *a == *b;
}

float VXHelper::iOSVersionAsFloat() {
  const auto version = static_cast<float>(
      platform::parseLeadingDouble(platform::Device::currentDevice()->systemVersion()));
  // The result is ten times the version: "7.1" gives 71. Rounding removes the float error of the
  // multiplication, so callers can compare with whole numbers.
  return std::round(version * 10.0f);
}

platform::graphics::Color VXHelper::colorConvertedToRGBA(const platform::graphics::Color& color) {
  // What drawing the opaque colour into a one-pixel 8-bit RGB bitmap reads back.
  auto c = color.withAlphaComponent(1.0).rgbaComponents();
  // Clamps a channel and snaps it to the nearest of 256 levels: 0.5 becomes 128/255, about 0.502.
  // Alpha is not snapped but passed on from the original colour.
  auto byte = [](double v) { return std::round(std::clamp(v, 0.0, 1.0) * 255.0) / 255.0; };
  return platform::graphics::Color::rgba(byte(c.r), byte(c.g), byte(c.b), color.alpha());
}

platform::graphics::Color VXHelper::interpolatedColorBetween(const platform::graphics::Color& a,
                                                             const platform::graphics::Color& b,
                                                             double intensity) {
  using platform::graphics::Color;
  const double t = std::clamp(intensity, 0.0, 1.0);
  Color from = a, to = b;
  // Components can be mixed one by one only when both colours have the same layout. A grey and an
  // RGB colour are therefore both converted first, and from's component count then holds for both.
  if (a.space() != b.space()) {
    from = colorConvertedToRGBA(a);
    to = colorConvertedToRGBA(b);
  }
  auto mix = [&](int i) { return (1.0 - t) * from.component(i) + t * to.component(i); };
  switch (from.numberOfComponents()) {
    case 2:
      return Color::white(mix(0), mix(1));
    case 4:
      return Color::rgba(mix(0), mix(1), mix(2), mix(3));
    default:
      return t < 1.0 ? from : to;  // patterns have no components to mix
  }
}
