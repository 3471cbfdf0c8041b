/*
 * Builds the wording of the story screens' alerts from English keys. Fixed texts go straight
 * through localized; those with a title or a position are localized first and filled in afterwards
 * by replacePlaceholder. That order matters: the key has to stay the same for every story, or the
 * lookup would find no translation.
 */
#include "src/stories/screens/vx_story_run_screen_texts.h"

#include <algorithm>
#include <cctype>

#include "src/framework/localization/vx_localization.h"
#include "src/stories/screens/vx_story_run_list_cell.h"

namespace story_screens {

std::string localized(const std::string& key, const std::string& comment) {
  return VXLocalization::sharedLocalization()->localizedStringWithKey(
      key, comment.empty() ? key : comment);
}

std::string upper(std::string text) {
  // Works byte by byte. The unsigned char parameter keeps bytes above 127 from reaching toupper as
  // negative values, which is undefined.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string replacePlaceholder(std::string format, const std::string& value) {
  auto at = format.find("%@");
  // A format without "%@" comes back unchanged, so a translation that drops the placeholder loses
  // only the value. The inserted value is not searched again, so a title containing "%@" stays as
  // it is.
  if (at != std::string::npos)
    format.replace(at, 2, value);
  return format;
}

std::string damagedAudioTitle() {
  return localized("Story Audio Damaged");
}

std::string damagedAudioMessage(const std::string& storyTitle) {
  // An empty title gets a sentence of its own instead of a pair of empty quotes.
  if (storyTitle.empty())
    return localized(
        "The story's audio file is damaged. Download it again from the story list to hear the "
        "rest.");
  return replacePlaceholder(
      localized("The audio of \u201c%@\u201d is damaged, so the story stopped. Download it again "
                "from the story list to hear the rest."),
      storyTitle);
}

std::string resumeQuestionTitle() {
  return localized("Resume this Story Run?");
}

std::string downloadFailedTitle() {
  return localized("Download Failed");
}

std::string downloadFailedMessage(const std::string& storyTitle) {
  return replacePlaceholder(
      localized("\"%@\" could not be downloaded. Please check your internet connection and try "
                "again."),
      storyTitle);
}

std::string previewFailedTitle() {
  return localized("Preview not available");
}

std::string previewFailedMessage(const std::string& storyTitle) {
  return replacePlaceholder(
      localized("The preview of \"%@\" cannot be played. Please check your internet connection "
                "and try again."),
      storyTitle);
}

std::string resumeQuestionMessage(double seconds) {
  return replacePlaceholder(
      localized("Do you want to resume the Story Run at %@ or start from beginning?",
                "Do you want to resume the Story Run at %@ [time where you resume eg 24:10] or "
                "start from beginning?"),
      storyRunPositionText(seconds));
}

}  // namespace story_screens
