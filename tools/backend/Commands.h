#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace backend {
class Service;
}

namespace backendcli {

// Exit codes: done, failed (nothing or only what was confirmed changed), a wrong command line.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// One operator command on an open service; answers the process exit code. The arguments are
// checked whole before anything changes; every write is confirmed on `out`, every error
// goes to `err`.
int run(backend::Service& service, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Checks the command's name and number of arguments without a service: kDone, or the
// message on `err` and kUsage.
int checkCommand(const std::vector<std::string>& args, std::ostream& err);
// Whether the command may make a new database (only init does).
bool createsDatabase(const std::string& command);

void usage(std::ostream& out);

}  // namespace backendcli
