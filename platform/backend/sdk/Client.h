#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/backend/protocol/Transport.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Value.h"

namespace backend {

class BackendObject;
class BackendUser;
class PushInstallation;

// One device's view of the backend: its transport, the signed-in user (with the session
// token), this device's installation, the online parameters and the query cache. The state
// is kept in a JSON file under the app home's Library folder, so it survives a restart.
// The app uses the default client; tests make more clients as peer devices.
class Client : public std::enable_shared_from_this<Client> {
public:
    using RemoteNotificationHandler = std::function<void(const fnd::Dictionary& payload)>;

    // The app's client (a shared instance). Defined by the wiring library that links the
    // service in (backend_embedded), so the SDK itself never knows the service.
    static std::shared_ptr<Client> defaultClient();

    // A device talking through `transport`, keeping its state in `stateFile` (a file name
    // under Library, or an absolute path).
    static std::shared_ptr<Client> make(std::shared_ptr<Transport> transport, std::string stateFile);
    ~Client();

    std::shared_ptr<Transport> transport() const { return transport_; }

    std::shared_ptr<BackendUser> currentUser();
    std::shared_ptr<PushInstallation> currentInstallation();
    std::string installationId();

    // Remote notifications pushed to this device while it runs; the handler runs on the
    // main queue.
    void setRemoteNotificationHandler(RemoteNotificationHandler handler);
    // A push that reached this device (what the transport's push receiver calls): handed to
    // the handler on the main queue.
    void receivePush(const Json& payload);

    // Online parameters: the values of the last successful fetch, kept across runs.
    fnd::Value onlineParameter(const std::string& name);
    fnd::Dictionary onlineParameters();

    // --- used by the SDK's classes ---
    Request makeRequest(std::string kind, Json body);
    // Answers with the body expanded: every place shows its record.
    Answer send(const Request& request);
    void sendAsync(Request request, Transport::Completion completion);
    // The same, records shown in several places held once (Answer::shared) when the
    // transport keeps them so: for readers that decode each record once.
    Answer sendShared(const Request& request);
    void sendAsyncShared(Request request, Transport::Completion completion);
    static fnd::Error errorFrom(const Answer& answer);

    void setCurrentUser(std::shared_ptr<BackendUser> user, const std::string& sessionToken);
    std::string sessionToken();
    void saveCurrentUserState();  // after the current user record changed
    // A record was saved or fetched: keeps the device state when it is the current user or
    // this device's installation.
    void noteStored(const BackendObject* record);
    void setOnlineParameters(fnd::Dictionary params);
    // The number this device last asked an SMS code of `purpose` ("reset", "verify") for:
    // the code is checked against it. Kept across runs.
    void setSmsNumber(const std::string& purpose, const std::string& number);
    std::string smsNumber(const std::string& purpose);

    // The query cache behind "network, else cache": the answers' bodies, their shared
    // records kept with them (never copied: they are not changed).
    std::optional<Answer> cachedAnswer(const std::string& key);
    void storeAnswer(const std::string& key, const Answer& answer);

private:
    Client(std::shared_ptr<Transport> transport, std::string statePath);
    void load();
    void persist();

    std::shared_ptr<Transport> transport_;
    std::string statePath_;
    std::recursive_mutex mutex_;
    std::shared_ptr<BackendUser> currentUser_;
    std::string sessionToken_;
    std::string installationId_;
    std::string installationSecret_;  // made with the installation id; never leaves the device but to the service
    std::shared_ptr<PushInstallation> installation_;
    Json installationJson_;
    fnd::Dictionary parameters_;
    Json smsNumbers_ = Json::object();
    std::map<std::string, Answer> queryCache_;
    std::shared_ptr<RemoteNotificationHandler> pushHandler_;
    bool loaded_ = false;
};

}  // namespace backend
