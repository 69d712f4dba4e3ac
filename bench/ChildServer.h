#pragma once

// A served backend in a child process, so its memory can be read apart from the devices that
// load it, and the set-up every served bench shares.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/server/Server.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

namespace benchserver {

// A value of /proc/PID/status in kB ("VmRSS", "VmHWM").
inline double statusMegabytes(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + ":")) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

// The high-water mark starts again from the resident memory now.
inline void resetPeak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

// A fresh folder under the temp folder named `prefix` and this process's id, with the settings
// pointing there and this thread as the main run loop. Answers the folder.
inline std::string prepareRoot(const std::string& prefix) {
    const std::string root =
        (std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/data");
    fnd::RunLoop::main().adoptCurrentThread();
    auto settings = fnd::Settings::shared();
    settings->set("app_home", root + "/home");
    settings->set("data_folder", root + "/data");
    settings->set("keychain_folder", root + "/keychain");
    return root;
}

// A free port on loopback; every simulated device comes from there, so the one address may
// hold every connection.
inline backend::ServerOptions loopbackOptions() {
    backend::ServerOptions options;
    options.port = 0;
    options.maxConnectionsPerAddress = options.maxConnections;
    return options;
}

// What the child serves, and the words after its port it tells the parent (session tokens).
struct Served {
    std::unique_ptr<backend::Server> server;
    std::shared_ptr<backend::Service> service;
    std::vector<std::string> tokens;
};

// The parent's handle on a child process serving what `start` makes in a root named `prefix`
// (`start` may _exit on a failure). The child serves until the parent stops it.
class ChildServer {
public:
    ChildServer(const std::string& prefix, std::function<Served(const std::string& root)> start) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0) return;
        if (::pipe(fromChild) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            serveChild(prefix, start, toChild[0], fromChild[1]);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        toChild_ = toChild[1];
        fromChild_ = fromChild[0];
        if (pid_ < 0) return;
        std::string hello;
        for (char c; ::read(fromChild_, &c, 1) == 1 && c != '\n';) hello += c;
        std::istringstream words(hello);
        int port = 0;
        words >> port;
        port_ = uint16_t(port);
        for (std::string token; words >> token;) tokens_.push_back(token);
    }
    ~ChildServer() { stop(); }
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    // Whether the child came up and told its port and `tokens` tokens.
    bool started(size_t tokens) const { return pid_ > 0 && port_ != 0 && tokens_.size() == tokens; }
    pid_t pid() const { return pid_; }
    uint16_t port() const { return port_; }
    const std::vector<std::string>& tokens() const { return tokens_; }

    // Closing its pipe ends the child's serving; waits for it to be gone.
    void stop() {
        if (toChild_ >= 0) ::close(toChild_);
        toChild_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        if (fromChild_ >= 0) ::close(fromChild_);
        fromChild_ = -1;
    }

private:
    [[noreturn]] static void serveChild(const std::string& prefix, const std::function<Served(const std::string&)>& start,
                                        int in, int out) {
        const std::string root = prepareRoot(prefix);
        Served served = start(root);
        std::string hello = std::to_string(served.server->port());
        for (const auto& token : served.tokens) hello += " " + token;
        hello += "\n";
        if (::write(out, hello.data(), hello.size()) != ssize_t(hello.size())) ::_exit(8);
        char byte;
        while (::read(in, &byte, 1) > 0) {
        }
        served.server->stop();
        served.service->stop();
        std::filesystem::remove_all(root);
        ::_exit(0);
    }

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    uint16_t port_ = 0;
    std::vector<std::string> tokens_;
};

// The child's resident memory before `work` and its high-water mark while `work` runs.
struct MemoryFigures {
    double idle = 0;
    double peak = 0;
};

inline MemoryFigures measureChild(pid_t pid, const std::function<void()>& work) {
    MemoryFigures figures;
    figures.idle = statusMegabytes(pid, "VmRSS");
    resetPeak(pid);
    work();
    figures.peak = statusMegabytes(pid, "VmHWM");
    return figures;
}

inline void reportMemory(benchmark::State& state, const MemoryFigures& figures) {
    state.counters["server_idle_mb"] = figures.idle;
    state.counters["server_peak_mb"] = figures.peak;
    state.counters["peak_over_idle_mb"] = figures.peak - figures.idle;
}

}  // namespace benchserver
