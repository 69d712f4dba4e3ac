#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/ui/image/Image.h"

namespace kinds {

// Downloads pictures through fnd::UrlSession on the global queue's threads; high-priority
// requests go ahead of the waiting ones. The completion runs on a downloader thread with
// the picture and its bytes, or an error (a failed request, a non-2xx answer, bytes that
// are no picture). No caching here. A URL is asked for once at a time: requests for a URL
// already on its way wait for that answer. Each download has a time limit and a size cap
// (setting "remote_image_max_bytes", default 10 MB); a URL that failed fails at once for
// "remote_image_failure_seconds" (default 60) by the clock, and a URL the owner's filter
// refuses is never asked for.
class ImageDownloader {
public:
    using Completion = std::function<void(ui::ImagePtr image, fnd::Data bytes, fnd::MaybeError error)>;
    using UrlFilter = std::function<bool(const std::string& url)>;
    static constexpr const char* kErrorDomain = "ImageDownloaderErrorDomain";
    static constexpr int64_t kNotAnImage = 1;
    static constexpr int64_t kCancelled = 2;
    static constexpr int64_t kRefused = 3;
    static constexpr int64_t kFailedLately = 4;
    static constexpr double kTimeout = 15;
    static constexpr double kDefaultMaxBytes = 10 * 1024 * 1024;
    static constexpr double kDefaultFailureMemory = 60;

    static std::shared_ptr<ImageDownloader> shared();
    ImageDownloader();
    ~ImageDownloader();

    // Answers an id for cancel().
    uint64_t download(const std::string& url, bool highPriority, Completion completion);
    // A waiting request is dropped (its completion runs with kCancelled); a running one
    // finishes, but its completion is not called.
    void cancel(uint64_t id);
    // Only URLs the filter lets through are downloaded (all when none is set).
    void setUrlFilter(UrlFilter filter);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kinds
