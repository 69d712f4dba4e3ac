#include "app/service/chat/CDAttachmentFetcher.h"

#include "app/service/chat/CDAttachmentPaths.h"
#include "app/service/chat/CDFileUrls.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UrlSession.h"

namespace {

double positiveSetting(const char* key, double fallback) {
    double value = fnd::Settings::shared()->getDouble(key, fallback);
    return value > 0 ? value : fallback;
}

void completeOnMain(CDAttachmentFetcher::Completion completion, bool ok) {
    if (!completion) return;
    fnd::DispatchQueue::main()->async([completion = std::move(completion), ok] { completion(ok); });
}

}  // namespace

std::shared_ptr<CDAttachmentFetcher> CDAttachmentFetcher::shared() {
    return fnd::Singletons::shared<CDAttachmentFetcher>();
}

CDAttachmentFetcher::CDAttachmentFetcher()
    : state_(std::make_shared<State>()), queue_(std::make_unique<fnd::OperationQueue>(kConcurrentFetches)) {}

CDAttachmentFetcher::~CDAttachmentFetcher() {
    // Fetches not yet started are dropped; a running one ends within its time limit.
    queue_->cancelAllOperations();
}

size_t CDAttachmentFetcher::maxBytesFor(backend::MediaType type) {
    if (type == backend::MediaType::Audio)
        return static_cast<size_t>(positiveSetting("chat_voice_max_bytes", kDefaultVoiceMaxBytes));
    return static_cast<size_t>(positiveSetting("chat_image_max_bytes", kDefaultImageMaxBytes));
}

double CDAttachmentFetcher::timeoutSeconds() {
    return positiveSetting("chat_attachment_timeout_seconds", kDefaultTimeoutSeconds);
}

bool CDAttachmentFetcher::isFetching(const std::string& messageId) const {
    std::lock_guard lock(state_->mutex);
    return state_->waiting.count(messageId) > 0;
}

bool CDAttachmentFetcher::hasFailed(const std::string& messageId) const {
    std::lock_guard lock(state_->mutex);
    return state_->failed.count(messageId) > 0;
}

void CDAttachmentFetcher::fetch(const backend::TypedMessagePtr& msg, bool retry, Completion completion) {
    if (!msg) return completeOnMain(std::move(completion), false);
    const std::string id = msg->messageId();
    auto path = CDAttachmentPaths::pathByObjectId(id);
    const bool attached = msg->mediaType() == backend::MediaType::Image || msg->mediaType() == backend::MediaType::Audio;
    if (!path || !attached) return completeOnMain(std::move(completion), false);
    if (fnd::paths::fileExists(*path)) return completeOnMain(std::move(completion), true);
    const std::string url = msg->fileUrl();
    {
        std::lock_guard lock(state_->mutex);
        if (auto it = state_->waiting.find(id); it != state_->waiting.end()) {
            if (completion) it->second.push_back(std::move(completion));
            return;
        }
        if (state_->failed.count(id) && !retry) return completeOnMain(std::move(completion), false);
        if (!CDFileUrls::isBackendFileUrl(url)) {
            state_->failed.insert(id);
            return completeOnMain(std::move(completion), false);
        }
        state_->failed.erase(id);
        auto& waiters = state_->waiting[id];
        if (completion) waiters.push_back(std::move(completion));
    }
    fnd::UrlRequest request;
    request.url = url;
    request.timeoutSeconds = timeoutSeconds();
    request.maxBodyBytes = maxBytesFor(msg->mediaType());
    std::weak_ptr<State> weak = state_;
    queue_->addOperation([weak, request, id, target = *path] {
        auto [response, error] = fnd::UrlSession::shared()->sendBlocking(request);
        bool ok = !error && response && response->status >= 200 && response->status < 300 && !response->body.empty() &&
                  !fnd::paths::writeFileAtomically(target, response->body);
        fnd::DispatchQueue::main()->async([weak, id, ok] {
            auto state = weak.lock();
            if (!state) return;
            std::vector<Completion> waiters;
            {
                std::lock_guard lock(state->mutex);
                if (auto it = state->waiting.find(id); it != state->waiting.end()) {
                    waiters = std::move(it->second);
                    state->waiting.erase(it);
                }
                if (!ok) state->failed.insert(id);
            }
            for (auto& w : waiters) w(ok);
        });
    });
}
