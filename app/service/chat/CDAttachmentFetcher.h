#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/messaging/TypedMessage.h"
#include "platform/foundation/OperationQueue.h"

// Fetches the picture or voice file of a received message into its attachment file, beside
// the screen that asks (never inside a page load). Only the backend's own file URLs are
// fetched, each with a time limit and a size cap per kind (settings
// "chat_attachment_timeout_seconds", "chat_image_max_bytes", "chat_voice_max_bytes"), at most
// two at a time and one per message at a time. A failure is remembered for the message for
// the run: later pages do not try again; the user's tap does (`retry`).
class CDAttachmentFetcher {
public:
    static constexpr double kDefaultTimeoutSeconds = 20;
    static constexpr double kDefaultImageMaxBytes = 10 * 1024 * 1024;
    static constexpr double kDefaultVoiceMaxBytes = 4 * 1024 * 1024;
    static constexpr int kConcurrentFetches = 2;

    // Main queue: whether the message's file is now in place.
    using Completion = std::function<void(bool ok)>;

    static std::shared_ptr<CDAttachmentFetcher> shared();
    CDAttachmentFetcher();
    ~CDAttachmentFetcher();
    CDAttachmentFetcher(const CDAttachmentFetcher&) = delete;
    CDAttachmentFetcher& operator=(const CDAttachmentFetcher&) = delete;

    // Call on the main thread. A message whose file is there completes with true; one that
    // failed before completes with false unless `retry`.
    void fetch(const backend::TypedMessagePtr& msg, bool retry, Completion completion = nullptr);

    bool isFetching(const std::string& messageId) const;
    bool hasFailed(const std::string& messageId) const;
    static size_t maxBytesFor(backend::MediaType type);
    static double timeoutSeconds();

private:
    struct State {
        mutable std::mutex mutex;
        std::map<std::string, std::vector<Completion>> waiting;  // in flight, by message id
        std::set<std::string> failed;
    };
    std::shared_ptr<State> state_;
    std::unique_ptr<fnd::OperationQueue> queue_;
};
