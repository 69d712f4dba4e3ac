#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/backend/network/ServerAddress.h"
#include "platform/backend/protocol/Transport.h"
#include "platform/foundation/Error.h"

namespace backend {

class RequestLine;
class PushLine;

// A device's line to a served backend (`tools/backend serve`): each request is a POST on
// one kept-alive connection, in the order made; pushes, messaging events and receipts come
// on one WebSocket that is made again with back-off when it drops (or goes silent for
// "backend_push_silence_seconds", 20 by default). A server that cannot be
// reached, or answers nothing within the timeout ("backend_blocking_timeout", seconds),
// gives the same not-connected error as a stopped service in process. One I/O thread.
class NetworkTransport : public Transport {
public:
    static std::pair<std::shared_ptr<NetworkTransport>, fnd::MaybeError> make(const std::string& url);
    static std::pair<std::shared_ptr<NetworkTransport>, fnd::MaybeError> make(const std::string& url, double timeoutSeconds);
    ~NetworkTransport() override;

    Answer send(const Request& request) override;
    void sendAsync(Request request, Completion completion) override;
    void setPushReceiver(const std::string& key, const void* owner, PushReceiver receiver) override;
    std::string baseUrl() const override { return address_.url; }
    void setDeviceIdentity(const Request& identity) override;
    void setLinkObserver(const void* owner, LinkObserver observer) override;

    // Whether the push line is open now.
    bool linkUp() const;

    static constexpr double kDefaultTimeout = 15;

private:
    struct Io;
    NetworkTransport(ServerAddress address, double timeoutSeconds);

    ServerAddress address_;
    double timeout_;
    std::shared_ptr<Io> io_;  // shared with the thread, which may outlive a transport let go on it
    std::shared_ptr<RequestLine> requests_;
    std::shared_ptr<PushLine> pushes_;
    std::thread thread_;
};

}  // namespace backend
