#include "platform/backend/service/InProcessTransport.h"

#include <chrono>
#include <thread>

#include "platform/backend/service/Service.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"

namespace backend {

Answer InProcessTransport::send(const Request& request) {
    auto& faults = service_->faults();
    double latency = faults.latency();
    // Under the manual clock time only moves with the main loop; a blocking call cannot wait
    // for it, so latency is felt by background calls only.
    if (latency > 0 && !fnd::Clock::shared().isManual())
        std::this_thread::sleep_for(std::chrono::duration<double>(latency));
    if (auto injected = faults.take(request)) return *injected;
    if (inFlight_->load() == 0) return service_->handle(request);
    Answer answer;
    service_->queue()->sync([&] { answer = service_->handle(request); });
    return answer;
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
