/*
 * Turns the story catalogue's JSON into a sorted list of stories. readStoryRunCatalogue parses the
 * text and passes the value to storyRunsFromCatalogue, which checks the outer shape, builds each
 * story with its language items and sorts them. A wrong outer shape fails the whole read, while an
 * unusable entry is dropped and the rest kept. The default language can come from
 * storyRunLanguageForPreferredLanguages, which maps a list of language tags to a story language.
 */
#include "src/stories/catalogue/vx_story_run_catalogue.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/json.h"
#include "platform/foundation/log.h"

namespace {

// A member of another type reads as empty rather than failing the entry; intMember does the same
// with 0.
std::string stringMember(const platform::Value& object, std::string_view name) {
  const auto& v = object[name];
  return v.isString() ? v.asString() : std::string();
}

std::int32_t intMember(const platform::Value& object, std::string_view name) {
  const auto& v = object[name];
  return v.isNumber() ? v.intValue() : 0;
}

platform::Error catalogueError(std::string description) {
  return platform::Error(kVXStoryRunErrorDomain, 2, std::move(description));
}

std::shared_ptr<VXStoryRunLanguageItem> itemFromObject(const platform::Value& object) {
  auto item = std::make_shared<VXStoryRunLanguageItem>();
  item->voiceOverArtist = stringMember(object, "voiceOverArtist");
  auto trailer = stringMember(object, "videoTrailerUrl");
  // An empty trailer id counts as none, so it becomes nullopt instead of an empty string.
  if (!trailer.empty())
    item->videoTrailerUrl = trailer;
  auto language = stringMember(object, "language");
  // Any other value, a missing one included, leaves the item English. Two such items share a
  // language, and setLanguageItems then keeps the later one.
  if (language == "de")
    item->language = VXStoryRunLanguageGerman;
  return item;
}

}  // namespace

std::uint64_t storyRunLanguageForPreferredLanguages(const platform::Value& languages) {
  // Only the first preference counts: a list of "fr" then "de" gives English.
  if (!languages.isArray() || languages.count() == 0 || !languages[size_t{0}].isString())
    return VXStoryRunLanguageEnglish;
  std::string first = languages[size_t{0}].asString();
  // "de", "de-AT", "de_CH": the language part decides.
  auto end = first.find_first_of("-_");
  // Without a separator, end is npos and the whole tag is taken.
  std::string part = first.substr(0, end);
  // The unsigned char parameter matters, since tolower is undefined for negative values other than
  // EOF. "DE-at" ends up as "de".
  std::transform(part.begin(), part.end(), part.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return part == "de" ? VXStoryRunLanguageGerman : VXStoryRunLanguageEnglish;
}

platform::Result<VXStoryRunList> storyRunsFromCatalogue(const platform::Value& catalogue,
                                                        std::uint64_t defaultLanguage) {
  if (!catalogue.isDictionary())
    return catalogueError("The story catalogue is not a JSON object.");
  const auto& runs = catalogue["storyRuns"];
  VXStoryRunList stories;
  // A null list means an empty catalogue and succeeds; any other non-array value is an error.
  if (runs.isNull())
    return stories;
  if (!runs.isArray())
    return catalogueError("The story catalogue's \"storyRuns\" is not an array.");
  stories.reserve(runs.count());
  for (const auto& object : runs.asArray()) {
    if (!object.isDictionary()) {
      platform::logWarning("Story catalogue: an entry that is not an object was dropped");
      continue;
    }
    auto key = stringMember(object, "storyRunKey");
    // Checked before the story is built, because the key goes on to form file names and object
    // keys.
    if (!isValidStoryRunKey(key)) {
      platform::logWarning("Story catalogue: a story with an unusable key was dropped");
      continue;
    }
    auto story = std::make_shared<VXStoryRun>();
    story->storyRunKey = key;
    story->genreKey = stringMember(object, "genreKey");
    story->storyWriter = stringMember(object, "storyWriter");
    story->soundProducer = stringMember(object, "soundProducer");
    story->sortOrder = intMember(object, "sortOrder");
    story->duration = intMember(object, "duration");
    const auto& isNew = object["isNew"];
    // Stories count as new unless the catalogue says otherwise; a value that is present but not
    // numeric, such as a string, counts as not new.
    story->isNew = isNew.isNull() ? true : (isNew.isNumber() && isNew.boolValue());
    std::vector<std::shared_ptr<VXStoryRunLanguageItem>> items;
    items.reserve(2);
    const auto& itemObjects = object["items"];
    if (itemObjects.isArray()) {
      for (const auto& itemObject : itemObjects.asArray()) {
        // Items that are not objects are skipped without a log entry, and a story may end up with
        // no items at all.
        if (itemObject.isDictionary())
          items.push_back(itemFromObject(itemObject));
      }
    }
    story->setLanguageItems(items);
    // Set whether or not the story has that language; if it lacks it, selectedLanguageItem returns
    // nullptr.
    story->selectedLanguage = defaultLanguage;
    stories.push_back(std::move(story));
  }
  // Stability keeps catalogue order among equals, including stories without a sortOrder, which
  // read as 0. Orders 2, 0, 1, 0 come out as the second, fourth, third and first story.
  std::stable_sort(stories.begin(), stories.end(),
                   [](const auto& a, const auto& b) { return a->sortOrder < b->sortOrder; });
  return stories;
}

platform::Result<VXStoryRunList> readStoryRunCatalogue(std::string_view text,
                                                       std::uint64_t defaultLanguage) {
  // Fragments are allowed, so a bare number parses here and is then refused by
  // storyRunsFromCatalogue as not being an object.
  auto parsed = platform::JSONSerialization::JSONObjectWithData(
      text, platform::JSONSerialization::kReadingAllowFragments);
  if (!parsed)
    return catalogueError("The story catalogue is not valid JSON: " +
                          parsed.error().localizedDescription());
  return storyRunsFromCatalogue(*parsed, defaultLanguage);
}
