/*
 * Turns the answers about sessions into typed responses: two kinds of sync page, the loading of
 * one session and the result of an upload. Each constructor first passes the dictionary to the
 * base class and then reads from the stored member. The sync pages share one helper for both of
 * their session lists and keep the request they were given. Some missing numbers become 0 and
 * others stay unset, so callers must check which kind a field is.
 */
#include "src/network/objects/sync_results.h"

#include <string_view>
#include <utility>

#include "src/network/objects/parsing.h"

using network::int32From;
using network::int64From;
using network::objectForKey;

namespace {

// Elements that are no session object are dropped; the rest keep their order.
VXNetworkSessions sessionsAt(const platform::Value& dict, std::string_view key) {
  // A missing array gives an empty list, so callers cannot tell it from an array without usable
  // sessions.
  VXNetworkSessions sessions;
  if (const platform::Array* list = network::arrayAt(dict, key)) {
    sessions.reserve(list->size());
    for (const platform::Value& element : *list) {
      if (auto session = VXNetworkSession::networkSessionFromResponseDictionary(element))
        sessions.push_back(std::move(session));
    }
  }
  return sessions;
}

}  // namespace

VXNSyncV3SessionSuccessResponse::VXNSyncV3SessionSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary,
    std::shared_ptr<platform::Object> request)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)),
      request(std::move(request)) {
  // Runs in the body because it reads the member responseDictionary, which the base constructor
  // has filled by then.
  parseDictionary();
}

void VXNSyncV3SessionSuccessResponse::parseDictionary() {
  const platform::Value& dict = responseDictionary;
  // Stays unset when absent, so a page without a position differs from one at 0; pageSize below
  // falls back to 0 instead.
  syncedUntil = int64From(objectForKey(dict, "syncedUntil"));
  moreItemsAvailable = network::boolFrom(objectForKey(dict, "moreItemsAvailable"));
  pageSize = int32From(objectForKey(dict, "perPage")).value_or(0);
  sessions = sessionsAt(dict, "sessions");
  invalidSessions = sessionsAt(dict, "invalidSessions");
}

VXNSyncSessionSuccessResponse::VXNSyncSessionSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary,
    std::shared_ptr<platform::Object> request)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)),
      request(std::move(request)) {
  parseDictionary();
}

void VXNSyncSessionSuccessResponse::parseDictionary() {
  const platform::Value& dict = responseDictionary;
  now = int64From(objectForKey(dict, "now")).value_or(0);
  page = int32From(objectForKey(dict, "page")).value_or(0);
  pageSize = int32From(objectForKey(dict, "perPage")).value_or(0);
  sessions = sessionsAt(dict, "sessions");
  invalidSessions = sessionsAt(dict, "invalidSessions");
}

VXNLoadSessionSuccessResponse::VXNLoadSessionSuccessResponse(std::int64_t httpStatusCode,
                                                             platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // session stays null when the key is absent, so callers must test it before use.
  if (const platform::Value* runSession = objectForKey(this->responseDictionary, "runSessions"))
    session = VXNetworkSession::networkSessionFromResponseDictionary(*runSession);
}

VXNUploadSessionSuccessResponse::VXNUploadSessionSuccessResponse(std::int64_t httpStatusCode,
                                                                 platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  const platform::Value& dict = this->responseDictionary;
  globalSessionId = int64From(objectForKey(dict, "runSessionId"));
  startTime = int64From(objectForKey(dict, "startTime"));
  updatedAt = int64From(objectForKey(dict, "updatedAt"));
  // The summary is set as soon as its object is present, even if one or both counts in it are
  // unset.
  if (const platform::Value* summary = objectForKey(dict, "cheeringSummary")) {
    VXNetworkCheeringSummary cheering;
    cheering.numberOfFriends = int32From(objectForKey(*summary, "nOfFriends"));
    cheering.numberOfCheers = int32From(objectForKey(*summary, "nOfCheerings"));
    cheeringSummary = cheering;
  }
}
