/*
 * Holds the outcome of a server call, a status with either the decoded body or an optional error,
 * and renders it as text.
 */
#include "src/network/objects/response.h"

#include <utility>

VXNSuccessResponse::VXNSuccessResponse(std::int64_t httpStatusCode,
                                       platform::Value responseDictionary)
    : responseDictionary(std::move(responseDictionary)), httpStatusCode(httpStatusCode) {}

std::string VXNSuccessResponse::description() const {
  std::string dictionary =
      responseDictionary.isNull() ? std::string("(null)") : responseDictionary.debugDescription();
  return "http status code { " + std::to_string(httpStatusCode) + " } | dictionary { " +
         dictionary + " }";
}

VXNErrorResponse::VXNErrorResponse(std::int64_t httpStatusCode,
                                   std::optional<platform::Error> error)
    : error(std::move(error)), httpStatusCode(httpStatusCode) {}

std::string VXNErrorResponse::description() const {
  std::string text = "(null)";
  // The error's parts are read only when there is one; status 500 without an error gives "http
  // status code { 500 } | error { (null) }".
  if (error) {
    text = "Error Domain=" + error->domain + " Code=" + std::to_string(error->code) + " \"" +
           error->localizedDescription() + "\"";
  }
  return "http status code { " + std::to_string(httpStatusCode) + " } | error { " + text + " }";
}
