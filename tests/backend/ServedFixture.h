#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend/network/NetworkTransport.h"
#include "platform/backend/server/Server.h"
#include "platform/foundation/RunLoop.h"
#include "tests/backend/BackendFixture.h"

namespace backendtest {

// The test's service served on a free loopback port, and devices that reach it over the
// network (each with its own connection, WebSocket and state file).
class ServedTest : public BackendTest {
protected:
    void SetUp() override { serve(); }
    void TearDown() override { server.reset(); }

    static backend::ServerOptions loopback() {
        backend::ServerOptions options;
        options.port = 0;
        options.threads = 2;
        return options;
    }
    void serve(backend::ServerOptions options = loopback()) {
        auto [bound, error] = backend::Server::bind(options);
        ASSERT_FALSE(error) << error->description;
        server = std::move(bound);
        server->serve(service());
    }
    std::shared_ptr<backend::Client> remote(const std::string& name) {
        auto [transport, error] = backend::NetworkTransport::make(server->url(), 5);
        EXPECT_FALSE(error);
        return backend::Client::make(transport, name + ".json");
    }
    static bool lineUp(const std::shared_ptr<backend::Client>& client) {
        return std::static_pointer_cast<backend::NetworkTransport>(client->transport())->linkUp();
    }
    // Real sockets: runs the main loop until `done`, waiting (boundedly) for what the network
    // brings; the manual clock holds still meanwhile.
    static bool arrives(const std::function<bool()>& done) {
        auto& loop = fnd::RunLoop::main();
        loop.beginExternalWork();
        bool ok = loop.runUntil(done, 10);
        loop.endExternalWork();
        return ok;
    }

    std::unique_ptr<backend::Server> server;
};

}  // namespace backendtest
