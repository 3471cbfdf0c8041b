#pragma once

// The general pasteboard: text the user copies from the app. In the desktop window it is the
// desktop's clipboard (the window host connects it); headless it keeps the text in the process.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace platform::ui {

class Pasteboard {
 public:
  static Pasteboard& generalPasteboard();

  // Main thread while a desktop clipboard is connected.
  void setString(const std::string& text);
  std::optional<std::string> string() const;

  // The window host's clipboard (empty functions: none, the text stays in the process).
  using Setter = std::function<bool(const std::string& text)>;
  using Getter = std::function<std::optional<std::string>()>;
  void connectClipboard(Setter set, Getter get);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> text_;
  Setter set_;
  Getter get_;
};

}  // namespace platform::ui
