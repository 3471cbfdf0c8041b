/*
 * Sends a request to a resource, with the account's bearer token if there is one, and hands the
 * outcome to a handler. A 401 for an account makes the store refresh it, after which the request
 * is sent once more. The State is shared by the ResourceRequest and the pending callbacks, so
 * dropping the ResourceRequest does not stop the work; cancel() silences it. One flag marks both
 * cancelled and finished, which keeps the handler from running twice.
 */
#include <atomic>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/url_connection.h"
#include "platform/oauth/oauth2.h"
#include "platform/oauth/oauth_token.h"

namespace platform::oauth {

struct ResourceRequest::State {
  std::atomic<bool> cancelled{false};
  std::string method;
  URL resource;
  Value parameters;
  std::optional<Account> account;
  Handler handler;
  std::shared_ptr<AccountStore> store;
  // Limits the refresh to one: a second 401 goes to the handler as an error.
  bool retried = false;

  // Runs anew for each send, so the second attempt carries the renewed token.
  URLRequest build() const {
    URLRequest request(resource);
    request.httpMethod = method;
    request.httpShouldHandleCookies = false;
    FormFields fields;
    for (const auto& [name, value] : parameters.asDictionary())
      fields.emplace_back(name, value.stringValue());
    if (!fields.empty()) {
      // These methods carry the parameters in the address, others in a form body. The comparison
      // is case-sensitive: "get" would take the body.
      if (method == "GET" || method == "DELETE" || method == "HEAD") {
        std::vector<URLQueryItem> items;
        for (auto& [name, value] : fields)
          items.push_back({name, value});
        request.url = resource.appendingQueryItems(items);
      } else {
        request.setValue("application/x-www-form-urlencoded", "Content-Type");
        request.setHTTPBody(formEncode(fields));
      }
    }
    if (account) {
      // A token never travels in the clear to another machine.
      request.requiresSecureTransport = true;
      request.setValue("Bearer " + account->accessToken.accessToken, "Authorization");
    }
    return request;
  }

  void finish(const HTTPURLResponse* response, const Data& body, std::optional<Error> error) {
    // exchange returns the earlier value, so the first caller goes on and later ones return. A
    // cancel() that came before has the same effect.
    if (cancelled.exchange(true))
      return;
    // Moved out first, so the State no longer holds the handler, or what it captured, once it has
    // run.
    auto h = std::move(handler);
    if (h)
      h(response, body, std::move(error));
  }

  static void send(std::shared_ptr<State> state) {
    URLConnection::sendAsynchronousRequest(
        state->build(), DispatchQueue::main(), [state](Result<URLLoadResult> result) {
          if (state->cancelled)
            return;
          if (!result)
            return state->finish(nullptr, {}, result.error());
          int status = result->response.statusCode;
          if (status == 401 && state->account && !state->retried && state->store) {
            state->retried = true;
            state->store->refreshAccount(*state->account, [state](Result<Account> renewed) {
              if (state->cancelled)
                return;
              // The handler gets the refresh's error and no response, not the 401 that led to it.
              if (!renewed)
                return state->finish(nullptr, {}, renewed.error());
              state->account = std::move(*renewed);
              send(state);
            });
            return;
          }
          std::optional<Error> error;
          if (status < 200 || status > 299)
            error = httpError(status, result->bodyString());
          state->finish(&result->response, result->data, std::move(error));
        });
  }
};

ResourceRequest::ResourceRequest() : state_(std::make_shared<State>()) {}
ResourceRequest::~ResourceRequest() = default;

std::shared_ptr<ResourceRequest> ResourceRequest::performMethod(
    const std::string& method,
    const URL& resource,
    const Value& parameters,
    const std::optional<Account>& account,
    Handler handler,
    std::shared_ptr<AccountStore> store) {
  auto request = std::make_shared<ResourceRequest>();
  auto& s = *request->state_;
  s.method = method;
  s.resource = resource;
  s.parameters = parameters;
  s.account = account;
  s.handler = std::move(handler);
  // Without an account there is nothing to refresh, so the shared store is not asked for.
  s.store = store ? std::move(store) : (account ? AccountStore::sharedStore() : nullptr);
  State::send(request->state_);
  return request;
}

// Leaves the connection running and drops its answer. The handler is not told, and one that finish
// has already taken still runs.
void ResourceRequest::cancel() {
  state_->cancelled = true;
}

}  // namespace platform::oauth
