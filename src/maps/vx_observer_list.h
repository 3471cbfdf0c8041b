#pragma once

#include <functional>
#include <memory>
#include <vector>

// Observers called in registration order. The list is walked over a snapshot,
// so an observer may remove itself or others (or add new ones) while it runs;
// a removed observer is not called again. Main thread only.
template <typename... Args>
class VXObserverList {
 public:
  using Callback = std::function<void(Args...)>;

  // Ends the observation when destroyed or reset. Move-only.
  class Token {
   public:
    Token() = default;
    explicit Token(std::shared_ptr<bool> active) : active_(std::move(active)) {}
    Token(Token&&) noexcept = default;
    Token& operator=(Token&& other) noexcept {
      if (this != &other) {
        reset();
        active_ = std::move(other.active_);
      }
      return *this;
    }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { reset(); }
    void reset() {
      if (active_)
        *active_ = false;
      active_.reset();
    }
    bool active() const { return active_ && *active_; }

   private:
    std::shared_ptr<bool> active_;
  };

  [[nodiscard]] Token add(Callback callback) {
    auto entry = std::make_shared<Entry>();
    entry->active = std::make_shared<bool>(true);
    entry->callback = std::move(callback);
    sweep();
    entries_.push_back(entry);
    return Token(entry->active);
  }

  void notify(Args... args) {
    auto snapshot = entries_;
    for (const auto& entry : snapshot) {
      if (*entry->active)
        entry->callback(args...);
    }
    sweep();
  }

  size_t size() const {
    size_t n = 0;
    for (const auto& entry : entries_)
      n += *entry->active ? 1 : 0;
    return n;
  }

 private:
  struct Entry {
    std::shared_ptr<bool> active;
    Callback callback;
  };
  void sweep() {
    std::erase_if(entries_, [](const auto& e) { return !*e->active; });
  }
  std::vector<std::shared_ptr<Entry>> entries_;
};
