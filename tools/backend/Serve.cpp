/*
 * Runs the backend in the foreground until a stop signal arrives. The data folder is made first,
 * then the address is bound, then the service is opened with the bound URL, and only then does
 * serving begin. After that the calling thread just waits, and shuts the server down before the
 * service it uses.
 */
#include "servercode/AppServerCode.h"
#include "tools/backend/Serve.h"

#include <pthread.h>
#include <signal.h>

#include <sstream>

#include "platform/backend/server/Server.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "tools/backend/Commands.h"

namespace backendcli {

int serve(std::ostream& out, std::ostream& err) {
    // Blocked before any thread starts, so only the wait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit this mask. Without it, the default action of SIGINT would end the
    // process before the stop steps below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    auto settings = fnd::Settings::shared();
    std::string folder = settings->path("data_folder");
    if (auto e = fnd::paths::ensureDirectory(folder)) {
        err << "cannot make the data folder " << folder << ": " << e->description << "\n";
        return kFailed;
    }
    auto options = backend::ServerOptions::fromSettings(*settings);
    // An empty setting keeps the address that fromSettings chose; a malformed one is a usage
    // error, not a failed run.
    if (auto listen = settings->get("backend_server_listen"); !listen.empty()) {
        if (auto problem = options.setListen(listen)) {
            err << "--listen: " << *problem << "\n";
            return kUsage;
        }
    }
    auto [server, bindError] = backend::Server::bind(options);
    if (bindError) {
        err << bindError->description << "\n";
        return kFailed;
    }
    // Comes after bind because baseUrl is taken from the bound server; an address that cannot be
    // bound also fails before the database is opened.
    auto config = backend::serviceConfigFromSettings(fnd::paths::join(folder, "backend.sqlite"));
    config.baseUrl = server->url();
    config.serverCode = servercode::appServerCode();
    auto [service, openError] = backend::Service::open(config);
    if (openError) {
        err << "cannot open " << config.databasePath << ": " << openError->description << "\n";
        return kFailed;
    }
    // The operator's commands over the network run here, on this service.
    server->setOperatorHandler([service = service](const std::vector<std::string>& args) {
        // The command writes into strings, so its output travels back in the JSON answer instead
        // of appearing on this process's streams. A refused command keeps the preset kUsage.
        std::ostringstream commandOut, commandErr;
        int exit = kUsage;
        if (args.front() == "init" || args.front() == "sample" || args.front() == "serve")
            commandErr << "`" << args.front() << "` runs only on the server's machine\n";
        else
            exit = run(*service, args, commandOut, commandErr);
        return backend::Json{{"exit", exit}, {"out", commandOut.str()}, {"err", commandErr.str()}};
    });
    server->serve(service);
    out << "backend: listening on " << server->url() << " (database " << config.databasePath << ")" << std::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    out << "backend: stopping (" << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ")" << std::endl;
    server->stop();
    // Stopped explicitly: the operator handler captured its own shared_ptr, so the reset below
    // need not be the last release.
    service->stop();
    service.reset();
    out << "backend: stopped" << std::endl;
    return kDone;
}

}  // namespace backendcli
