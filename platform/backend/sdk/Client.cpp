/*
 * Holds a device's identity, session, installation record and online parameters in memory under
 * one recursive mutex, and writes them out whole to a state file. A client starts in make(), which
 * loads that file before it touches the transport, because requests carry the loaded id and
 * secret. Setters of saved state change a field under the lock and then call persist(). Requests
 * are filled in by makeRequest() and leave through the send methods: one pair expands the answer,
 * the shared pair passes it on as it came. Pushes enter through the receiver that make() installs
 * and move to the main queue.
 */
#include "platform/backend/sdk/Client.h"

#include <openssl/rand.h>

#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/Codec.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

namespace backend {

namespace {
std::string newInstallationSecret() {
    unsigned char bytes[24];
    RAND_bytes(bytes, sizeof bytes);
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Each byte gives two digits, high half first, so 0xa7 becomes "a7" and the 24 bytes become 48
    // characters.
    for (auto b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string newInstallationId() {
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    // These two lines set the version and variant bits of a random (version 4) UUID: a byte 6 of
    // 0xab becomes 0x4b, and a byte 8 of 0xff becomes 0xbf.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // Dashes go in before bytes 4, 6, 8 and 10, which gives the 8-4-4-4-12 grouping and 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

// A record's stored form for the device file (without the password, which is never kept).
Json recordJson(const BackendObject& record) {
    Json out = Json::object();
    out["__type"] = "Object";
    out["className"] = record.className();
    // The id and dates are left out when the record has none, so a record not yet stored is not
    // written with an empty id.
    if (!record.objectId().empty()) out["objectId"] = record.objectId();
    if (auto d = record.createdAt()) out["createdAt"] = fnd::isoString(*d);
    if (auto d = record.updatedAt()) out["updatedAt"] = fnd::isoString(*d);
    for (const auto& key : record.allKeys())
        if (key != "password") out[key] = codec::encode(record.get(key));
    return out;
}
}  // namespace

std::shared_ptr<Client> Client::make(std::shared_ptr<Transport> transport, std::string stateFile) {
    std::string path = stateFile.starts_with("/") ? stateFile : fnd::paths::join(fnd::paths::library(), stateFile);
    // The client must be owned by a shared_ptr before load() runs, since load() calls
    // shared_from_this() when it restores a user. The constructor is private, so std::make_shared
    // could not reach it.
    std::shared_ptr<Client> client(new Client(std::move(transport), std::move(path)));
    client->load();
    Request identity = client->makeRequest("push.listen", Json::object());
    identity.sessionToken.clear();  // the push line is the installation's, not a session's
    client->transport_->setDeviceIdentity(identity);
    // The receiver holds only a weak pointer: the client owns the transport, so a strong one kept
    // there would make a cycle and the destructor would not run.
    std::weak_ptr<Client> weak = client;
    client->transport_->setPushReceiver(client->installationId_, client.get(), [weak](const Json& payload) {
        if (auto c = weak.lock()) c->receivePush(payload);
    });
    return client;
}

Client::Client(std::shared_ptr<Transport> transport, std::string statePath)
    : transport_(std::move(transport)), statePath_(std::move(statePath)) {}

Client::~Client() {
    // Uses the same id and owner pointer as make() did, now with an empty receiver.
    if (transport_) transport_->setPushReceiver(installationId_, this, {});
}

void Client::load() {
    std::lock_guard lock(mutex_);
    Json state = Json::object();
    if (auto bytes = fnd::paths::readFile(statePath_)) {
        // Parsing is told not to throw. Damaged text gives a value that is not an object, so the
        // state stays empty and the client starts like a new device, with a new id and secret.
        auto parsed = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
        if (parsed.is_object()) state = parsed;
    }
    installationId_ = state.value("installationId", std::string());
    bool fresh = installationId_.empty();
    if (fresh) installationId_ = newInstallationId();
    installationSecret_ = state.value("installationSecret", std::string());
    if (installationSecret_.empty()) {
        installationSecret_ = newInstallationSecret();
        fresh = true;  // kept at once, so the secret the service binds is the one the device keeps
    }
    sessionToken_ = state.value("sessionToken", std::string());
    if (auto it = state.find("installation"); it != state.end() && it->is_object()) installationJson_ = *it;
    if (auto it = state.find("smsNumbers"); it != state.end() && it->is_object()) smsNumbers_ = *it;
    if (auto it = state.find("parameters"); it != state.end() && it->is_object())
        parameters_ = fnd::Value::fromJson(*it).asDictionary();
    // A stored user counts only together with a session token; without one the client starts
    // signed out.
    if (auto it = state.find("currentUser"); it != state.end() && it->is_object() && !sessionToken_.empty()) {
        // Made by make(), so this client is already shared: the user and its pointers belong to it.
        auto user = std::make_shared<BackendUser>(shared_from_this());
        user->mergeFromServer(*it, true);
        currentUser_ = user;
    }
    loaded_ = true;
    // mutex_ is still held here, and persist() locks it again, which works only because the mutex
    // is recursive.
    if (fresh) persist();
}

void Client::persist() {
    std::lock_guard lock(mutex_);
    // The file is rebuilt from nothing on each call, so a field that should outlast a restart has
    // to be added both here and in load(). The query cache and the push handler are not written.
    Json state = Json::object();
    state["installationId"] = installationId_;
    state["installationSecret"] = installationSecret_;
    if (currentUser_ && !sessionToken_.empty()) {
        state["currentUser"] = recordJson(*currentUser_);
        state["sessionToken"] = sessionToken_;
    }
    // The live installation record wins. Until currentInstallation() has built one, the JSON read
    // at load is written back unchanged, so saving something else does not lose it.
    if (installation_) state["installation"] = recordJson(*installation_);
    else if (!installationJson_.is_null()) state["installation"] = installationJson_;
    state["parameters"] = fnd::Value(parameters_).toJson();
    if (!smsNumbers_.empty()) state["smsNumbers"] = smsNumbers_;
    // The file holds the session token and the installation secret: readable by the owner only.
    if (auto e = fnd::paths::writeFileAtomically(statePath_, state.dump(), 0600))
        fnd::Log::line("backend: cannot keep the device state: " + e->localizedDescription());
}

std::shared_ptr<BackendUser> Client::currentUser() {
    std::lock_guard lock(mutex_);
    if (currentUser_) currentUser_->setClient(shared_from_this());
    return currentUser_;
}

std::string Client::sessionToken() {
    std::lock_guard lock(mutex_);
    return sessionToken_;
}

std::string Client::installationId() {
    std::lock_guard lock(mutex_);
    return installationId_;
}

std::shared_ptr<PushInstallation> Client::currentInstallation() {
    std::lock_guard lock(mutex_);
    // The record is built on first use, from the stored JSON if there is some, and the same object
    // is returned from then on.
    if (!installation_) {
        installation_ = std::make_shared<PushInstallation>(shared_from_this());
        if (installationJson_.is_object()) installation_->mergeFromServer(installationJson_, true);
        // True for a brand-new record and for a stored one that carries another id. The badge is
        // set to 0 only if absent, so a stored count is kept. Nothing is saved here.
        if (installation_->installationId() != installationId_) {
            installation_->set("installationId", installationId_);
            installation_->set("deviceType", "linux");
            if (!installation_->has("badge")) installation_->set("badge", 0);
        }
    }
    return installation_;
}

void Client::setCurrentUser(std::shared_ptr<BackendUser> user, const std::string& sessionToken) {
    {
        std::lock_guard lock(mutex_);
        currentUser_ = std::move(user);
        // A null user signs out: the token passed in is ignored and cleared, and persist() then
        // writes neither user nor token.
        sessionToken_ = currentUser_ ? sessionToken : std::string();
        if (currentUser_) currentUser_->setClient(shared_from_this());
    }
    persist();
}

void Client::saveCurrentUserState() { persist(); }

void Client::noteStored(const BackendObject* record) {
    bool mine;
    {
        std::lock_guard lock(mutex_);
        // Compared by address, so this is true only for the very objects the client holds. A null
        // record matches nothing.
        mine = (currentUser_ && currentUser_.get() == record) || (installation_ && installation_.get() == record);
        // Another copy of the signed-in user's record was saved or fetched: the device's copy follows.
        if (!mine && currentUser_ && record && record->className() == "_User" && !record->objectId().empty() &&
            record->objectId() == currentUser_->objectId() && record->isDataAvailable()) {
            // For example, when a query returns a second object for the signed-in user's objectId,
            // its fields are merged into currentUser_. The isDataAvailable() test keeps a record
            // without its data from being used this way.
            currentUser_->mergeFromServer(recordJson(*record), false);
            mine = true;
        }
    }
    if (mine) persist();
}

void Client::setRemoteNotificationHandler(RemoteNotificationHandler handler) {
    std::lock_guard lock(mutex_);
    // An empty handler is stored as null, which turns delivery off. The shared_ptr lets a call in
    // progress keep its handler alive while another is being set.
    pushHandler_ = handler ? std::make_shared<RemoteNotificationHandler>(std::move(handler)) : nullptr;
}

void Client::receivePush(const Json& payload) {
    std::weak_ptr<Client> weak = weak_from_this();
    // The payload is captured by value because the caller's reference may be gone when the block
    // runs. The weak pointer lets the client be destroyed in the meantime; the push is then
    // dropped.
    fnd::DispatchQueue::main()->async([weak, payload] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<RemoteNotificationHandler> handler;
        {
            std::lock_guard lock(self->mutex_);
            // Read when the block runs, not when the push arrived, so a handler set in between
            // receives it. The call is made after unlocking, so a slow handler does not hold up
            // other threads using the client.
            handler = self->pushHandler_;
        }
        if (handler && *handler) (*handler)(fnd::Value::fromJson(payload).asDictionary());
    });
}

fnd::Value Client::onlineParameter(const std::string& name) {
    std::lock_guard lock(mutex_);
    return parameters_[name];
}

fnd::Dictionary Client::onlineParameters() {
    std::lock_guard lock(mutex_);
    return parameters_;
}

void Client::setOnlineParameters(fnd::Dictionary params) {
    {
        std::lock_guard lock(mutex_);
        parameters_ = std::move(params);
    }
    persist();
}

void Client::setSmsNumber(const std::string& purpose, const std::string& number) {
    {
        std::lock_guard lock(mutex_);
        smsNumbers_[purpose] = number;
    }
    persist();
}

std::string Client::smsNumber(const std::string& purpose) {
    std::lock_guard lock(mutex_);
    auto it = smsNumbers_.find(purpose);
    // load() checks only that the stored numbers form an object, so an entry that is not text is
    // treated like a missing one and gives an empty string.
    return it != smsNumbers_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Request Client::makeRequest(std::string kind, Json body) {
    Request r;
    r.kind = std::move(kind);
    r.body = std::move(body);
    auto settings = fnd::Settings::shared();
    r.appId = settings->get("backend_app_id");
    r.clientKey = settings->get("backend_client_key");
    std::lock_guard lock(mutex_);
    // Token, id and secret are copied under one lock, so a sign-in on another thread cannot change
    // the token halfway through the copy.
    r.sessionToken = sessionToken_;
    r.installationId = installationId_;
    r.installationSecret = installationSecret_;
    return r;
}

Answer Client::send(const Request& request) {
    Answer answer = transport_->send(request);
    answer.expand();
    return answer;
}

void Client::sendAsync(Request request, Transport::Completion completion) {
    // The answer is expanded before the caller's completion sees it, as in send(). With an empty
    // completion the answer is dropped.
    transport_->sendAsync(std::move(request), [completion = std::move(completion)](Answer answer) {
        answer.expand();
        if (completion) completion(std::move(answer));
    });
}

Answer Client::sendShared(const Request& request) { return transport_->send(request); }

void Client::sendAsyncShared(Request request, Transport::Completion completion) {
    transport_->sendAsync(std::move(request), std::move(completion));
}

fnd::Error Client::errorFrom(const Answer& answer) {
    // An answer that names no domain gets the backend's own, so code 101 alone becomes error 101
    // in BackendErrorDomain.
    return fnd::Error(answer.code, answer.domain.empty() ? kBackendErrorDomain : answer.domain, answer.message);
}

std::optional<Answer> Client::cachedAnswer(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = queryCache_.find(key);
    if (it == queryCache_.end()) return std::nullopt;
    return it->second;
}

void Client::storeAnswer(const std::string& key, const Answer& answer) {
    std::lock_guard lock(mutex_);
    // A newer answer under the same key replaces the older one. The cache lives in memory only and
    // starts empty in each new client.
    queryCache_[key] = answer;
}

}  // namespace backend
