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
// are no picture). No caching here.
class ImageDownloader {
public:
    using Completion = std::function<void(ui::ImagePtr image, fnd::Data bytes, fnd::MaybeError error)>;
    static constexpr const char* kErrorDomain = "ImageDownloaderErrorDomain";
    static constexpr int64_t kNotAnImage = 1;
    static constexpr int64_t kCancelled = 2;

    static std::shared_ptr<ImageDownloader> shared();
    ImageDownloader();
    ~ImageDownloader();

    // Answers an id for cancel().
    uint64_t download(const std::string& url, bool highPriority, Completion completion);
    // A waiting request is dropped (its completion runs with kCancelled); a running one
    // finishes, but its completion is not called.
    void cancel(uint64_t id);

private:
    struct Job {
        uint64_t id;
        std::string url;
        Completion completion;
    };
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kinds
