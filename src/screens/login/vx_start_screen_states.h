#pragma once

#include <optional>

#include "src/screens/login/vx_start_screen_layout.h"

// Where the start screen stands and where Back leads from there: from the reset form to the
// e-mail form, from the e-mail form and the try-out pages to the standard state, from which
// there is no way back. The reset form is the e-mail form in its other use.
class VXStartScreenStates {
 public:
  using State = VXStartScreenState;

  State state() const;
  // The screen now shows the state.
  void enter(State state);
  std::optional<State> backTarget() const;

  bool isEmailLoginVisible() const { return emailLogin_; }
  bool isForgotPasswordVisible() const { return forgotPassword_; }
  bool isTryoutVisible() const { return tryout_; }
  // The try-out pages showed once: the login that follows is labelled with the page read last.
  bool tryoutAppeared() const { return tryoutAppeared_; }

 private:
  bool emailLogin_ = false;
  bool forgotPassword_ = false;
  bool tryout_ = false;
  bool tryoutAppeared_ = false;
};
