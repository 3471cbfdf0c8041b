#pragma once

#include <optional>
#include <string>

#include "platform/foundation/error.h"

class VXNetworkEngine;
class VXNErrorResponse;

// Why a login, registration or password reset failed, as the user is told it.
enum class VXLoginFailureCause {
  Refused,        // the server said no to what was entered (a wrong e-mail or password)
  AccountExists,  // the e-mail address is registered already
  NoConnection,   // the server could not be reached
  ServerFailed,   // the server answered with a failure or an answer that cannot be used
  NotSetUp,       // this installation cannot talk to the server (no signing secret, no address)
  NoAnswer,       // the server did not answer in time
  Unknown,        // nothing tells the cause (a refusal made before anything was sent)
};

// The cause of a failure of the user module or the server client. The engine tells whether
// the app can sign its requests at all.
VXLoginFailureCause VXLoginFailureCauseOf(const platform::Error& error,
                                          const VXNetworkEngine* engine);
VXLoginFailureCause VXLoginFailureCauseOf(const VXNErrorResponse* response,
                                          const VXNetworkEngine* engine);

// The text for the causes every flow shares (no connection, server failed, not set up, no
// answer); none for the causes each flow words itself.
std::optional<std::string> VXLoginSharedFailureText(VXLoginFailureCause cause);

// The text of the app's default table.
std::string VXLoginLocalized(const std::string& key);
