#pragma once
// `backend serve` as a process of its own, for tests that kill it outright or signal it.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace backendtest {

// One server process on a free loopback port over `dataFolder`; its first line says where.
class ServerProcess {
public:
    // `options`: settings as the command line takes them ("--name=value").
    explicit ServerProcess(const std::string& dataFolder, const std::vector<std::string>& options = {}) {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string folder = "--data_folder=" + dataFolder;
        std::vector<const char*> argv{BACKEND_TOOL, folder.c_str()};
        for (const auto& option : options) argv.push_back(option.c_str());
        for (const char* word : {"serve", "--listen", "127.0.0.1:0"}) argv.push_back(word);
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, BACKEND_TOOL, &actions, nullptr, const_cast<char**>(argv.data()), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output_ = ::fdopen(out[0], "r");
        firstLine_ = line();
        auto at = firstLine_.find("http://");
        if (at != std::string::npos) url_ = firstLine_.substr(at, firstLine_.find(' ', at) - at);
    }
    ~ServerProcess() {
        if (pid_ > 0) kill(SIGKILL);
        if (output_) ::fclose(output_);
    }
    std::string line() {
        char buffer[512];
        if (!output_ || !::fgets(buffer, sizeof buffer, output_)) return {};
        return buffer;
    }
    // The exit status (or 128 + the signal).
    int kill(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The exit status once the process ends within `seconds` of the signal; -1 when it does not
    // (it is then killed outright).
    int stopWithin(int signal, double seconds) {
        ::kill(pid_, signal);
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& url() const { return url_; }
    uint16_t port() const { return uint16_t(std::stoi(url_.substr(url_.rfind(':') + 1))); }
    const std::string& firstLine() const { return firstLine_; }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    std::string firstLine_;
    std::string url_;
};

}  // namespace backendtest
