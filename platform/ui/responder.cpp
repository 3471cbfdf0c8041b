/*
 * Keeps one process-wide pointer to the first responder and passes touches along the
 * next-responder chain until it ends at null. A takeover asks the newcomer first, then has the
 * holder resign, and only then moves the pointer and tells the application.
 */
#include "platform/ui/responder.h"

#include "platform/ui/application.h"

namespace platform::ui {
namespace {

Responder* g_first = nullptr;
bool g_switching = false;  // the old responder resigns on the way to a new one

}  // namespace

Responder::~Responder() {
  // Clears the pointer so that it can't dangle; the application gets no notice from here.
  if (g_first == this)
    g_first = nullptr;
}

Responder* Responder::currentFirstResponder() {
  return g_first;
}

bool Responder::isFirstResponder() const {
  return g_first == this;
}

bool Responder::becomeFirstResponder() {
  if (g_first == this)
    return true;
  if (!canBecomeFirstResponder())
    return false;
  Responder* old = g_first;
  // While this is set, the base resign method clears the pointer without its own notice, so a
  // handover reaches the application as one change, old to new.
  g_switching = true;
  bool resigned = !old || old->resignFirstResponder();
  g_switching = false;
  if (!resigned)
    return false;
  g_first = this;
  Application::firstResponderChanged(old, this);
  return true;
}

bool Responder::resignFirstResponder() {
  if (g_first != this)
    return true;
  if (!canResignFirstResponder())
    return false;
  g_first = nullptr;
  if (!g_switching)
    Application::firstResponderChanged(this, nullptr);
  return true;
}

void Responder::touchesBegan(const TouchSet& t, const Event* e) {
  if (auto* n = nextResponder())
    n->touchesBegan(t, e);
}
void Responder::touchesMoved(const TouchSet& t, const Event* e) {
  if (auto* n = nextResponder())
    n->touchesMoved(t, e);
}
void Responder::touchesEnded(const TouchSet& t, const Event* e) {
  if (auto* n = nextResponder())
    n->touchesEnded(t, e);
}
void Responder::touchesCancelled(const TouchSet& t, const Event* e) {
  if (auto* n = nextResponder())
    n->touchesCancelled(t, e);
}
void Responder::insertText(const std::string&) {}
void Responder::deleteBackward() {}

}  // namespace platform::ui
