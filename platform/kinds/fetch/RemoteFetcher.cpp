#include "platform/kinds/fetch/RemoteFetcher.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UrlSession.h"
#include "platform/kinds/fetch/FetchLimits.h"
#include "platform/kinds/image/ImageCache.h"

namespace kinds {

namespace {

// A URL is fetched as one kind: the same URL as a picture and as a voice are two requests.
using Key = std::pair<RemoteKind, std::string>;

struct Waiter {
    uint64_t id;
    RemoteFetcher::Completion completion;
};

// One URL in line or on its way, with everyone waiting for it.
struct Job {
    std::vector<Waiter> waiters;
    bool running = false;
    bool refreshCached = false;
};

// Failures older than the memory are dropped once this many are remembered.
constexpr size_t kFailuresBeforePruning = 256;

fnd::Error fetchError(int64_t code, const std::string& text) {
    return fnd::Error(code, RemoteFetcher::kErrorDomain, text);
}

void failSoon(RemoteFetcher::Completion completion, fnd::Error error) {
    if (!completion) return;
    fnd::DispatchQueue::global()->async(
        [completion = std::move(completion), error = std::move(error)] { completion({}, error); });
}

// A picture an earlier fetch kept: its bytes from the cache's disk, decoded (or as the memory
// already holds it).
std::optional<RemoteAnswer> keptPicture(ImageCache& cache, const std::string& url) {
    auto bytes = cache.dataFromDisk(url);
    if (!bytes || bytes->empty()) return std::nullopt;
    ui::ImagePtr image = cache.imageFromMemory(url);
    if (!image) image = ui::Image::fromData(*bytes);
    if (!image) return std::nullopt;
    return RemoteAnswer{std::move(*bytes), std::move(image)};
}

std::pair<RemoteAnswer, fnd::MaybeError> download(const Key& key) {
    fnd::UrlRequest request;
    request.url = key.second;
    request.timeoutSeconds = FetchLimits::timeoutSeconds();
    request.maxBodyBytes = FetchLimits::maxBytes(key.first);
    auto [response, error] = fnd::UrlSession::shared()->sendBlocking(request);
    if (error) return {{}, error};
    if (!response) return {{}, fetchError(RemoteFetcher::kEmpty, "no answer")};
    if (response->status < 200 || response->status >= 300)
        return {{}, fetchError(response->status, "HTTP status " + std::to_string(response->status))};
    if (response->body.empty()) return {{}, fetchError(RemoteFetcher::kEmpty, "the answer is empty")};
    RemoteAnswer answer;
    if (key.first == RemoteKind::Image) {
        answer.image = ui::Image::fromData(response->body);
        if (!answer.image) return {{}, fetchError(RemoteFetcher::kNotAnImage, "the answer is not a picture")};
    }
    answer.bytes = std::move(response->body);
    return {std::move(answer), std::nullopt};
}

}  // namespace

struct RemoteFetcher::State {
    // Taken when the fetcher is made, so the cache outlives it (and any request still running).
    std::shared_ptr<ImageCache> pictures = ImageCache::shared();
    mutable std::mutex mutex;
    std::deque<Key> line;  // waiting, first served first
    std::map<Key, Job> jobs;  // waiting or running
    std::map<Key, double> failedAt;  // by the clock
    UrlFilter filter;
    uint64_t nextId = 1;

    bool failedLately(const Key& key, double now, double memory) const {
        auto failed = failedAt.find(key);
        return failed != failedAt.end() && now - failed->second < memory;
    }

    void rememberFailure(const Key& key, double now, double memory) {
        if (failedAt.size() >= kFailuresBeforePruning)
            std::erase_if(failedAt, [&](const auto& entry) { return now - entry.second >= memory; });
        failedAt[key] = now;
    }
};

std::shared_ptr<RemoteFetcher> RemoteFetcher::shared() { return fnd::Singletons::shared<RemoteFetcher>(); }

RemoteFetcher::RemoteFetcher()
    : state_(std::make_shared<State>()), queue_(std::make_unique<fnd::OperationQueue>(kConcurrentFetches)) {}

RemoteFetcher::~RemoteFetcher() {
    // Requests still in line are dropped without an answer; running ones end within their
    // time limit (the queue waits for them).
    queue_->cancelAllOperations();
    std::map<Key, Job> dropped;
    {
        std::lock_guard lock(state_->mutex);
        for (auto it = state_->jobs.begin(); it != state_->jobs.end();) {
            if (it->second.running)
                ++it;
            else
                dropped.insert(state_->jobs.extract(it++));
        }
        state_->line.clear();
    }
}

void RemoteFetcher::setUrlFilter(UrlFilter filter) {
    std::lock_guard lock(state_->mutex);
    state_->filter = std::move(filter);
}

bool RemoteFetcher::hasUrlFilter() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<bool>(state_->filter);
}

