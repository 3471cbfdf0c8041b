#include "platform/foundation/url_connection.h"

#include <atomic>
#include <mutex>

namespace platform {
namespace {

class HandlerDelegate final : public URLConnectionDelegate {
 public:
  explicit HandlerDelegate(URLConnection::Handlers h) : h_(std::move(h)) {}
  void connectionDidReceiveResponse(URLConnection& c, const HTTPURLResponse& r) override {
    if (h_.onResponse)
      h_.onResponse(c, r);
  }
  void connectionDidReceiveData(URLConnection& c, const Data& d) override {
    if (h_.onData)
      h_.onData(c, d);
  }
  void connectionDidFinishLoading(URLConnection& c) override {
    if (h_.onFinish)
      h_.onFinish(c);
  }
  void connectionDidFailWithError(URLConnection& c, const Error& e) override {
    if (h_.onFailure)
      h_.onFailure(c, e);
  }

 private:
  URLConnection::Handlers h_;
};

}  // namespace

struct URLConnection::State {
  std::atomic<bool> cancelled{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> started{false};
  DispatchQueuePtr queue;
  // Serialises delivery against cancel() so nothing is delivered after it returns.
  std::recursive_mutex deliveryMutex;
  std::shared_ptr<URLConnectionDelegate> delegate;  // dropped at the end
  std::mutex transferMutex;
  std::shared_ptr<http_detail::Transfer> transfer;

  void cancelTransfer() {
    std::shared_ptr<http_detail::Transfer> t;
    {
      std::lock_guard lock(transferMutex);
      t = transfer;
    }
    if (t)
      t->cancel();
  }
};

URLConnection::URLConnection(URLRequest request,
                             std::shared_ptr<URLConnectionDelegate> delegate,
                             DispatchQueuePtr queue)
    : request_(std::move(request)), state_(std::make_shared<State>()) {
  state_->delegate = std::move(delegate);
  state_->queue = queue ? std::move(queue) : DispatchQueue::main();
}

URLConnection::~URLConnection() {
  state_->cancelled = true;
  state_->cancelTransfer();
}

std::shared_ptr<URLConnection> URLConnection::create(
    URLRequest request,
    std::shared_ptr<URLConnectionDelegate> delegate,
    DispatchQueuePtr queue,
    bool startImmediately) {
  auto c =
      std::make_shared<URLConnection>(std::move(request), std::move(delegate), std::move(queue));
  if (startImmediately)
    c->start();
  return c;
}

std::shared_ptr<URLConnection> URLConnection::create(URLRequest request,
                                                     Handlers handlers,
                                                     DispatchQueuePtr queue,
                                                     bool startImmediately) {
  auto redirects = std::move(handlers.onWillRedirect);
  auto c = create(std::move(request), std::make_shared<HandlerDelegate>(std::move(handlers)),
                  std::move(queue), false);
  c->redirectHandler_ = std::move(redirects);
  if (startImmediately)
    c->start();
  return c;
}

void URLConnection::start() {
  if (state_->started.exchange(true) || state_->cancelled)
    return;
  run();
}

void URLConnection::cancel() {
  {
    std::lock_guard lock(state_->deliveryMutex);
    state_->cancelled = true;
    state_->delegate.reset();
  }
  state_->cancelTransfer();
}

bool URLConnection::isFinished() const {
  return state_->finished;
}

void URLConnection::run() {
  auto self = std::static_pointer_cast<URLConnection>(shared_from_this());
  auto state = state_;
  // Each event runs on the queue unless the connection was cancelled meanwhile.
  // The transfer's events keep the connection alive until it completes.
  auto deliver = [self, state](std::function<void(URLConnectionDelegate&)> call, bool last) {
    state->queue->async([self, state, call = std::move(call), last] {
      std::shared_ptr<URLConnectionDelegate> delegate;
      std::lock_guard lock(state->deliveryMutex);
      if (state->cancelled || !state->delegate)
        return;
      delegate = state->delegate;
      if (last) {
        state->finished = true;
        state->delegate.reset();
      }
      call(*delegate);
    });
  };

  http_detail::TransferEvents events;
  events.onResponse = [deliver, self](const HTTPURLResponse& r) {
    deliver([self, r](URLConnectionDelegate& d) { d.connectionDidReceiveResponse(*self, r); },
            false);
  };
  events.onData = [deliver, self](const std::uint8_t* bytes, size_t n) {
    Data chunk(bytes, bytes + n);
    deliver([self, chunk = std::move(chunk)](
                URLConnectionDelegate& d) { d.connectionDidReceiveData(*self, chunk); },
            false);
  };
  events.onComplete = [deliver, self, state](std::optional<Error> error) {
    if (state->cancelled)
      return;
    if (error)
      deliver(
          [self, e = *error](URLConnectionDelegate& d) { d.connectionDidFailWithError(*self, e); },
          true);
    else
      deliver([self](URLConnectionDelegate& d) { d.connectionDidFinishLoading(*self); }, true);
  };
  if (redirectHandler_) {
    events.onWillRedirect = [self, state, handler = redirectHandler_](
                                const HTTPURLResponse& redirect, const URLRequest& next,
                                std::function<void(bool)> decide) {
      state->queue->async([self, state, handler, redirect, next, decide = std::move(decide)] {
        bool follow = false;
        {
          std::lock_guard lock(state->deliveryMutex);
          if (!state->cancelled && state->delegate)
            follow = handler(*self, next, redirect);
        }
        decide(follow);
      });
    };
  }
  auto transfer = http_detail::startTransfer(request_, std::move(events));
  {
    std::lock_guard lock(state->transferMutex);
    state->transfer = transfer;
  }
  if (state->cancelled)
    transfer->cancel();
}

void URLConnection::sendAsynchronousRequest(URLRequest request,
                                            DispatchQueuePtr queue,
                                            std::function<void(Result<URLLoadResult>)> completion) {
  if (!queue)
    queue = DispatchQueue::main();
  auto loaded = std::make_shared<URLLoadResult>();
  http_detail::TransferEvents events;
  events.onResponse = [loaded](const HTTPURLResponse& r) { loaded->response = r; };
  events.onData = [loaded](const std::uint8_t* bytes, size_t n) {
    loaded->data.insert(loaded->data.end(), bytes, bytes + n);
  };
  events.onComplete = [loaded, queue,
                       completion = std::move(completion)](std::optional<Error> error) {
    auto result =
        std::make_shared<Result<URLLoadResult>>(error ? Result<URLLoadResult>(std::move(*error))
                                                      : Result<URLLoadResult>(std::move(*loaded)));
    queue->async([result, completion] {
      if (completion)
        completion(std::move(*result));
    });
  };
  http_detail::startTransfer(request, std::move(events));
}

}  // namespace platform
