/*
 * Runs one HTTP request as an operation on a shared queue and reports the outcome through handlers
 * on the main queue. startRequest() queues main(), which checks for cancellation and the address
 * scheme, sends the request while blocking its worker, then feeds the reply through the connection
 * methods in order: response, data, finish. A 2xx status leads to a success handler; other
 * statuses and transport errors lead to the failure handler.
 */
#include "app/spare/XHOperationNetworkKit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Singletons.h"

namespace {

// The process's one queue for these operations, as a shared instance of its own.
struct XHNetworkQueue {
    std::shared_ptr<fnd::OperationQueue> queue = std::make_shared<fnd::OperationQueue>(4);
};

bool isWebAddress(const std::string& url) {
    auto lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// The declared body length; -1 (read as unsigned) when the response declares none.
uint64_t expectedContentLength(const fnd::UrlResponse& response) {
    auto declared = response.header("Content-Length");
    if (!declared || declared->empty()) return static_cast<uint64_t>(-1);
    char* end = nullptr;
    unsigned long long n = std::strtoull(declared->c_str(), &end, 10);
    // The number must fill the whole header: "512" is accepted, while "512x" counts as undeclared.
    return end && *end == '\0' ? n : static_cast<uint64_t>(-1);
}

}  // namespace

std::shared_ptr<fnd::OperationQueue> XHOperationNetworkKit::queue() {
    return fnd::Singletons::shared<XHNetworkQueue>()->queue;
}

std::shared_ptr<XHOperationNetworkKit> XHOperationNetworkKit::initWithRequest(fnd::UrlRequest request) {
    return std::make_shared<XHOperationNetworkKit>(std::move(request));
}

std::shared_ptr<XHOperationNetworkKit> XHOperationNetworkKit::initWithRequest(fnd::UrlRequest request,
                                                                              JSONSuccessHandler jsonSuccessHandler,
                                                                              FailureHandler failureHandler) {
    auto op = initWithRequest(std::move(request));
    op->jsonSuccessHandler_ = std::move(jsonSuccessHandler);
    op->failureHandler_ = std::move(failureHandler);
    return op;
}

std::shared_ptr<XHOperationNetworkKit> XHOperationNetworkKit::initWithRequest(fnd::UrlRequest request,
                                                                              SuccessHandler successHandler,
                                                                              FailureHandler failureHandler) {
    auto op = initWithRequest(std::move(request));
    op->successHandler_ = std::move(successHandler);
    op->failureHandler_ = std::move(failureHandler);
    return op;
}

void XHOperationNetworkKit::startRequest() {
    // The closure owns the operation, so the caller may drop its pointer. shared_from_this() needs
    // a shared owner, which the initWithRequest() factories provide.
    queue()->addOperation([self = shared_from_this()] { self->main(); });
}

void XHOperationNetworkKit::main() {
    // An operation cancelled before its turn finishes without calling a handler.
    if (cancelled_) {
        finished_ = true;
        return;
    }
    // Only web addresses are loaded: a bare path or another scheme never reaches the network.
    if (!isWebAddress(request_.url)) {
        connectionDidFailWithError(fnd::Error(fnd::url_error::kBadUrl, fnd::kUrlErrorDomain, "unsupported URL"));
        return;
    }
    auto [response, error] = fnd::UrlSession::shared()->sendBlocking(request_);
    if (error || !response) {
        connectionDidFailWithError(error.value_or(fnd::Error(fnd::url_error::kBadResponse, fnd::kUrlErrorDomain)));
        return;
    }
    // The response must come first because it creates the buffer that the data is appended to. The
    // body is already complete here, so it arrives as a single chunk.
    connectionDidReceiveResponse(*response);
    if (!response->body.empty()) connectionDidReceiveData(response->body);
    connectionDidFinishLoading();
}

void XHOperationNetworkKit::onMain(std::function<void(XHOperationNetworkKit&)> call) {
    // Holding the operation keeps it and its stored data alive until the handler has run.
    fnd::DispatchQueue::main()->async([self = shared_from_this(), call = std::move(call)] { call(*self); });
}

void XHOperationNetworkKit::connectionDidReceiveResponse(const fnd::UrlResponse& response) {
    if (progressHandler_ && response.status == 200) total_ = expectedContentLength(response);
    responseData_ = fnd::Data();
    response_ = response;
    response_->body.clear();  // the body arrives as data
}

void XHOperationNetworkKit::connectionDidReceiveData(const fnd::Data& chunk) {
    if (progressHandler_) {
        currentSize_ += chunk.size();
        // 512 of 1024 bytes gives 0.5 and a total of zero gives 1. An undeclared length is the
        // largest unsigned value, so the fraction stays close to 0; the clamp covers a body longer
        // than declared.
        float fraction = total_ ? static_cast<float>(currentSize_) / static_cast<float>(total_) : 1.0f;
        fraction = std::clamp(fraction, 0.0f, 1.0f);
        onMain([total = total_, fraction](XHOperationNetworkKit& op) {
            // Checked again because the handler may have been cleared before this call reaches the
            // main queue.
            if (op.progressHandler_) op.progressHandler_(total, fraction);
        });
    }
    responseData_->insert(responseData_->end(), chunk.begin(), chunk.end());
}

void XHOperationNetworkKit::connectionDidFinishLoading() {
    int status = response_ ? response_->status : 0;
    if (status >= 200 && status <= 299) {
        // The raw handler wins when both are set, and the body is then not parsed.
        if (successHandler_) {
            onMain([](XHOperationNetworkKit& op) { op.successHandler_(*op.responseData_, *op.response_); });
        } else if (jsonSuccessHandler_) {
            // Only an object or an array counts as a JSON body; anything else reaches the
            // handler as nothing.
            std::optional<fnd::Value> parsed =
                fnd::Value::parseJson(std::string(responseData_->begin(), responseData_->end()));
            // A body such as 42 is valid JSON but is dropped here; the handler is still called,
            // since the status was a success.
            if (parsed && !parsed->isArray() && !parsed->isDictionary()) parsed.reset();
            onMain([parsed = std::move(parsed)](XHOperationNetworkKit& op) { op.jsonSuccessHandler_(parsed); });
        }
    } else if (failureHandler_) {
        // A status outside 2xx comes with the body and response but no error, which tells it apart
        // from a transport failure.
        onMain([](XHOperationNetworkKit& op) { op.failureHandler_(op.responseData_, op.response_, std::nullopt); });
    }
    // Set once the handler is queued, so the operation can read as finished before its handler has
    // run.
    finished_ = true;
}

void XHOperationNetworkKit::connectionDidFailWithError(const fnd::Error& error) {
    // main() gets here before it records a response, so the error is what explains the failure to
    // the handler.
    if (failureHandler_)
        onMain([error](XHOperationNetworkKit& op) { op.failureHandler_(op.responseData_, op.response_, error); });
    finished_ = true;
}
