/*
 * Shows a system alert built from a list of choices and runs the action of the tapped button. Each
 * choice is stored under the index the alert gives its button, and the click looks it up there.
 */
#include "src/uikit/alert/vx_choice_alert.h"

std::shared_ptr<platform::ui::AlertView> VXChoiceAlert::show(const std::string& title,
                                                             const std::string& message,
                                                             Choice cancel,
                                                             std::vector<Choice> others) {
  auto delegate = std::make_shared<VXChoiceAlert>();
  std::vector<std::string> titles;
  for (const auto& other : others)
    titles.push_back(other.title);
  auto alert = platform::ui::AlertView::create(title, message, delegate, cancel.title, titles);
  // Button indexes: the cancel button, then the others.
  delegate->choices_.resize(static_cast<size_t>(alert->numberOfButtons()));
  delegate->choices_.at(static_cast<size_t>(alert->cancelButtonIndex())) = std::move(cancel);
  for (size_t i = 0; i < others.size(); ++i)
    delegate->choices_.at(static_cast<size_t>(alert->firstOtherButtonIndex()) + i) =
        std::move(others[i]);
  // The local pointer ends with this function; this reference keeps the choices alive until the
  // dismissal callback takes it away.
  delegate->self_ = delegate;
  alert->show();
  return alert;
}

void VXChoiceAlert::alertViewClickedButtonAtIndex(platform::ui::AlertView&, int buttonIndex) {
  // An index outside the choices, or an empty action, does nothing. The action is copied before it
  // runs.
  if (buttonIndex >= 0 && static_cast<size_t>(buttonIndex) < choices_.size())
    if (auto action = choices_[static_cast<size_t>(buttonIndex)].action)
      action();
}

void VXChoiceAlert::alertViewDidDismissWithButtonIndex(platform::ui::AlertView&, int) {
  // Closed: nothing holds the alert's delegate any more.
  auto keep = std::exchange(self_, nullptr);
}
