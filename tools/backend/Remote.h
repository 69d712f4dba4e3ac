#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace backendcli {

// An operator command sent to a running server (`--url URL`, setting "backend_url") with
// the operator key ("backend_operator_key", the server's own); the server runs it on its
// service and its output comes back here. File arguments are read on the server's machine;
// `init` and `sample` run only where the data folder is.
int remoteCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);


}  // namespace backendcli
