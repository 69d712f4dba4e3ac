// `backend serve` as its own process: killed outright it loses nothing it answered, and a
// stop signal ends it cleanly.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/foundation/Paths.h"
#include "tests/backend/ServedFixture.h"

extern char** environ;

namespace backendtest {
namespace {

using namespace backend;

// One server process on a free loopback port over `dataFolder`; its first line says where.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& dataFolder) {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string folder = "--data_folder=" + dataFolder;
        const char* argv[] = {BACKEND_TOOL, folder.c_str(), "serve", "--listen", "127.0.0.1:0", nullptr};
        EXPECT_EQ(posix_spawn(&pid_, BACKEND_TOOL, &actions, nullptr, const_cast<char**>(argv), environ), 0);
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
    const std::string& url() const { return url_; }
    const std::string& firstLine() const { return firstLine_; }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    std::string firstLine_;
    std::string url_;
};

class ServeProcessTest : public BackendTest {
protected:
    std::shared_ptr<Client> device(const std::string& url, const std::string& name) {
        auto [transport, error] = NetworkTransport::make(url, 5);
        EXPECT_FALSE(error);
        return Client::make(transport, name + ".json");
    }
    std::string folder = fnd::paths::join(env.root(), "served");
};

TEST_F(ServeProcessTest, AKilledServerLosesNothingAndAStopEndsItCleanly) {
    std::string id;
    {
        ServerProcess first(folder);
        ASSERT_FALSE(first.url().empty()) << first.firstLine();
        EXPECT_TRUE(first.firstLine().starts_with("backend: listening on http://127.0.0.1:")) << first.firstLine();
        auto phone = device(first.url(), "phone");
        signUp(phone, "alice");
        auto post = BackendObject::create("TQActivity", phone);
        post->set("content", "kept");
        ASSERT_TRUE(post->save().ok());
        id = post->objectId();
        EXPECT_EQ(first.kill(SIGKILL), 128 + SIGKILL);
    }
    ServerProcess second(folder);
    ASSERT_FALSE(second.url().empty()) << second.firstLine();
    auto phone = device(second.url(), "phone");  // the same device, still signed in
    auto again = BackendObject::withoutData("TQActivity", id, phone);
    ASSERT_TRUE(again->fetch().ok());
    EXPECT_EQ(again->getString("content"), "kept");
    EXPECT_EQ(second.kill(SIGTERM), 0);
    EXPECT_EQ(second.line(), "backend: stopping (SIGTERM)\n");
    EXPECT_EQ(second.line(), "backend: stopped\n");
}

}  // namespace
}  // namespace backendtest
