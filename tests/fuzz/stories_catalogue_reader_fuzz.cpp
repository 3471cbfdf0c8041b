// The story catalogue reader on arbitrary text: every story it keeps has a usable key, and
// the list is sorted.
#include <string_view>

#include "src/stories/catalogue/vx_story_run_catalogue.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_stories_catalogue_reader(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto stories = readStoryRunCatalogue(text, VXStoryRunLanguageGerman);
  if (!stories)
    return 0;
  for (size_t i = 0; i < stories->size(); ++i) {
    const auto& story = (*stories)[i];
    kv::fuzz::check(story != nullptr, "null story");
    kv::fuzz::check(isValidStoryRunKey(story->storyRunKey), "story with an unusable key");
    kv::fuzz::check(i == 0 || (*stories)[i - 1]->sortOrder <= story->sortOrder, "not sorted");
    for (const auto& item : story->items()) {
      kv::fuzz::check(item->metadata() == story, "item of another story");
      kv::fuzz::check(item->language <= VXStoryRunLanguageGerman, "unknown language");
    }
  }
  return 0;
}
