#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/kinds/fetch/RemoteKind.h"
#include "platform/ui/image/Image.h"

namespace fnd {
class OperationQueue;
}

namespace kinds {

struct RemoteRequest {
    std::string url;
    RemoteKind kind = RemoteKind::Image;
    bool highPriority = false;   // goes ahead of the requests in line
    bool refreshCached = false;  // a picture kept from an earlier fetch is fetched again
    bool retryFailed = false;    // a URL that failed lately is asked for again at once
};

struct RemoteAnswer {
    fnd::Data bytes;     // the body as it came
    ui::ImagePtr image;  // a picture's bytes decoded (RemoteKind::Image only)
};

// The one fetcher of remote files: pictures for image views and the app's own loaders, and
// voice files, all come through it. A URL is asked for once however many wait for it; at most
// kConcurrentFetches requests run at once, high-priority ones first. Each request has the
// time limit and the cap of its kind (FetchLimits); only a 2xx, non-empty body is an answer,
// and for a picture only one that decodes. A URL that failed fails at once for a while, unless
// the request is a retry. A URL the owner's filter refuses is never asked for.
//
// A fetched picture is kept on the disk of the picture cache (ImageCache) before anyone gets
// it, and a later request for it is answered from there: a picture is fetched once, whichever
// of its users asks first.
//
// Completions run on the fetcher's threads, never on the caller's and never inside fetch().
class RemoteFetcher {
public:
    using Completion = std::function<void(const RemoteAnswer& answer, fnd::MaybeError error)>;
    using UrlFilter = std::function<bool(const std::string& url)>;
    static constexpr const char* kErrorDomain = "RemoteFetcherErrorDomain";
    static constexpr int64_t kNotAnImage = 1;
    static constexpr int64_t kCancelled = 2;
    static constexpr int64_t kRefused = 3;
    static constexpr int64_t kFailedLately = 4;
    static constexpr int64_t kEmpty = 5;
    static constexpr int kConcurrentFetches = 4;

    static std::shared_ptr<RemoteFetcher> shared();
    RemoteFetcher();
    ~RemoteFetcher();
    RemoteFetcher(const RemoteFetcher&) = delete;
    RemoteFetcher& operator=(const RemoteFetcher&) = delete;

    // Answers an id for cancel().
    uint64_t fetch(RemoteRequest request, Completion completion);
    // A waiting request is dropped (its completion runs with kCancelled); a running one
    // finishes for the others, but this completion is not called.
    void cancel(uint64_t id);

    // Only URLs the filter lets through are fetched (all when none is set).
    void setUrlFilter(UrlFilter filter);
    bool hasUrlFilter() const;
    bool allows(const std::string& url) const;
    // Whether a request for the URL would now fail at once for an earlier failure.
    bool hasFailedLately(const std::string& url, RemoteKind kind) const;

private:
    struct State;
    static void runNext(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::unique_ptr<fnd::OperationQueue> queue_;
};

}  // namespace kinds
