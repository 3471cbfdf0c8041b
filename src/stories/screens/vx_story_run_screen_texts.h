#pragma once

#include <string>

// Texts the story screens share.
namespace story_screens {

// The localized text of a key written in English; the key itself serves as the comment when
// none is given.
std::string localized(const std::string& key, const std::string& comment = "");
std::string upper(std::string text);
// The format with its first "%@" replaced by value.
std::string replacePlaceholder(std::string format, const std::string& value);
// "Resume this Story Run?" with the position in its message.
std::string resumeQuestionTitle();
std::string resumeQuestionMessage(double seconds);
// A download that failed: its title and, with the story's title, its message.
std::string downloadFailedTitle();
std::string downloadFailedMessage(const std::string& storyTitle);
// A story whose audio turned out damaged: its title and, with the story's title (may be
// empty), what happened and what to do.
std::string damagedAudioTitle();
std::string damagedAudioMessage(const std::string& storyTitle);
// A preview that cannot be played.
std::string previewFailedTitle();
std::string previewFailedMessage(const std::string& storyTitle);

}  // namespace story_screens
