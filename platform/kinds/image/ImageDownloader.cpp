#include "platform/kinds/image/ImageDownloader.h"

#include <set>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UrlSession.h"

namespace kinds {

struct ImageDownloader::State {
    std::mutex mutex;
    std::deque<Job> waiting;
    std::set<uint64_t> cancelledRunning;
    std::set<uint64_t> running;
    uint64_t nextId = 1;
};

std::shared_ptr<ImageDownloader> ImageDownloader::shared() { return fnd::Singletons::shared<ImageDownloader>(); }

ImageDownloader::ImageDownloader() : state_(std::make_shared<State>()) {}

ImageDownloader::~ImageDownloader() {
    // Waiting requests are dropped; running ones finish on their own threads.
    std::deque<Job> dropped;
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->waiting);
}

uint64_t ImageDownloader::download(const std::string& url, bool highPriority, Completion completion) {
    uint64_t id;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextId++;
        Job job{id, url, std::move(completion)};
        if (highPriority)
            state_->waiting.push_front(std::move(job));
        else
            state_->waiting.push_back(std::move(job));
    }
    // Each task takes whichever job is first in line when a thread is free.
    fnd::DispatchQueue::global()->async([state = state_] {
        Job job;
        {
            std::lock_guard lock(state->mutex);
            if (state->waiting.empty()) return;
            job = std::move(state->waiting.front());
            state->waiting.pop_front();
            state->running.insert(job.id);
        }
        fnd::UrlRequest request;
        request.url = job.url;
        auto [response, error] = fnd::UrlSession::shared()->sendBlocking(request);
        ui::ImagePtr image;
        fnd::Data bytes;
        if (!error && response) {
            if (response->status < 200 || response->status >= 300) {
                error = fnd::Error(response->status, kErrorDomain, "HTTP status " + std::to_string(response->status));
            } else {
                image = ui::Image::fromData(response->body);
                if (image)
                    bytes = std::move(response->body);
                else
                    error = fnd::Error(kNotAnImage, kErrorDomain, "the answer is not a picture");
            }
        }
        bool cancelled;
        {
            std::lock_guard lock(state->mutex);
            state->running.erase(job.id);
            cancelled = state->cancelledRunning.erase(job.id) > 0;
        }
        if (!cancelled && job.completion) job.completion(image, std::move(bytes), std::move(error));
    });
    return id;
}

void ImageDownloader::cancel(uint64_t id) {
    Completion dropped;
    {
        std::lock_guard lock(state_->mutex);
        for (auto it = state_->waiting.begin(); it != state_->waiting.end(); ++it) {
            if (it->id != id) continue;
            dropped = std::move(it->completion);
            state_->waiting.erase(it);
            break;
        }
        if (!dropped && state_->running.count(id)) state_->cancelledRunning.insert(id);
    }
    if (dropped) dropped(nullptr, {}, fnd::Error(kCancelled, kErrorDomain, "cancelled"));
}

}  // namespace kinds
