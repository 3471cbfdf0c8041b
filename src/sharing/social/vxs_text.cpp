/*
 * Looks up localized texts and fills their placeholders, falling back to the key where the social
 * table has no text.
 */
#include "src/sharing/social/vxs_text.h"

#include "src/framework/localization/vx_localization.h"

// Copies the format in one pass and never rescans inserted values, so a value containing "%@"
// stays literal. "%@ beat %@" with {"Ann"} gives "Ann beat ".
std::string vxsFillPlaceholders(const std::string& format, const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
      if (next < values.size())
        out += values[next];
      ++next;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string vxsSocialLocalized(const std::string& key) {
  auto text = VXLocalization::sharedLocalization()->localizedStringWithKey(key, key, "social",
                                                                           "socialResources");
  return text && !text->empty() ? *text : key;
}

std::string vxsLocalized(const std::string& key, const std::string& comment) {
  return VXLocalization::sharedLocalization()->localizedStringWithKey(
      key, comment.empty() ? key : comment);
}
