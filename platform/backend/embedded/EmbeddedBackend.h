#pragma once

#include <memory>
#include <string>

#include "platform/backend/sdk/Client.h"

namespace backend {

class Service;
class ServerCode;
class InProcessTransport;

// The server side of the app the process's service runs (its schema, rules and hooks: a
// ServerCode), set by whoever hosts the service in process (the simulator, tests) before it is
// first asked for, and again after every shared instance was dropped (a simulated restart).
// Unset, the service is a plain records service. A service already open keeps its own.
void setEmbeddedServerCode(std::shared_ptr<const ServerCode> code);

// The service of this process (a shared instance): one SQLite file in the data folder,
// seeded from resources/seed on first start, served on its own thread, and registered with
// fnd::UrlSession for the backend base URL (file URLs and the server clock's Date header).
std::shared_ptr<Service> embeddedService();

// A device on the embedded service keeping its state in `stateFile` under Library. The
// default client is makeEmbeddedClient("BackendClient.json"); tests make peers this way.
// With the setting "backend_url" (a served backend, `backend serve`) the device talks to
// that server over the network instead, and the base URL follows it. The device's state
// belongs to one backend: a served one's is kept beside `stateFile`, in a file named by a
// digest of the server's URL, so each backend has its own installation and session.
std::shared_ptr<Client> makeEmbeddedClient(const std::string& stateFile);

}  // namespace backend
