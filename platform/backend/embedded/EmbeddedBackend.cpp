#include "platform/backend/embedded/EmbeddedBackend.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/backend/network/NetworkTransport.h"
#include "platform/backend/service/InProcessTransport.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/users/UserAccounts.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UrlSession.h"

namespace backend {

namespace {

void stopAtExit();

// The server code the next service opened in process runs.
struct EmbeddedServerCode {
    std::shared_ptr<const ServerCode> code;
};

// The process's service, as a shared instance (tests reset it with the other singletons).
// It owns the service: it stops it when it goes, and before the process's static teardown
// (the crypto library's own exit clean-up must not run under a request still in flight).
struct EmbeddedService {
    std::shared_ptr<Service> service;

    ~EmbeddedService() {
        if (service) service->stop();
    }
    void stop() {
        if (service) service->stop();
    }

    EmbeddedService() {
        auto settings = fnd::Settings::shared();
        ServiceConfig config = serviceConfigFromSettings(fnd::paths::join(fnd::paths::dataFolder(), "backend.sqlite"));
        config.serverCode = fnd::Singletons::shared<EmbeddedServerCode>()->code;
        auto [opened, error] = Service::open(config);
        if (error) {
            fnd::Log::line("backend: cannot open the service: " + error->localizedDescription());
            return;
        }
        service = opened;
        static fnd::OnceFlag registered;
        fnd::dispatchOnce(registered, [] {
            // Exit handlers run in reverse order of registration: the crypto library's (made
            // when it starts) then runs after this one.
            OPENSSL_init_crypto(0, nullptr);
            std::atexit(stopAtExit);
        });
        // The seeded welcome account is the first-run chat partner unless a setting names one.
        if (settings->get("welcome_account_id").empty()) {
            std::lock_guard lock(service->lock());
            if (auto welcome = service->users().findBy("username", "welcome")) settings->set("welcome_account_id", welcome->objectId);
        }
        std::weak_ptr<Service> weak = service;
        fnd::UrlSession::shared()->registerHandler(
            service->config().baseUrl,
            [weak](const fnd::UrlRequest& request) -> std::pair<std::optional<fnd::UrlResponse>, fnd::MaybeError> {
                auto s = weak.lock();
                if (!s || s->faults().unreachable())
                    return {std::nullopt, fnd::Error(fnd::url_error::kCannotConnect, fnd::kUrlErrorDomain,
                                                     "The backend service cannot be reached.")};
                return {s->answerHttp(request), std::nullopt};
            });
    }
};

struct DefaultClientHolder {
    std::shared_ptr<Client> client = makeEmbeddedClient("BackendClient.json");
};

// A transport that always fails: the service could not be opened.
class DeadTransport : public Transport {
public:
    Answer send(const Request&) override { return Answer::unreachable("The backend service is not available."); }
    void sendAsync(Request request, Completion completion) override {
        fnd::DispatchQueue::main()->async([completion = std::move(completion), r = send(request)] { completion(r); });
    }
    void setPushReceiver(const std::string&, const void*, PushReceiver) override {}
    std::string baseUrl() const override { return fnd::Settings::shared()->get("backend_base_url"); }
};

void stopAtExit() {
    if (fnd::Singletons::exists<EmbeddedService>()) fnd::Singletons::shared<EmbeddedService>()->stop();
}

// An object id as the service makes them; anything else in an answer is not taken.
bool plausibleObjectId(const std::string& id) {
    return !id.empty() && id.size() <= 64 &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// A served backend names its welcome account, the first-run chat partner, unless a setting
// names one; the answer comes in the background (nothing waits for the server at start-up).
void learnWelcomeAccount(const std::shared_ptr<Client>& client) {
    if (!fnd::Settings::shared()->get("welcome_account_id").empty()) return;
    client->sendAsync(client->makeRequest("params.welcome", Json::object()), [](Answer answer) {
        if (!answer.ok()) return;
        auto id = answer.body.value("objectId", Json()).is_string() ? answer.body["objectId"].get<std::string>() : "";
        auto settings = fnd::Settings::shared();
        if (plausibleObjectId(id) && settings->get("welcome_account_id").empty()) settings->set("welcome_account_id", id);
    });
}

// A device keeps one state (installation, signed-in user and session) per backend: the
// embedded one in `stateFile`, a served one beside it in a file named by a digest of the
// server's URL. A device switched between backends so never hands one backend the other's
// installation or session, and finds its own again when it comes back.
std::string stateFileForServer(const std::string& stateFile, const std::string& url) {
    std::string tag = "." + fnd::crypto::md5Hex(url).substr(0, 16);
    auto dot = stateFile.rfind('.');
    auto slash = stateFile.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return stateFile + tag;
    return stateFile.substr(0, dot) + tag + stateFile.substr(dot);
}

}  // namespace

void setEmbeddedServerCode(std::shared_ptr<const ServerCode> code) {
    if (fnd::Singletons::exists<EmbeddedService>())
        fnd::Log::line("backend: the service in process is open already; it keeps the server code it opened with");
    fnd::Singletons::shared<EmbeddedServerCode>()->code = std::move(code);
}

std::shared_ptr<Service> embeddedService() { return fnd::Singletons::shared<EmbeddedService>()->service; }

std::shared_ptr<Client> makeEmbeddedClient(const std::string& stateFile) {
    // A served backend named by the settings takes the place of the one in process.
    std::string url = fnd::Settings::shared()->get("backend_url");
    if (!url.empty()) {
        auto [network, error] = NetworkTransport::make(url);
        if (error) {
            fnd::Log::line("backend: " + error->description);
            return Client::make(std::make_shared<DeadTransport>(), stateFileForServer(stateFile, url));
        }
        // The server clock and file URLs are the server's too.
        fnd::Settings::shared()->set("backend_base_url", network->baseUrl());
        auto client = Client::make(network, stateFileForServer(stateFile, network->baseUrl()));
        learnWelcomeAccount(client);
        return client;
    }
    auto service = embeddedService();
    std::shared_ptr<Transport> transport;
    if (service) transport = std::make_shared<InProcessTransport>(service);
    else transport = std::make_shared<DeadTransport>();
    return Client::make(std::move(transport), stateFile);
}

std::shared_ptr<Client> Client::defaultClient() { return fnd::Singletons::shared<DefaultClientHolder>()->client; }

}  // namespace backend
