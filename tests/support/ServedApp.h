#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/backend/server/Server.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Settings.h"
#include "servercode/AppServerCode.h"

namespace testenv {

// The app's backend served as `backend serve` runs it, for tests whose devices reach it over the
// network. Bound first, so a test may put a proxy in front of its port before it serves.

// A server on a free loopback port with two I/O threads; null (and the test failed) when none.
inline std::unique_ptr<backend::Server> bindLoopback() {
    backend::ServerOptions options;
    options.port = 0;
    options.threads = 2;
    auto [bound, error] = backend::Server::bind(options);
    EXPECT_FALSE(error) << error->description;
    return std::move(bound);
}

// The service on `databasePath` with the app's server code, served by `server`: its file URLs,
// and the devices' "backend_url", are `url` (the server's own, or a proxy's in front of it).
// Null (and the test failed) when it does not open.
inline std::shared_ptr<backend::Service> serveApp(backend::Server& server, const std::string& databasePath,
                                                  const std::string& url) {
    auto config = backend::serviceConfigFromSettings(databasePath);
    config.serverCode = servercode::appServerCode();
    config.baseUrl = url;
    auto [opened, error] = backend::Service::open(config);
    EXPECT_FALSE(error) << error->description;
    if (!opened) return nullptr;
    server.serve(opened);
    fnd::Settings::shared()->set("backend_url", url);
    return opened;
}

}  // namespace testenv
