#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace backendcli {

// The whole command line (without the program name): --key=value options for any setting
// (--data_folder=DIR, --backend_base_url=URL, ...), then the command. Only `init` makes a
// database; every other command needs the one in the data folder. Answers the exit code.
int runCommandLine(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);

}  // namespace backendcli
