/*
 * Answers URL requests either through an in-process handler or over HTTP, with one set of checks
 * for both ways. A request is matched to the handler whose base covers its URL most closely, then
 * validated, performed and reduced to a response or an error. The blocking call does this on the
 * caller's thread, while the asynchronous one works on the global queue and reports on the main
 * queue. The handler list is the shared state, and its mutex is held for lookups and changes but
 * not while a handler runs.
 */
#include "platform/foundation/UrlSession.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/HttpTransfer.h"
#include "platform/foundation/Singletons.h"

namespace fnd {

namespace {

// Lengths are compared first, so the three-iterator equal stays inside b. The casts matter because
// tolower is undefined for negative char values.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A base URL covers itself and what lies below it: "https://b.local" covers "https://b.local/x"
// and "https://b.local?q", not "https://b.local.other.net".
bool covers(const std::string& base, const std::string& url) {
    // An empty base would be a prefix of any URL, so it is refused and covers nothing.
    if (base.empty() || url.compare(0, base.size(), base) != 0) return false;
    // A base ending in a slash already stops at a path boundary, so whatever follows lies below
    // it.
    if (url.size() == base.size() || base.back() == '/') return true;
    char next = url[base.size()];
    return next == '/' || next == '?' || next == '#';
}

// One answer: a response or an error, never both and never neither.
std::pair<std::optional<UrlResponse>, MaybeError> normalised(std::pair<std::optional<UrlResponse>, MaybeError> r) {
    // An error wins over a response that came with it.
    if (r.second) return {std::nullopt, std::move(r.second)};
    if (!r.first) return {std::nullopt, Error(url_error::kBadResponse, kUrlErrorDomain, "no response")};
    return r;
}

// Methods are matched exactly, so a lowercase "get" is refused.
MaybeError checkRequest(const UrlRequest& request) {
    static const char* const kMethods[] = {"GET", "POST", "HEAD", "DELETE", "PUT"};
    if (std::find_if(std::begin(kMethods), std::end(kMethods), [&](const char* m) { return request.method == m; }) ==
        std::end(kMethods))
        return Error(url_error::kBadUrl, kUrlErrorDomain, "unsupported method " + request.method);
    if (request.url.empty()) return Error(url_error::kBadUrl, kUrlErrorDomain, "empty URL");
    return std::nullopt;
}

}  // namespace

std::optional<std::string> UrlResponse::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (sameName(key, name)) return value;
    return std::nullopt;
}

std::shared_ptr<UrlSession> UrlSession::shared() { return Singletons::shared<UrlSession>(); }

// The longest covering base wins, whatever the order of registration: of two matches with 15 and
// 19 characters, the second is taken. The handler is returned as a copy, so it can run after the
// lock is released and may itself call back into the session.
std::optional<UrlSession::Handler> UrlSession::handlerFor(const std::string& url) {
    std::lock_guard lock(mutex_);
    const std::pair<std::string, Handler>* best = nullptr;
    for (const auto& entry : handlers_)
        if (covers(entry.first, url) && (!best || entry.first.size() > best->first.size())) best = &entry;
    if (!best) return std::nullopt;
    return best->second;
}

// Registering a base again replaces its handler, which keeps each base in the list at most once.
void UrlSession::registerHandler(const std::string& baseUrl, Handler handler) {
    std::lock_guard lock(mutex_);
    for (auto& entry : handlers_)
        if (entry.first == baseUrl) {
            entry.second = std::move(handler);
            return;
        }
    handlers_.emplace_back(baseUrl, std::move(handler));
}

// A send() that has already picked this handler holds its own copy and still uses it.
void UrlSession::unregisterHandler(const std::string& baseUrl) {
    std::lock_guard lock(mutex_);
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [&](const auto& e) { return e.first == baseUrl; }),
                    handlers_.end());
}

namespace {
std::pair<std::optional<UrlResponse>, MaybeError> answer(const UrlRequest& request,
                                                          const std::optional<UrlSession::Handler>& handler) {
    // The request is checked before the choice of route, so a handler does not see an unsupported
    // method or an empty URL.
    if (auto err = checkRequest(request)) return {std::nullopt, std::move(err)};
    auto result = normalised(handler ? (*handler)(request) : HttpTransfer::perform(request));
    // The limit also applies to in-process answers. A body of exactly maxBodyBytes still passes.
    if (result.first && request.maxBodyBytes && result.first->body.size() > request.maxBodyBytes)
        return {std::nullopt, Error(url_error::kDataLengthExceedsMaximum, kUrlErrorDomain, "response body too long")};
    return result;
}
}  // namespace

std::pair<std::optional<UrlResponse>, MaybeError> UrlSession::sendBlocking(const UrlRequest& request) {
    return answer(request, handlerFor(request.url));
}

void UrlSession::send(const UrlRequest& request, Completion completion) {
    // The handler is chosen now, so the work does not depend on the session living on. It runs
    // on the global queue, which the manual test clock waits for.
    DispatchQueue::global()->async(
        [handler = handlerFor(request.url), request, completion = std::move(completion)]() mutable {
            auto result = answer(request, handler);
            DispatchQueue::main()->async([result = std::move(result), completion = std::move(completion)]() mutable {
                if (completion) completion(std::move(result.first), std::move(result.second));
            });
        });
}

}  // namespace fnd
