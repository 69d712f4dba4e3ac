/*
 * Passes the arguments, without the program name, on and returns the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/backend/CommandLine.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return backendcli::runCommandLine(args, std::cout, std::cerr);
}
