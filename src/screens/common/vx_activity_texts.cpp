#include "src/screens/common/vx_activity_texts.h"

#include "src/framework/localization/vx_localization.h"

std::string activityLocalized(const std::string& key, const std::string& comment) {
  auto localization = VXLocalization::sharedLocalization();
  return localization ? localization->localizedStringWithKey(key, comment) : key;
}

std::string activityLocalizedFormat(const std::string& key,
                                    long long number,
                                    const std::string& comment) {
  std::string format = activityLocalized(key, comment);
  std::string out;
  out.reserve(format.size() + 8);
  bool filled = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (!filled && format[i] == '%' && i + 1 < format.size() &&
        (format[i + 1] == 'd' || format[i + 1] == 'i')) {
      out += std::to_string(number);
      filled = true;
      ++i;
      continue;
    }
    out += format[i];
  }
  return out;
}
