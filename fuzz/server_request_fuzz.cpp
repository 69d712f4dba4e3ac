// The server's side of a request: HTTP bytes (or, with the first byte odd, the JSON body of a
// POST to the protocol's path) parsed, routed and answered by a service opened fresh for this
// run in a temporary folder. Whatever comes in, the answer is a response, never a crash.
// So that the handlers behind the session check are reached too, "@session@" in a JSON body
// stands for the session of an account signed up when the run starts. That account signs in
// from an installation of its own, as a phone does: the inputs' wrong passwords for it are a
// guesser's elsewhere and never lock the harness out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <boost/beast/http.hpp>

#include "platform/backend/server/HttpRoutes.h"
#include "platform/backend/server/ServerState.h"
#include "platform/backend/server/WorkerPool.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/users/UserAccounts.h"
#include "servercode/AppServerCode.h"

namespace {

namespace http = boost::beast::http;

constexpr size_t kMaxBodyBytes = 256 * 1024;
constexpr const char* kSessionMark = "@session@";

struct Served {
    std::filesystem::path folder;
    std::shared_ptr<backend::Service> service;
    std::shared_ptr<backend::ServerState> state;
    std::string sessionToken;

    Served() {
        char pattern[] = "/tmp/server_request_fuzz.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        backend::ServiceConfig config;
        config.databasePath = (folder / "backend.sqlite").string();
        config.appId = "fuzz-app";
        config.clientKey = "fuzz-key";
        config.serverCode = servercode::appServerCode();
        auto [opened, error] = backend::Service::open(config);
        if (error) std::abort();
        service = opened;
        backend::ServerOptions options;
        options.maxBodyBytes = kMaxBodyBytes;
        options.operatorKey = "fuzz-operator";
        state = std::make_shared<backend::ServerState>(
            service, options, [](const std::vector<std::string>&) { return backend::Json{{"exit", 0}}; },
            std::make_shared<backend::WorkerPool>(1));
        signIn("users.signUp");
    }
    // The account's session, signed in again when an input ended it (a log-out).
    const std::string& session() {
        bool live = false;
        {
            std::lock_guard lock(service->lock());
            live = service->users().userForToken(sessionToken).has_value();
        }
        if (!live) signIn("users.logIn");
        return sessionToken;
    }
    void signIn(const char* kind) {
        backend::Request request;
        request.kind = kind;
        request.appId = "fuzz-app";
        request.clientKey = "fuzz-key";
        request.installationId = "fuzz-harness-installation";
        request.installationSecret = "fuzz-harness-secret";
        backend::Json account{{"username", "fuzz"}, {"password", "fuzz-password"}};
        request.body = request.kind == "users.signUp" ? backend::Json{{"fields", account}} : account;
        auto answer = service->handle(request);
        if (!answer.ok()) {
            std::fprintf(stderr, "server_request_fuzz: %s failed: %s\n", kind, answer.message.c_str());
            std::abort();
        }
        sessionToken = answer.body.value("sessionToken", "");
    }
    ~Served() {
        state.reset();
        service->stop();
        service.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Served& served() {
    static Served instance;
    return instance;
}

void answer(backend::http_routes::HttpRequest& request) {
    auto response = backend::http_routes::answer(*served().state, request);
    if (response.result_int() < 100 || response.result_int() > 599) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        for (auto at = rest.find(kSessionMark); at != std::string::npos; at = rest.find(kSessionMark, at)) {
            const std::string& token = served().session();
            rest.replace(at, std::strlen(kSessionMark), token);
            at += token.size();
        }
        backend::http_routes::HttpRequest request{http::verb::post, backend::http_routes::kApiPath, 11};
        request.body() = std::move(rest);
        request.prepare_payload();
        answer(request);
        return 0;
    }
    http::request_parser<http::string_body> parser;
    parser.header_limit(16 * 1024);
    parser.body_limit(kMaxBodyBytes);
    parser.eager(true);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(rest), ec);
    if (ec || !parser.is_done()) return 0;
    auto request = parser.release();
    answer(request);
    return 0;
}
