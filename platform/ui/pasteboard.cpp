/*
 * Keeps the last text set in the process and passes it to a connected clipboard, whose getter,
 * once set, answers reads.
 */
#include "platform/ui/pasteboard.h"

namespace platform::ui {

Pasteboard& Pasteboard::generalPasteboard() {
  static auto* board = new Pasteboard();
  return *board;
}

void Pasteboard::setString(const std::string& text) {
  Setter set;
  {
    std::lock_guard lock(mutex_);
    text_ = text;
    set = set_;
  }
  // Called after mutex_ is released, so the callback can use this pasteboard without deadlock.
  if (set)
    set(text);
}

std::optional<std::string> Pasteboard::string() const {
  Getter get;
  {
    std::lock_guard lock(mutex_);
    if (!get_)
      return text_;
    get = get_;
  }
  return get();
}

void Pasteboard::connectClipboard(Setter set, Getter get) {
  std::lock_guard lock(mutex_);
  set_ = std::move(set);
  get_ = std::move(get);
}

}  // namespace platform::ui
