/*
 * Keeps one job per URL with its waiters, and a line of URLs not yet started. A new URL queues one
 * task on the global queue; a task takes the front of the line, sends the request, decodes the
 * answer, removes the job and answers its waiters. A job that isn't running has its URL in the
 * line exactly once, and jobs, line and failure times change only under the state's mutex. Tasks
 * share ownership of the state, so they can finish after the downloader is gone.
 */
#include "platform/kinds/image/ImageDownloader.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UrlSession.h"

namespace kinds {

namespace {

struct Waiter {
    uint64_t id;
    ImageDownloader::Completion completion;
};

// One URL on its way, with everyone waiting for it.
struct Job {
    std::vector<Waiter> waiters;
    bool running = false;
};

// A negative setting gives the fallback, but zero is kept: zero failure seconds means a failed URL
// may be asked for again at once.
double setting(const char* key, double fallback) {
    double value = fnd::Settings::shared()->getDouble(key, fallback);
    return value >= 0 ? value : fallback;
}

// Answers through the queue because download() calls this while holding the lock; a completion run
// directly there could deadlock by calling back into the downloader.
void failSoon(ImageDownloader::Completion completion, fnd::Error error) {
    if (!completion) return;
    fnd::DispatchQueue::global()->async(
        [completion = std::move(completion), error = std::move(error)] { completion(nullptr, {}, error); });
}

}  // namespace

struct ImageDownloader::State {
    std::mutex mutex;
    std::deque<std::string> waiting;  // URLs in line
    std::map<std::string, Job> jobs;  // waiting or running
    std::map<std::string, double> failedAt;
    UrlFilter filter;
    uint64_t nextId = 1;
};

std::shared_ptr<ImageDownloader> ImageDownloader::shared() { return fnd::Singletons::shared<ImageDownloader>(); }

ImageDownloader::ImageDownloader() : state_(std::make_shared<State>()) {}

ImageDownloader::~ImageDownloader() {
    // Waiting requests are dropped; running ones finish on their own threads.
    std::map<std::string, Job> dropped;
    // The map of dropped jobs is declared before this lock and so destroyed after it, which lets
    // go of the waiters' completions, uncalled, with the mutex already released.
    std::lock_guard lock(state_->mutex);
    for (auto it = state_->jobs.begin(); it != state_->jobs.end();) {
        if (it->second.running) {
            ++it;
            continue;
        }
        // The iterator moves on before its node is taken out, so the loop goes on from a valid
        // place.
        dropped.insert(state_->jobs.extract(it++));
    }
    state_->waiting.clear();
}

void ImageDownloader::setUrlFilter(UrlFilter filter) {
    std::lock_guard lock(state_->mutex);
    state_->filter = std::move(filter);
}

uint64_t ImageDownloader::download(const std::string& url, bool highPriority, Completion completion) {
    const double now = fnd::Clock::shared().now();
    const double memory = setting("remote_image_failure_seconds", kDefaultFailureMemory);
    uint64_t id;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextId++;
        // The filter runs under the lock, so it must not call back into this downloader.
        if (state_->filter && !state_->filter(url)) {
            failSoon(std::move(completion), fnd::Error(kRefused, kErrorDomain, "not a picture this app fetches"));
            return id;
        }
        // With a memory of 60 seconds, a URL that failed at 1000 is refused until 1060 and asked
        // for again from then on.
        if (auto failed = state_->failedAt.find(url); failed != state_->failedAt.end() && now - failed->second < memory) {
            failSoon(std::move(completion), fnd::Error(kFailedLately, kErrorDomain, "failed lately"));
            return id;
        }
        if (auto job = state_->jobs.find(url); job != state_->jobs.end()) {
            job->second.waiters.push_back({id, std::move(completion)});
            if (highPriority && !job->second.running) {
                // A job that isn't running is still in the line, so the search finds it. Moving it
                // to the front raises it for its earlier waiters too.
                state_->waiting.erase(std::find(state_->waiting.begin(), state_->waiting.end(), url));
                state_->waiting.push_front(url);
            }
            return id;
        }
        state_->jobs[url].waiters.push_back({id, std::move(completion)});
        if (highPriority)
            state_->waiting.push_front(url);
        else
            state_->waiting.push_back(url);
    }
    // Each task takes whichever URL is first in line when a thread is free.
    fnd::DispatchQueue::global()->async([state = state_] {
        std::string url;
        {
            std::lock_guard lock(state->mutex);
            // Cancelling takes a URL out of the line but leaves its queued task, so a task may
            // find nothing to do.
            if (state->waiting.empty()) return;
            url = std::move(state->waiting.front());
            state->waiting.pop_front();
            // Marked under the same lock that takes the URL off the line, so that nobody searches
            // the line for it afterwards.
            state->jobs[url].running = true;
        }
        fnd::UrlRequest request;
        request.url = url;
        request.timeoutSeconds = kTimeout;
        // A setting of zero becomes a cap of one byte.
        request.maxBodyBytes = static_cast<size_t>(std::max(1.0, setting("remote_image_max_bytes", kDefaultMaxBytes)));
        auto [response, error] = fnd::UrlSession::shared()->sendBlocking(request);
        ui::ImagePtr image;
        fnd::Data bytes;
        if (!error && response) {
            if (response->status < 200 || response->status >= 300) {
                // The HTTP status itself is the error code, for example 404, in the same domain as
                // the small codes of this class.
                error = fnd::Error(response->status, kErrorDomain, "HTTP status " + std::to_string(response->status));
            } else {
                image = ui::Image::fromData(response->body);
                if (image)
                    bytes = std::move(response->body);
                else
                    error = fnd::Error(kNotAnImage, kErrorDomain, "the answer is not a picture");
            }
        }
        std::vector<Waiter> waiters;
        {
            std::lock_guard lock(state->mutex);
            // Taking the waiters, removing the job and noting the outcome happen under one lock. A
            // request for this URL therefore either joins in time to be answered below, or comes
            // later and finds the job gone and the failure time up to date.
            if (auto job = state->jobs.find(url); job != state->jobs.end()) {
                waiters = std::move(job->second.waiters);
                state->jobs.erase(job);
            }
            if (error)
                state->failedAt[url] = fnd::Clock::shared().now();
            else
                state->failedAt.erase(url);
        }
        // Completions run without the lock, so they may start or cancel downloads.
        for (auto& w : waiters)
            if (w.completion) w.completion(image, bytes, error);
    });
    return id;
}

// Searches the waiters of the jobs for the id. An unknown id, or one whose waiters were already
// taken for answering, changes nothing.
void ImageDownloader::cancel(uint64_t id) {
    Completion dropped;
    {
        std::lock_guard lock(state_->mutex);
        for (auto job = state_->jobs.begin(); job != state_->jobs.end(); ++job) {
            auto& waiters = job->second.waiters;
            auto it = std::find_if(waiters.begin(), waiters.end(), [id](const Waiter& w) { return w.id == id; });
            if (it == waiters.end()) continue;
            if (!job->second.running) dropped = std::move(it->completion);
            waiters.erase(it);
            // The job goes only with its last waiter, and only before it runs. A running job left
            // without waiters still finishes and updates the failure times.
            if (waiters.empty() && !job->second.running) {
                state_->waiting.erase(std::find(state_->waiting.begin(), state_->waiting.end(), job->first));
                state_->jobs.erase(job);
            }
            break;
        }
    }
    // Called after the lock is released, on the thread that cancels.
    if (dropped) dropped(nullptr, {}, fnd::Error(kCancelled, kErrorDomain, "cancelled"));
}

}  // namespace kinds
