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

Answer InProcessTransport::send(const Request& request) {
    auto& faults = service_->faults();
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
    if (inFlight_->load() == 0 || service_->queue()->isCurrent()) return service_->handle(request);
    // The service is busy with background work: wait behind it, but not for ever.
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    service_->queue()->async([service = service_, request, answer] { answer->set_value(service->handle(request)); });
    if (future.wait_for(std::chrono::duration<double>(timeout)) != std::future_status::ready) return timedOut();
    return future.get();
}

void InProcessTransport::sendAsync(Request request, Completion completion) {
    auto service = service_;
    double latency = service->faults().latency();
    auto deliver = [latency](Completion completion, Answer answer) {
        auto main = fnd::DispatchQueue::main();
        if (latency > 0)
            main->asyncAfter(latency, [completion = std::move(completion), answer = std::move(answer)] { completion(answer); });
        else
            main->async([completion = std::move(completion), answer = std::move(answer)] { completion(answer); });
    };
    inFlight_->fetch_add(1);
    service->queue()->async([service, inFlight = inFlight_, request = std::move(request),
                             completion = std::move(completion), deliver]() mutable {
        auto injected = service->faults().take(request);
        Answer answer = injected ? std::move(*injected) : service->handle(request);
        inFlight->fetch_sub(1);
        deliver(std::move(completion), std::move(answer));
    });
}

void InProcessTransport::setPushReceiver(const std::string& installationId, const void* owner, PushReceiver receiver) {
    service_->setPushReceiver(installationId, owner, std::move(receiver));
}

std::string InProcessTransport::baseUrl() const { return service_->config().baseUrl; }

}  // namespace backend
