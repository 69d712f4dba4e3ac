#pragma once

#include <ostream>

namespace backendcli {

// `backend serve`: the service of the data folder behind HTTP and WebSocket, listening where
// the settings say ("backend_server_listen", loopback by default). The first line written
// says where it listens; SIGINT or SIGTERM stop it gracefully (answers in flight finish, the
// database is closed). Answers the exit code.
int serve(std::ostream& out, std::ostream& err);

}  // namespace backendcli
