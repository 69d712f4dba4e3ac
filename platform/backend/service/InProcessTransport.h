#pragma once

#include <memory>

#include "platform/backend/protocol/Transport.h"

namespace backend {

class Service;

// A device's line to a service in the same process. Work runs on the service's own queue;
// blocking sends wait for it there (the main queue is never needed), background sends answer
// on the main queue. Injected faults (Service::faults) apply here, like a network would.
class InProcessTransport : public Transport {
public:
    explicit InProcessTransport(std::shared_ptr<Service> service) : service_(std::move(service)) {}

    Answer send(const Request& request) override;
    void sendAsync(Request request, Completion completion) override;
    void setPushReceiver(const std::string& installationId, PushReceiver receiver) override;
    std::string baseUrl() const override;

    std::shared_ptr<Service> service() const { return service_; }

private:
    std::shared_ptr<Service> service_;
};

}  // namespace backend
