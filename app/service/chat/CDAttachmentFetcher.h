#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/messaging/TypedMessage.h"

// Brings the picture or voice file of a received message into its attachment file, beside the
// screen that asks (never inside a page load), through the one remote fetcher: only the
// backend's own files, within the cap of their kind and the fetcher's time limit, one request
// per URL however many messages and views wait for it, and a picture the bubble has already
// loaded is not fetched again. A file that failed lately is not asked for again by later pages;
// the user's tap does (`retry`).
class CDAttachmentFetcher {
public:
    // Main queue: whether the message's file is now in place.
    using Completion = std::function<void(bool ok)>;

    static std::shared_ptr<CDAttachmentFetcher> shared();
    CDAttachmentFetcher();
    CDAttachmentFetcher(const CDAttachmentFetcher&) = delete;
    CDAttachmentFetcher& operator=(const CDAttachmentFetcher&) = delete;

    // Call on the main thread. A message whose file is there completes with true; one that
    // failed lately completes with false unless `retry`.
    void fetch(const backend::TypedMessagePtr& msg, bool retry, Completion completion = nullptr);

    bool isFetching(const std::string& messageId) const;
    // Whether the message's file is missing because it may not be fetched or failed lately.
    bool hasFailed(const backend::TypedMessagePtr& msg) const;

private:
    struct State {
        mutable std::mutex mutex;
        std::map<std::string, std::vector<Completion>> waiting;  // on its way, by message id
    };
    std::shared_ptr<State> state_;
};
