/*
 * Derives the start screen's state and its Back target from overlapping flags; in state() the two
 * form flags outrank the try-out flag.
 */
#include "src/screens/login/vx_start_screen_states.h"

VXStartScreenStates::State VXStartScreenStates::state() const {
  // Must be tested before emailLogin_, which enter() also sets for the reset form.
  if (forgotPassword_)
    return State::ForgotPassword;
  if (emailLogin_)
    return State::EmailLogin;
  if (tryout_)
    return State::Tryout;
  return State::Standard;
}

void VXStartScreenStates::enter(State state) {
  switch (state) {
    case State::Standard:
      emailLogin_ = forgotPassword_ = tryout_ = false;
      break;
    case State::EmailLogin:
      emailLogin_ = true;
      forgotPassword_ = tryout_ = false;
      break;
    case State::ForgotPassword:
      emailLogin_ = forgotPassword_ = true;
      tryout_ = false;
      break;
    // No case clears tryoutAppeared_, so it stays true after the pages are left.
    case State::Tryout:
      // Only the standard state leads here; the forms' flags stay as they are.
      tryout_ = tryoutAppeared_ = true;
      break;
  }
}

std::optional<VXStartScreenStates::State> VXStartScreenStates::backTarget() const {
  if (forgotPassword_)
    return State::EmailLogin;
  if (emailLogin_ || tryout_)
    return State::Standard;
  return std::nullopt;
}
