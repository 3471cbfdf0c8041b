/*
 * Keeps an error's description inside its user info, where lookup finds it before falling back to
 * generic text.
 */
#include "platform/foundation/error.h"

namespace platform {

Error::Error(std::string d, std::int64_t c, std::string description, Value info)
    : domain(std::move(d)), code(c), userInfo(std::move(info)) {
  // A non-empty description replaces one already in info; an empty one leaves it.
  if (!description.empty()) userInfo.set(kLocalizedDescriptionKey, std::move(description));
}

std::string Error::localizedDescription() const {
  const Value& d = userInfo[kLocalizedDescriptionKey];
  if (d.isString()) return d.asString();
  return "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) +
         ".)";
}

Error& Error::withUnderlying(Error e) {
  // Copies of this error share the immutable cause.
  underlying = std::make_shared<const Error>(std::move(e));
  return *this;
}

}  // namespace platform
