// featurePresentation.plist on arbitrary bytes: the parse accepts or refuses it
// without crashing, and every accepted page has an identifier.
#include "platform/foundation/property_list.h"
#include "src/rules/features/vx_feature_presentation_helper.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_rules_feature_plist(const std::uint8_t* data, std::size_t size) {
  const platform::Data bytes(data, data + size);
  auto plist = platform::PropertyListSerialization::propertyListWithData(bytes);
  if (!plist)
    return 0;
  for (const char* version : {"5.2", "6.2"}) {
    auto items = VXFeaturePresentationHelper::featuresFromPlist(*plist, version, "8.4");
    for (const auto& item : items)
      kv::fuzz::check(item != nullptr && !item->featureIdentifier.empty(),
                      "a page without identifier was accepted");
  }
  return 0;
}
