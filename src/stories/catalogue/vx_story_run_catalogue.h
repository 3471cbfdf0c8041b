#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "src/stories/catalogue/vx_story_run.h"

// Error domain of story runs.
inline constexpr const char* kVXStoryRunErrorDomain = "com.kestravon.storyrunning";

using VXStoryRunList = std::vector<std::shared_ptr<VXStoryRun>>;

// The stories of catalogue text, sorted by sortOrder (stable). Text that is not JSON, a top
// level that is not an object, or "storyRuns" that is not an array is an error; stories with a
// key outside [A-Za-z0-9_-]{1,64} or that are not objects are dropped with a log line. Each
// story gets defaultLanguage as its selected language.
platform::Result<VXStoryRunList> readStoryRunCatalogue(std::string_view text,
                                                       std::uint64_t defaultLanguage);
platform::Result<VXStoryRunList> storyRunsFromCatalogue(const platform::Value& catalogue,
                                                        std::uint64_t defaultLanguage);

// German when the language part of the first preferred language is "de", else English.
std::uint64_t storyRunLanguageForPreferredLanguages(const platform::Value& languages);
