#pragma once

#include <atomic>
#include <memory>

#include "platform/backend/protocol/Transport.h"

namespace backend {

class Service;

// A device's line to a service in the same process. Work runs on the service's own queue;
// blocking sends wait for it there (the main queue is never needed), background sends answer
// on the main queue. Injected faults (Service::faults) apply here, like a network would.
// The line does not keep the service alive: its owner stops it, and a line to a stopped
// service answers as an unreachable one.
class InProcessTransport : public Transport {
public:
    explicit InProcessTransport(const std::shared_ptr<Service>& service);

    Answer send(const Request& request) override;
    void sendAsync(Request request, Completion completion) override;
    void setPushReceiver(const std::string& installationId, const void* owner, PushReceiver receiver) override;
    std::string baseUrl() const override;

    std::shared_ptr<Service> service() const { return service_.lock(); }

    // How long a blocking call waits for a busy or slow service before it answers with a
    // network error (setting "backend_blocking_timeout", seconds).
    static constexpr double kDefaultBlockingTimeout = 15;
    static double blockingTimeout();

private:
    static Answer timedOut();
    std::weak_ptr<Service> service_;
    std::string baseUrl_;
    // Background calls queued or running; while there are none, a blocking call runs on the
    // calling thread under the service's lock, which keeps the order and saves two thread hops.
    std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace backend
