#pragma once

#include <memory>
#include <vector>

#include "src/rules/hints/vx_hint_bubble.h"

class VXBaseRule;
class VXHistoryUnboundSessionsPrompt;
class VXHistoryViewController;

// The history's two prompts, run by the rule engine: after a sign-in, the question about the
// sessions recorded before it; on the first visits, the bubble at the add button that
// introduces manual entry. The rules leave the engine with the prompts.
class VXHistoryPrompts {
 public:
  explicit VXHistoryPrompts(std::weak_ptr<VXHistoryViewController> history);
  ~VXHistoryPrompts();
  VXHistoryPrompts(const VXHistoryPrompts&) = delete;
  VXHistoryPrompts& operator=(const VXHistoryPrompts&) = delete;

  void addRules();
  void checkForUnboundedSessions();
  void showManualSessionBubble();
  void hideManualSessionBubble();
  const std::shared_ptr<VXHintBubble>& manualSessionBubble() const { return bubble_; }

 private:
  std::weak_ptr<VXHistoryViewController> history_;
  std::vector<std::shared_ptr<VXBaseRule>> rules_;
  std::shared_ptr<VXHintBubble> bubble_;
  std::shared_ptr<VXHistoryUnboundSessionsPrompt> unbound_;
};
