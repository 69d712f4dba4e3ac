/*
 * Turns the backend tool's arguments into settings plus a command and runs it, answering an exit
 * code. Short option words are first rewritten to setting names, then options are moved into the
 * shared settings and the remaining words form the command. "serve" goes its own way; other
 * commands are checked and then go to a remote server if "backend_url" is set, or else to a
 * service opened on the database in the data folder. Options must be taken before that choice,
 * since it reads the settings they fill.
 */
#include "servercode/AppServerCode.h"
#include "tools/backend/CommandLine.h"

#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "tools/backend/Commands.h"
#include "tools/backend/Remote.h"
#include "tools/backend/Serve.h"

namespace backendcli {

namespace {

// Takes the options out of `argv` into the settings; answers the remaining arguments, or
// nothing after writing why to `err`. "--" ends the options.
std::optional<std::vector<std::string>> takeOptions(const std::vector<std::string>& argv, std::ostream& err) {
    auto settings = fnd::Settings::shared();
    std::vector<std::string> args;
    bool options = true;
    for (const auto& a : argv) {
        if (!options || !a.starts_with("--")) {
            args.push_back(a);
            continue;
        }
        if (a == "--") {
            options = false;
            continue;
        }
        auto eq = a.find('=');
        // For "--data_folder=x" the "=" is at index 13, so 11 characters from index 2 give
        // "data_folder". Without "=" the rest of the word is the key.
        std::string key = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        if (key.empty() || !settings->has(key)) {
            err << "unknown option " << a.substr(0, eq) << "\n";
            return std::nullopt;
        }
        if (eq == std::string::npos) {
            err << "option --" << key << " needs a value: --" << key << "=VALUE\n";
            return std::nullopt;
        }
        // Splits at the first "=", so a value may itself contain one, and may be empty.
        settings->set(key, a.substr(eq + 1));
    }
    return args;
}

// `--listen HOST:PORT` and `--url URL` are the serve command's and the remote operator's
// words for the settings "backend_server_listen" and "backend_url".
std::vector<std::string> namedOptions(const std::vector<std::string>& argv) {
    std::vector<std::string> out;
    for (size_t i = 0; i < argv.size(); ++i) {
        bool matched = false;
        for (auto [word, key] : {std::pair{"--listen", "backend_server_listen"}, std::pair{"--url", "backend_url"}}) {
            std::string w = word;
            if (argv[i] == w && i + 1 < argv.size()) {
                // Takes the next word as the value and steps over it, so "--url X" becomes the
                // single word "--backend_url=X". If no word follows, the option is passed on
                // unchanged.
                out.push_back("--" + std::string(key) + "=" + argv[++i]);
                matched = true;
            } else if (argv[i].starts_with(w + "=")) {
                out.push_back("--" + std::string(key) + "=" + argv[i].substr(w.size() + 1));
                matched = true;
            }
            if (matched) break;
        }
        if (!matched) out.push_back(argv[i]);
    }
    return out;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& given, std::ostream& out, std::ostream& err) {
    auto argv = namedOptions(given);
    // Looked for before the options are taken, so help is shown even beside an option that would
    // be refused.
    for (const auto& a : argv) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            usage(out);
            return kDone;
        }
    }
    auto args = takeOptions(argv, err);
    if (!args) return kUsage;
    if (args->empty()) {
        usage(err);
        return kUsage;
    }
    if (args->front() == "serve") {
        if (args->size() > 1) {
            err << "usage: backend serve [--listen HOST:PORT]\n";
            return kUsage;
        }
        return serve(out, err);
    }
    // Comes before both the remote and the local path, so a refused command contacts no server and
    // creates no folder.
    if (int code = checkCommand(*args, err)) return code;
    if (!fnd::Settings::shared()->get("backend_url").empty())
        return remoteCommand(*args, out, err);

    auto settings = fnd::Settings::shared();
    std::string folder = settings->path("data_folder");
    if (folder.empty()) {
        err << "no data folder: set --data_folder=DIR\n";
        return kUsage;
    }
    backend::ServiceConfig config;
    config.databasePath = fnd::paths::join(folder, "backend.sqlite");
    config.baseUrl = settings->get("backend_base_url");
    if (config.baseUrl.empty()) config.baseUrl = "https://backend.local";
    config.serverCode = servercode::appServerCode();
    // Commands that create the database may make the folder. The others need an existing file, so
    // a mistyped folder ends in an error and not in a new database.
    if (createsDatabase(args->front())) {
        if (auto e = fnd::paths::ensureDirectory(folder)) {
            err << "cannot make the data folder: " << e->description << "\n";
            return kFailed;
        }
    } else if (!fnd::paths::fileExists(config.databasePath)) {
        err << "no database at " << config.databasePath << ": run `backend init` first\n";
        return kFailed;
    }
    auto [service, error] = backend::Service::open(config);
    if (error) {
        err << "cannot open " << config.databasePath << ": " << error->description << "\n";
        return kFailed;
    }
    return run(*service, *args, out, err);
}

}  // namespace backendcli
