#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace phone {

struct Options {
    bool help = false;
    bool headless = false;
    bool verbose = false;        // debug lines also on standard error (they always go to the log)
    std::string device;          // empty: the default device folder
    std::string script;          // empty: standard input (headless)
    int scale = 2;               // window pixels per point
    std::vector<std::string> settings;  // --key=value, handed to the settings
};

// Parses the command line; an error text when it is not understood.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
void printHelp(std::ostream& out);

}  // namespace phone
