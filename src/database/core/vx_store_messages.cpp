/*
 * Builds the localized titles and messages shown when data stores could not be opened or were
 * found empty. The titles are plain lookups, while the messages also have the affected file paths
 * put into the looked-up text. Nothing is kept between calls.
 */
#include "src/database/core/vx_store_messages.h"

#include "src/framework/localization/vx_localization.h"

namespace {

// The English text is itself the lookup key, so rewording a message below also changes the key its
// translations are found by.
std::string storeMessageLocalized(const std::string& key) {
  return VXLocalization::sharedLocalization()->localizedStringWithKey(key, key);
}

// The files, one a line, in place of the text's "%@".
std::string storeMessageWithFiles(const std::string& key, const std::vector<std::string>& paths) {
  std::string files;
  // Paths "a" and "b" give "a\nb", with no trailing break; an empty list gives an empty string.
  for (const auto& path : paths)
    files += (files.empty() ? "" : "\n") + path;
  std::string text = storeMessageLocalized(key);
  // Replaced after the lookup, so a translation may put the placeholder elsewhere. Only the first
  // is filled, and a text without one stays unchanged.
  if (auto at = text.find("%@"); at != std::string::npos)
    text.replace(at, 2, files);
  return text;
}

}  // namespace

std::string VXStoresNotOpenedTitle() {
  return storeMessageLocalized("Your data could not be opened");
}

std::string VXStoresNotOpenedMessage(const std::vector<std::string>& paths) {
  return storeMessageWithFiles(
      "The app's data could not be read from:\n%@\nThe file is damaged or unreadable and is "
      "kept as it is, so it can be recovered. Restore it from a backup, or move it away to start "
      "with an empty one, then open the app again. Until then, what it holds is not shown and no "
      "activity can be recorded.",
      paths);
}

std::string VXStoresFoundEmptyTitle() {
  return storeMessageLocalized("Your data may be missing");
}

std::string VXStoresFoundEmptyMessage(const std::vector<std::string>& paths) {
  return storeMessageWithFiles(
      "The app's data was empty at start in:\n%@\nalthough the app had stored data there. The "
      "file may have been copied or restored without its companion ending in \"-wal\". To get "
      "the data back, quit the app and restore both files from a backup.",
      paths);
}
