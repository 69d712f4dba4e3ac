#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace fnd {

struct UrlRequest {
    std::string method = "GET";  // GET, POST, HEAD, DELETE, PUT
    std::string url;
    std::map<std::string, std::string> headers;  // names compared case-insensitively by readers
    Data body;
    double timeoutSeconds = 30;
    size_t maxBodyBytes = 0;  // a longer response body fails the request; 0: no limit
};

struct UrlResponse {
    int status = 0;
    std::map<std::string, std::string> headers;  // names as sent; use header() to read
    Data body;
    std::optional<std::string> header(const std::string& name) const;  // case-insensitive
    std::string bodyText() const { return std::string(body.begin(), body.end()); }
};

// URL loading. A request whose URL starts with a registered base URL is answered in process
// by that base's handler and never leaves the process (the backend stand-in registers itself
// this way); any other URL goes out over real HTTP(S).
class UrlSession {
public:
    using Completion = std::function<void(std::optional<UrlResponse>, MaybeError)>;
    // A handler answers a request (called on a background thread); an error means "unreachable".
    using Handler = std::function<std::pair<std::optional<UrlResponse>, MaybeError>(const UrlRequest&)>;

    static std::shared_ptr<UrlSession> shared();

    // The completion runs on the main queue with a response or an error, never both.
    void send(const UrlRequest& request, Completion completion);
    // Blocks the calling thread; never needs the main queue.
    std::pair<std::optional<UrlResponse>, MaybeError> sendBlocking(const UrlRequest& request);

    void registerHandler(const std::string& baseUrl, Handler handler);
    void unregisterHandler(const std::string& baseUrl);

private:
    std::optional<Handler> handlerFor(const std::string& url);
    std::mutex mutex_;
    std::vector<std::pair<std::string, Handler>> handlers_;
};

}  // namespace fnd
