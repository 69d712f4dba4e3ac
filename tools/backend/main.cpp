#include <iostream>
#include <string>
#include <vector>

#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "tools/backend/Commands.h"

int main(int argc, char** argv) {
    auto settings = fnd::Settings::shared();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            backendcli::usage(std::cout);
            return 0;
        }
        if (a.starts_with("--")) {
            const char* one[] = {argv[0], argv[i]};
            settings->applyCommandLine(2, one);
        } else {
            args.push_back(a);
        }
    }
    if (args.empty()) {
        backendcli::usage(std::cerr);
        return 2;
    }
    backend::ServiceConfig config;
    if (auto e = fnd::paths::ensureDirectory(fnd::paths::dataFolder())) {
        std::cerr << "cannot make the data folder: " << e->description << "\n";
        return 1;
    }
    config.databasePath = fnd::paths::join(fnd::paths::dataFolder(), "backend.sqlite");
    config.baseUrl = settings->get("backend_base_url");
    if (config.baseUrl.empty()) config.baseUrl = "https://backend.local";
    auto [service, error] = backend::Service::open(config);
    if (error) {
        std::cerr << "cannot open " << config.databasePath << ": " << error->description << "\n";
        return 1;
    }
    return backendcli::run(*service, args, std::cout, std::cerr);
}
