/*
 * Appends parameters to URLs in two ways. The VXURLHelper methods and the free functions built on
 * them go through pairs, which writes keys and values as given. urlStringByAddingQueryParameters
 * goes through stringBySerializingQueryParameters, which percent-escapes both. Either way the
 * separator depends on whether the URL already contains a "?".
 */
#include "src/framework/helpers/url_helper.h"

#include "platform/foundation/text.h"

namespace {

// The lead goes before the first pair only, and an empty dictionary gives an empty string without
// it. With lead "?", the pairs a=1 and b=2 give "?a=1&b=2".
std::string pairs(const platform::Dictionary& parameters, std::string_view lead) {
  std::string out;
  for (const auto& [key, value] : parameters) {
    out += out.empty() ? lead : std::string_view("&");
    out += key;
    out += '=';
    out += value.stringValue();
  }
  return out;
}

}  // namespace

std::string VXURLHelper::stringForURLParameters(const platform::Dictionary& parameters) {
  return pairs(parameters, "?");
}

// Returns just the part to append: for "/p?x=1" and y=2 that is "&y=2", for "/p" it is "?y=2".
std::string VXURLHelper::urlParametersStringForUrlString(std::string_view urlString,
                                                         const platform::Dictionary& parameters) {
  return pairs(parameters, urlString.find('?') != std::string_view::npos ? "&" : "?");
}

std::string VXURLHelper::stringForURLString(std::string_view urlString,
                                            const platform::Dictionary& parameters) {
  return std::string(urlString) + urlParametersStringForUrlString(urlString, parameters);
}

// The parameters are joined first and the result parsed as a whole, so a text that does not parse
// gives nullopt.
std::optional<platform::URL> VXURLHelper::urlForURLString(std::string_view urlString,
                                                          const platform::Dictionary& parameters) {
  return platform::URL::parse(stringForURLString(urlString, parameters));
}

std::string stringByAddingURLParameters(std::string_view urlString,
                                        const platform::Dictionary& parameters) {
  return VXURLHelper::stringForURLString(urlString, parameters);
}

// The suffix is computed from the old text before it is appended.
void addURLParameters(std::string& urlString, const platform::Dictionary& parameters) {
  urlString += VXURLHelper::urlParametersStringForUrlString(urlString, parameters);
}

std::optional<platform::URL> URLByAppendingURLParameters(const platform::URL& url,
                                                         const platform::Dictionary& parameters) {
  return VXURLHelper::urlForURLString(url.absoluteString(), parameters);
}

// A null pointer and an empty dictionary both give an empty string; no leading separator is
// written.
std::string stringBySerializingQueryParameters(const platform::Dictionary* parameters) {
  std::string out;
  if (!parameters)
    return out;
  for (const auto& [key, value] : *parameters) {
    if (!out.empty())
      out += '&';
    // A name is outside input as much as a value: "a&b" must not become two pairs.
    out += stringByURLEncodingString(key);
    out += '=';
    out += stringByURLEncodingString(value.stringValue());
  }
  return out;
}

// Everything outside the unreserved ASCII set is escaped, so "a&b" becomes "a%26b".
std::string stringByURLEncodingString(std::string_view text) {
  return platform::text::percentEncode(text, platform::text::AsciiSet::unreserved());
}

std::string urlStringByAddingQueryParameters(std::string_view urlString,
                                             const platform::Dictionary& parameters) {
  std::string out(urlString);
  // Returning early keeps a bare "?" or "&" from being left at the end.
  if (parameters.empty())
    return out;
  out += urlString.find('?') != std::string_view::npos ? '&' : '?';
  out += stringBySerializingQueryParameters(&parameters);
  return out;
}
