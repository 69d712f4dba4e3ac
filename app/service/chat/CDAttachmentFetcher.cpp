/*
 * Downloads the file of a picture or voice message once and tells everyone who asked for it. The
 * waiting map, guarded by the mutex, has an entry for each message on its way; later calls for the
 * same id add their completion to it. When the download ends the file is written first, and then
 * the entry is removed and its completions run on the main queue.
 */
#include "app/service/chat/CDAttachmentFetcher.h"

#include <optional>

#include "app/service/chat/CDAttachmentPaths.h"
#include "app/service/chat/CDFileUrls.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"

namespace {

// Immediate answers are queued too, so a completion does not run inside the fetch() call or under
// its lock.
void completeOnMain(CDAttachmentFetcher::Completion completion, bool ok) {
    if (!completion) return;
    fnd::DispatchQueue::main()->async([completion = std::move(completion), ok] { completion(ok); });
}

// The kind of file a message carries, when it carries one.
std::optional<kinds::RemoteKind> attachmentKind(const backend::TypedMessage& msg) {
    if (msg.mediaType() == backend::MediaType::Image) return kinds::RemoteKind::Image;
    if (msg.mediaType() == backend::MediaType::Audio) return kinds::RemoteKind::Voice;
    return std::nullopt;
}

}  // namespace

std::shared_ptr<CDAttachmentFetcher> CDAttachmentFetcher::shared() {
    return fnd::Singletons::shared<CDAttachmentFetcher>();
}

CDAttachmentFetcher::CDAttachmentFetcher() : state_(std::make_shared<State>()) {}

bool CDAttachmentFetcher::isFetching(const std::string& messageId) const {
    std::lock_guard lock(state_->mutex);
    return state_->waiting.count(messageId) > 0;
}

// A message with no attachment kind or with an unusable id has not failed; it simply has no file
// to wait for.
bool CDAttachmentFetcher::hasFailed(const backend::TypedMessagePtr& msg) const {
    if (!msg) return false;
    auto kind = attachmentKind(*msg);
    auto path = CDAttachmentPaths::pathByObjectId(msg->messageId());
    if (!kind || !path || fnd::paths::fileExists(*path)) return false;
    auto fetcher = CDFileUrls::fetcher();
    return !fetcher->allows(msg->fileUrl()) || fetcher->hasFailedLately(msg->fileUrl(), *kind);
}

void CDAttachmentFetcher::fetch(const backend::TypedMessagePtr& msg, bool retry, Completion completion) {
    if (!msg) return completeOnMain(std::move(completion), false);
    const std::string id = msg->messageId();
    auto path = CDAttachmentPaths::pathByObjectId(id);
    auto kind = attachmentKind(*msg);
    if (!path || !kind) return completeOnMain(std::move(completion), false);
    if (fnd::paths::fileExists(*path)) return completeOnMain(std::move(completion), true);
    const std::string url = msg->fileUrl();
    auto fetcher = CDFileUrls::fetcher();
    // Worked out before the lock is taken, so the remote fetcher is not called under it. A retry
    // overrides a recent failure but not a URL that is refused.
    const bool refused = !fetcher->allows(url) || (!retry && fetcher->hasFailedLately(url, *kind));
    {
        std::lock_guard lock(state_->mutex);
        if (auto it = state_->waiting.find(id); it != state_->waiting.end()) {
            if (completion) it->second.push_back(std::move(completion));
            return;
        }
        if (refused) return completeOnMain(std::move(completion), false);
        // The entry is made even without a completion, since its presence is what isFetching() and
        // later calls look at.
        auto& waiters = state_->waiting[id];
        if (completion) waiters.push_back(std::move(completion));
    }
    kinds::RemoteRequest request{url, *kind};
    request.retryFailed = retry;
    std::weak_ptr<State> weak = state_;
    fetcher->fetch(std::move(request), [weak, id, target = *path](const kinds::RemoteAnswer& answer, fnd::MaybeError error) {
        // The write returns an error on failure, so success needs both to be empty. After a failed
        // download nothing is written.
        bool ok = !error && !fnd::paths::writeFileAtomically(target, answer.bytes);
        fnd::DispatchQueue::main()->async([weak, id, ok] {
            auto state = weak.lock();
            if (!state) return;
            std::vector<Completion> waiters;
            {
                std::lock_guard lock(state->mutex);
                if (auto it = state->waiting.find(id); it != state->waiting.end()) {
                    // The list is taken out and the entry erased before the completions run
                    // unlocked, so one of them may call fetch() again and start a new request.
                    waiters = std::move(it->second);
                    state->waiting.erase(it);
                }
            }
            for (auto& w : waiters) w(ok);
        });
    });
}