bool RemoteFetcher::allows(const std::string& url) const {
    UrlFilter filter;
    {
        std::lock_guard lock(state_->mutex);
        filter = state_->filter;
    }
    // Asked outside the lock: the owner's filter may take locks of its own.
    return !filter || filter(url);
}

bool RemoteFetcher::hasFailedLately(const std::string& url, RemoteKind kind) const {
    const double now = fnd::Clock::shared().now();
    const double memory = FetchLimits::failureSeconds();
    std::lock_guard lock(state_->mutex);
    return state_->failedLately({kind, url}, now, memory);
}

uint64_t RemoteFetcher::fetch(RemoteRequest request, Completion completion) {
    const double now = fnd::Clock::shared().now();
    const double memory = FetchLimits::failureSeconds();
    const bool allowed = allows(request.url);
    Key key{request.kind, std::move(request.url)};
    uint64_t id;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextId++;
        if (!allowed) {
            failSoon(std::move(completion), fetchError(kRefused, "not a file this app fetches"));
            return id;
        }
        if (!request.retryFailed && state_->failedLately(key, now, memory)) {
            failSoon(std::move(completion), fetchError(kFailedLately, "failed lately"));
            return id;
        }
        auto [job, isNew] = state_->jobs.try_emplace(key);
        job->second.waiters.push_back({id, std::move(completion)});
        if (!job->second.running) job->second.refreshCached = job->second.refreshCached || request.refreshCached;
        if (!isNew) {
            if (request.highPriority && !job->second.running) {
                state_->line.erase(std::find(state_->line.begin(), state_->line.end(), key));
                state_->line.push_front(key);
            }
            return id;
        }
        if (request.highPriority)
            state_->line.push_front(key);
        else
            state_->line.push_back(key);
    }
    // Each operation takes whichever URL is first in line when it starts.
    queue_->addOperation([state = state_] { runNext(state); });
    return id;
}

void RemoteFetcher::runNext(const std::shared_ptr<State>& state) {
    Key key;
    bool refreshCached = false;
    {
        std::lock_guard lock(state->mutex);
        if (state->line.empty()) return;
        key = std::move(state->line.front());
        state->line.pop_front();
        Job& job = state->jobs[key];
        job.running = true;
        refreshCached = job.refreshCached;
    }
    std::optional<RemoteAnswer> kept;
    if (key.first == RemoteKind::Image && !refreshCached) kept = keptPicture(*state->pictures, key.second);
    RemoteAnswer answer;
    fnd::MaybeError error;
    if (kept) {
        answer = std::move(*kept);
    } else {
        std::tie(answer, error) = download(key);
        // Kept before the job ends, so that whoever asks for it from now on is answered from
        // the disk instead of a second request.
        if (!error && key.first == RemoteKind::Image) state->pictures->storeOnDisk(key.second, answer.bytes);
    }
    std::vector<Waiter> waiters;
    {
        std::lock_guard lock(state->mutex);
        if (auto job = state->jobs.find(key); job != state->jobs.end()) {
            waiters = std::move(job->second.waiters);
            state->jobs.erase(job);
        }
        if (error)
            state->rememberFailure(key, fnd::Clock::shared().now(), FetchLimits::failureSeconds());
        else
            state->failedAt.erase(key);
    }
    for (auto& w : waiters)
        if (w.completion) w.completion(answer, error);
}

void RemoteFetcher::cancel(uint64_t id) {
    Completion dropped;
    {
        std::lock_guard lock(state_->mutex);
        for (auto job = state_->jobs.begin(); job != state_->jobs.end(); ++job) {
            auto& waiters = job->second.waiters;
            auto it = std::find_if(waiters.begin(), waiters.end(), [id](const Waiter& w) { return w.id == id; });
            if (it == waiters.end()) continue;
            if (!job->second.running) dropped = std::move(it->completion);
            waiters.erase(it);
            if (waiters.empty() && !job->second.running) {
                state_->line.erase(std::find(state_->line.begin(), state_->line.end(), job->first));
                state_->jobs.erase(job);
            }
            break;
        }
    }
    // Answered later, from another thread: the caller may hold its own locks around cancel().
    failSoon(std::move(dropped), fetchError(kCancelled, "cancelled"));
}

}  // namespace kinds
