#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/error.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url_request.h"

namespace platform {

class URLConnection;

// What an asynchronous connection reports. Every method is optional.
class URLConnectionDelegate {
 public:
  virtual ~URLConnectionDelegate() = default;
  virtual void connectionDidReceiveResponse(URLConnection& connection,
                                            const HTTPURLResponse& response) {}
  virtual void connectionDidReceiveData(URLConnection& connection, const Data& data) {}
  virtual void connectionDidFinishLoading(URLConnection& connection) {}
  virtual void connectionDidFailWithError(URLConnection& connection, const Error& error) {}
};

// An asynchronous load (the phone's NSURLConnection). The transfer runs on the
// shared network thread; the delegate hears, in order on the given queue (a serial queue
// or the main queue): one response, data chunks, then finish or failure. The
// connection keeps itself and its delegate alive until then. cancel() may be
// called from any thread; after it returns nothing more reaches the delegate
// (a callback already running on the queue finishes).
class URLConnection : public Object {
 public:
  struct Handlers {
    std::function<void(URLConnection&, const HTTPURLResponse&)> onResponse;
    std::function<void(URLConnection&, const Data&)> onData;
    std::function<void(URLConnection&)> onFinish;
    std::function<void(URLConnection&, const Error&)> onFailure;
    // Optional: asked on the queue before each redirect is followed, with the
    // request that would go next and the redirect's response; false stops the
    // load there, and the redirect's response is then the answer (see
    // http_detail::TransferEvents::onWillRedirect). Without it redirects are
    // followed.
    std::function<bool(URLConnection&, const URLRequest& next, const HTTPURLResponse& redirect)>
        onWillRedirect;
  };

  static std::shared_ptr<URLConnection> create(URLRequest request,
                                               std::shared_ptr<URLConnectionDelegate> delegate,
                                               DispatchQueuePtr queue = DispatchQueue::main(),
                                               bool startImmediately = true);
  static std::shared_ptr<URLConnection> create(URLRequest request,
                                               Handlers handlers,
                                               DispatchQueuePtr queue = DispatchQueue::main(),
                                               bool startImmediately = true);

  // Loads the whole answer on the network thread and hands the result to completion
  // on queue.
  static void sendAsynchronousRequest(URLRequest request,
                                      DispatchQueuePtr queue,
                                      std::function<void(Result<URLLoadResult>)> completion);

  ~URLConnection() override;
  void start();
  void cancel();
  const URLRequest& originalRequest() const { return request_; }
  bool isFinished() const;

  URLConnection(URLRequest request,
                std::shared_ptr<URLConnectionDelegate> delegate,
                DispatchQueuePtr queue);

 private:
  struct State;
  void run();

  URLRequest request_;
  std::shared_ptr<State> state_;
  std::function<bool(URLConnection&, const URLRequest&, const HTTPURLResponse&)> redirectHandler_;
};

}  // namespace platform
