#include "platform/backend/service/InProcessTransport.h"

#include <chrono>
#include <future>
#include <thread>

#include "platform/backend/service/Service.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"

namespace backend {

double InProcessTransport::blockingTimeout() {
    double seconds = fnd::Settings::shared()->getDouble("backend_blocking_timeout", kDefaultBlockingTimeout);
    return seconds > 0 ? seconds : kDefaultBlockingTimeout;
}

Answer InProcessTransport::timedOut() {
    return Answer::unreachable("The backend service did not answer in time.");
}

namespace {
Answer stoppedAnswer() { return Answer::unreachable("The backend service has stopped."); }
}  // namespace

InProcessTransport::InProcessTransport(const std::shared_ptr<Service>& service)
    : service_(service), baseUrl_(service ? service->config().baseUrl : std::string()) {}

Answer InProcessTransport::send(const Request& request) {
    auto service = service_.lock();
    if (!service || service->stopped()) return stoppedAnswer();
    auto& faults = service->faults();
    double latency = faults.latency();
    double timeout = blockingTimeout();
    // Under the manual clock time only moves with the main loop; a blocking call cannot wait
    // for it, so latency is felt by background calls only. A service slower than the timeout
    // answers as a network would: with an error once the caller stops waiting.
    if (latency > 0 && !fnd::Clock::shared().isManual()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(latency, timeout)));
        if (latency >= timeout) return timedOut();
    }
    if (auto injected = faults.take(request)) return *injected;
    if (inFlight_->load() == 0 || service->onQueue()) return service->handleShared(request);
    // The service is busy with background work: wait behind it, but not for ever. The work
    // holds the service weakly, like every piece of work on its queue.
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    bool queued = service->enqueue([weak = service_, request, answer] {
        auto s = weak.lock();
        answer->set_value(s ? s->handleShared(request) : stoppedAnswer());
    });
    if (!queued) return stoppedAnswer();
    if (future.wait_for(std::chrono::duration<double>(timeout)) != std::future_status::ready) return timedOut();
    return future.get();
}

void InProcessTransport::sendAsync(Request request, Completion completion) {
    auto deliver = [](double latency, Completion completion, Answer answer) {
        auto main = fnd::DispatchQueue::main();
        if (latency > 0)
            main->asyncAfter(latency, [completion = std::move(completion), answer = std::move(answer)]() mutable {
                completion(std::move(answer));
            });
        else
            main->async([completion = std::move(completion), answer = std::move(answer)]() mutable {
                completion(std::move(answer));
            });
    };
    auto service = service_.lock();
    if (!service) {
        deliver(0, std::move(completion), stoppedAnswer());
        return;
    }
    double latency = service->faults().latency();
    inFlight_->fetch_add(1);
    // The work holds the service weakly: the queue never keeps alive what owns it.
    auto shared = std::make_shared<std::pair<Request, Completion>>(std::move(request), std::move(completion));
    bool queued = service->enqueue([weak = service_, inFlight = inFlight_, shared, deliver, latency] {
        Answer answer = stoppedAnswer();
        if (auto s = weak.lock()) {
            auto injected = s->faults().take(shared->first);
            answer = injected ? std::move(*injected) : s->handleShared(shared->first);
        }
        inFlight->fetch_sub(1);
        deliver(latency, std::move(shared->second), std::move(answer));
    });
    if (!queued) {
        inFlight_->fetch_sub(1);
        deliver(0, std::move(shared->second), stoppedAnswer());
    }
}

void InProcessTransport::setPushReceiver(const std::string& installationId, const void* owner, PushReceiver receiver) {
    if (auto service = service_.lock()) service->setPushReceiver(installationId, owner, std::move(receiver));
}

std::string InProcessTransport::baseUrl() const { return baseUrl_; }

}  // namespace backend
