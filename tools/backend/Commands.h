#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace backend {
class Service;
}

namespace backendcli {

// One operator command on an open service; answers the process exit code.
int run(backend::Service& service, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
void usage(std::ostream& out);

}  // namespace backendcli
