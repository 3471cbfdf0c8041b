#pragma once

#include <filesystem>

namespace kv::test {

// Fills `home` as the app leaves it for a logged-in user who has seen the tour and, unless told
// otherwise, the Activity page's first-use prompts (see markActivityPromptsSeen): a stored user
// (Anna, global id 4711) with three 5-km sessions. Leaves the process without an app home.
void seedLoggedInHome(const std::filesystem::path& home, bool activityPromptsSeen = true);

// Records in the current app home's rule store what earlier openings of the Activity page left
// there: the one-time prompts fired and the user did what they teach (swiped to the setup page,
// switched tabs, changed a value). The page then opens still, without a prompt. Resets the
// default rule engine before and after, so the store is the current home's.
void markActivityPromptsSeen();

// The sessions stored in `home` (-1 when the store cannot be read), read as the app reads them.
int storedSessionCount(const std::filesystem::path& home);

}  // namespace kv::test
