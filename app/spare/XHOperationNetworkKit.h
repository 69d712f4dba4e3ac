#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UrlSession.h"
#include "platform/foundation/Value.h"

// One request run as an operation on the process's shared queue. The outcome goes to the
// handlers on the main queue: the body and response on success (or the body parsed as JSON),
// the body, response and transport error on failure (no error for an HTTP status outside
// 200...299), and the share of the body received so far while it arrives.
class XHOperationNetworkKit : public std::enable_shared_from_this<XHOperationNetworkKit> {
public:
    // The parsed body; nothing when it is not a JSON object or array.
    using JSONSuccessHandler = std::function<void(std::optional<fnd::Value>)>;
    using SuccessHandler = std::function<void(const fnd::Data&, const fnd::UrlResponse&)>;
    // Body and response are nothing when nothing was received.
    using FailureHandler =
        std::function<void(const std::optional<fnd::Data>&, const std::optional<fnd::UrlResponse>&, fnd::MaybeError)>;
    using ProgressHandler = std::function<void(uint64_t expectedLength, double fraction)>;

    static std::shared_ptr<fnd::OperationQueue> queue();

    static std::shared_ptr<XHOperationNetworkKit> initWithRequest(fnd::UrlRequest request);
    static std::shared_ptr<XHOperationNetworkKit> initWithRequest(fnd::UrlRequest request,
                                                                  JSONSuccessHandler jsonSuccessHandler,
                                                                  FailureHandler failureHandler);
    static std::shared_ptr<XHOperationNetworkKit> initWithRequest(fnd::UrlRequest request,
                                                                  SuccessHandler successHandler,
                                                                  FailureHandler failureHandler);
    explicit XHOperationNetworkKit(fnd::UrlRequest request) : request_(std::move(request)) {}

    void setProgressHandler(ProgressHandler h) { progressHandler_ = std::move(h); }
    void setJSONSuccessHandler(JSONSuccessHandler h) { jsonSuccessHandler_ = std::move(h); }
    void setSuccessHandler(SuccessHandler h) { successHandler_ = std::move(h); }
    void setFailureHandler(FailureHandler h) { failureHandler_ = std::move(h); }

    // Adds the operation to the shared queue; the queue keeps it alive until it has run.
    void startRequest();
    // Before it starts, the operation then does not run; once running, the request goes on.
    void cancel() { cancelled_ = true; }

    const fnd::UrlRequest& request() const { return request_; }
    bool isFinished() const { return finished_; }
    uint64_t total() const { return total_; }
    uint64_t currentSize() const { return currentSize_; }

    // The work on a queue thread: the exchange, then the connection's callbacks in order.
    void main();

private:
    void connectionDidReceiveResponse(const fnd::UrlResponse& response);
    void connectionDidReceiveData(const fnd::Data& chunk);
    void connectionDidFinishLoading();
    void connectionDidFailWithError(const fnd::Error& error);
    void onMain(std::function<void(XHOperationNetworkKit&)> call);

    fnd::UrlRequest request_;
    uint64_t total_ = 0;
    uint64_t currentSize_ = 0;
    std::optional<fnd::Data> responseData_;
    std::optional<fnd::UrlResponse> response_;
    JSONSuccessHandler jsonSuccessHandler_;
    SuccessHandler successHandler_;
    FailureHandler failureHandler_;
    ProgressHandler progressHandler_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancelled_{false};
};
