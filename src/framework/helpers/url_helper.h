#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

// Query builders over a dictionary of parameters; values are written as their
// text. Two families that differ in escaping:
//
// VXURLHelper and its string/URL extensions write keys and values as they are,
// never escaped. A caller that passes text from outside (user input, server
// answers) must escape it first with stringByURLEncodingString(), or an "&",
// "=", "#" or blank in it changes the query.
class VXURLHelper {
 public:
  // "?" and the pairs joined by "&"; empty for no parameters.
  static std::string stringForURLParameters(const platform::Dictionary& parameters);
  // The pairs, led by "&" when urlString already has a "?", else by "?".
  static std::string urlParametersStringForUrlString(std::string_view urlString,
                                                     const platform::Dictionary& parameters);
  static std::string stringForURLString(std::string_view urlString,
                                        const platform::Dictionary& parameters);
  // nullopt when the text is no valid URL (an unescaped blank, for one).
  static std::optional<platform::URL> urlForURLString(std::string_view urlString,
                                                      const platform::Dictionary& parameters);
};

// The string, mutable string and URL extensions of VXURLHelper.
std::string stringByAddingURLParameters(std::string_view urlString,
                                        const platform::Dictionary& parameters);
void addURLParameters(std::string& urlString, const platform::Dictionary& parameters);
std::optional<platform::URL> URLByAppendingURLParameters(const platform::URL& url,
                                                         const platform::Dictionary& parameters);

// The query-parameter family escapes keys and values.
//
// "escaped key=escaped value" pairs joined by "&", no leading "?"; empty for none.
std::string stringBySerializingQueryParameters(const platform::Dictionary* parameters);
// Percent-escapes every byte but A-Z a-z 0-9 - . _ ~ (UTF-8, upper-case hex),
// so the result is safe as one query value or path component.
std::string stringByURLEncodingString(std::string_view text);
// urlString with "?" (or "&" when it has one) and the serialised parameters;
// urlString unchanged for none.
std::string urlStringByAddingQueryParameters(std::string_view urlString,
                                             const platform::Dictionary& parameters);
