/*
 * Keeps a device's messaging session with the service open across line drops. Opening goes through
 * connect, which starts listening, sends the open request and gives the answer's page to the
 * delivery object; pushed events reach the same object through takeEvent, and it hands them to
 * handleEvent and so to the delegate. dropped_ tells whether the line is down, while status_ tells
 * how far the session has come, and the two change separately. A lost line leads to pause, and its
 * return to restoreConnection and reopen, which repeats connect until it succeeds or is overtaken.
 * Callbacks hold the client weakly, so a pending one does not keep it alive.
 */
#include "platform/backend/messaging/ImClient.h"

#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/DispatchQueue.h"

namespace backend {

namespace {
// Transport callbacks pass through here before touching the client, whose state belongs to the
// main thread. Early failures use it too, so a caller's callback does not run inside the call that
// started it.
void later(std::function<void()> task) { fnd::DispatchQueue::main()->async(std::move(task)); }
}  // namespace

std::shared_ptr<ImClient> ImClient::make(std::shared_ptr<Client> backendClient) {
    if (!backendClient) backendClient = Client::defaultClient();
    // The constructor is private, so make_shared cannot reach it. The observer is set here because
    // a weak pointer exists only once a shared one owns the client.
    std::shared_ptr<ImClient> client(new ImClient(std::move(backendClient)));
    // A network line that drops pauses the client; once it is back the client opens again
    // and takes what waited on the service meanwhile.
    std::weak_ptr<ImClient> weak = client;
    client->backendClient_->transport()->setLinkObserver(client.get(), [weak](bool up) {
        later([weak, up] {
            if (auto self = weak.lock()) self->lineChanged(up);
        });
    });
    return client;
}

ImClient::ImClient(std::shared_ptr<Client> backendClient) : backendClient_(std::move(backendClient)) {}

// Created on first use, since weak_from_this gives nothing during construction. The client owns
// the delivery object, so strong pointers in these lambdas would form a cycle. Once the client is
// gone, an event is reported as notKept and so is not taken as handled.
std::shared_ptr<ImDelivery> ImClient::delivery() {
    if (delivery_) return delivery_;
    std::weak_ptr<ImClient> weak = weak_from_this();
    delivery_ = ImDelivery::make(
        [weak](const std::string& kind, Json body, std::function<void(Answer)> onMain) {
            auto self = weak.lock();
            if (!self) return;
            self->call(kind, std::move(body), std::move(onMain));
        },
        [weak](const Json& event) {
            auto self = weak.lock();
            return self ? self->handleEvent(event) : ImDelivery::Outcome::notKept;
        });
    return delivery_;
}

ImClient::~ImClient() {
    backendClient_->transport()->setLinkObserver(this, {});
    // An empty key means no receiver is registered, so there is no push receiver to remove and no
    // close to send.
    if (listeningKey_.empty()) return;
    backendClient_->transport()->setPushReceiver(listeningKey_, this, {});
    // The service stops delivering here; what comes next waits for the next open.
    if (!dropped_) backendClient_->send(backendClient_->makeRequest("messaging.close", Json::object()));
}

Answer ImClient::connectionLostAnswer() {
    return Answer::failure(kErrorConnectionLost, "the messaging connection is lost");
}

void ImClient::listen(bool on) {
    auto transport = backendClient_->transport();
    // Removing the old receiver first means that listening twice leaves one registration, even if
    // the key has changed. An event already queued for the main thread can still arrive after
    // listening stops; takeEvent then judges it by status_.
    if (!listeningKey_.empty()) transport->setPushReceiver(listeningKey_, this, {});
    listeningKey_.clear();
    if (!on) return;
    listeningKey_ = "im:" + backendClient_->installationId();
    std::weak_ptr<ImClient> weak = weak_from_this();
    transport->setPushReceiver(listeningKey_, this, [weak](const Json& event) {
        later([weak, event] {
            if (auto self = weak.lock()) self->takeEvent(event);
        });
    });
}

void ImClient::call(const std::string& kind, Json body, std::function<void(Answer)> onMain) {
    if (dropped_) {
        later([onMain = std::move(onMain)] { onMain(connectionLostAnswer()); });
        return;
    }
    backendClient_->sendAsync(backendClient_->makeRequest(kind, std::move(body)), std::move(onMain));
}

void ImClient::sign(Json& body, const std::string& clientId, const std::vector<std::string>& targetIds,
                    const std::string& action) const {
    auto source = signatureSource_.lock();
    if (!source) return;
    // With no source, or no signature from it, the body stays as it was and the request goes out
    // unsigned. The body is changed in place, so this must run before it is moved into a request.
    auto signature = source->signatureWithClientId(clientId, std::nullopt, targetIds, action);
    if (!signature) return;
    body["signature"] =
        Json{{"timestamp", signature->timestamp}, {"nonce", signature->nonce}, {"signature", signature->signature}};
}

void ImClient::connect(const std::string& clientId, std::function<void(fnd::MaybeError)> done) {
    // Listening starts before the open is sent, so an event pushed ahead of the answer is not
    // missed; takeEvent already accepts events while the status is kOpening.
    listen(true);
    Json body{{"clientId", clientId}};
    sign(body, clientId, {}, "open");
    // What this client kept so far is told with the open, and the service goes on after it.
    delivery()->opening(body);
    std::weak_ptr<ImClient> weak = weak_from_this();
    backendClient_->sendAsync(
        backendClient_->makeRequest("messaging.open", std::move(body)),
        [weak, clientId, done = std::move(done)](Answer answer) {
            auto self = weak.lock();
            if (!self) return;
            if (!answer.ok()) {
                // Refused for the place it told: asked again from the service's place.
                if (self->delivery()->openFailed(answer)) return self->connect(clientId, std::move(done));
                done(Client::errorFrom(answer));
                return;
            }
            // Stored even when the line dropped meanwhile, because reopen later connects with this
            // id.
            self->clientId_ = clientId;
            // Dropped while the open was on its way: it opens again once the line is back.
            if (!self->dropped_) self->status_ = kOpened;
            // The caller learns of the open before the page is taken, so its callback runs ahead
            // of the messages in that page.
            done(std::nullopt);
            self->delivery()->takePage(answer.body);
        });
}

void ImClient::openWithClientId(const std::string& clientId, BoolCallback callback) {
    auto finish = [callback](fnd::MaybeError error) {
        if (callback) callback(!error.has_value(), error);
    };
    auto user = BackendUser::currentUser(backendClient_);
    if (!user || user->objectId().empty() || user->objectId() != clientId) {
        later([finish] {
            finish(fnd::Error(errc::kOperationForbidden, kBackendErrorDomain,
                              "the messaging client opens only for the signed-in user"));
        });
        return;
    }
    if (dropped_) {
        later([finish] { finish(Client::errorFrom(connectionLostAnswer())); });
        return;
    }
    // A client that is already open stays kOpened during a second open. If that open fails, the
    // check for kOpening below leaves the session and its receiver alone. A drop during a first
    // open likewise leaves kPaused in place, so the session can still resume.
    if (status_ != kOpened) status_ = kOpening;
    std::weak_ptr<ImClient> weak = weak_from_this();
    connect(clientId, [weak, finish](fnd::MaybeError error) {
        auto self = weak.lock();
        if (error && self && self->status_ == kOpening) {
            self->status_ = kNone;
            self->listen(false);
        }
        finish(error);
    });
}

void ImClient::closeWithCallback(BoolCallback callback) {
    // Set before the request goes out, so takeEvent refuses events from now on. The client ends as
    // kClosed even if the request fails, and the callback then gets the error.
    status_ = kClosing;
    std::weak_ptr<ImClient> weak = weak_from_this();
    call("messaging.close", Json::object(), [weak, callback](Answer answer) {
        if (auto self = weak.lock()) {
            self->listen(false);
            self->status_ = kClosed;
            self->delivery()->stop();
        }
        if (!callback) return;
        if (answer.ok()) callback(true, std::nullopt);
        else callback(false, Client::errorFrom(answer));
    });
}

void ImClient::dropConnection() { pause(true); }

void ImClient::pause(bool tellService) {
    if (dropped_) return;
    // Set even when the client is not open, so later calls fail with the lost-connection answer.
    // Only an open, opening or resuming client becomes kPaused; others keep their status and are
    // not opened when the line returns.
    dropped_ = true;
    if (status_ != kOpened && status_ != kOpening && status_ != kResuming) return;
    // The service notices the lost line at once and keeps messages for later (a server
    // notices its WebSocket closing by itself).
    listen(false);
    // Sent directly, because call would refuse it now that dropped_ is set.
    if (tellService) backendClient_->send(backendClient_->makeRequest("messaging.close", Json::object()));
    status_ = kPaused;
    if (auto d = delegate()) d->imClientPaused(*this);
}

void ImClient::lineChanged(bool up) {
    if (!up) {
        pause(false);
        return;
    }
    if (dropped_) {
        restoreConnection();
        return;
    }
    // Open while the line was being (re)made: what the service kept meanwhile comes now.
    if (status_ == kOpened) reopen();
}

void ImClient::restoreConnection() {
    if (!dropped_) return;
    // Cleared before reopening, since the open's answer sets kOpened only while dropped_ is false.
    dropped_ = false;
    if (status_ != kPaused) return;
    status_ = kResuming;
    if (auto d = delegate()) d->imClientResuming(*this);
    reopen();
}

void ImClient::reopen() {
    // Each attempt takes a new number, and a waiting retry runs only if its number is still the
    // latest. Several reopens thus leave one chain of retries rather than many.
    const uint64_t attempt = ++reopens_;
    const bool resuming = status_ == kResuming;
    std::weak_ptr<ImClient> weak = weak_from_this();
    connect(clientId_, [weak, attempt, resuming](fnd::MaybeError error) {
        auto self = weak.lock();
        if (!self) return;
        if (!error) {
            self->reopenDelay_ = kFirstReopenSeconds;
            // The status is checked again because the line may have dropped while the open was
            // under way, in which case the client has not resumed.
            if (auto d = self->delegate(); d && resuming && self->status_ == kOpened) d->imClientResumed(*self);
            return;
        }
        // The line is up but the open did not get through (cut on the way, the service busy):
        // tried again after a pause, until a newer attempt or a drop takes over.
        const double delay = self->reopenDelay_;
        // Failures in a row wait 0.5, 1, 2, 4, 8, 16 and then 30 seconds, as 32 is cut to the
        // limit. A success sets the wait back to 0.5.
        self->reopenDelay_ = std::min(delay * 2, kLastReopenSeconds);
        fnd::DispatchQueue::main()->asyncAfter(delay, [weak, attempt] {
            auto self = weak.lock();
            if (self && attempt == self->reopens_ && !self->dropped_ &&
                (self->status_ == kOpened || self->status_ == kResuming))
                self->reopen();
        });
    });
}

void ImClient::createConversationWithName(const std::optional<std::string>& name, const std::vector<std::string>& clientIds,
                                          const fnd::Dictionary& attributes, int, ConversationCallback callback) {
    Json body{{"m", clientIds}, {"attr", fnd::Value(attributes).toJson()}};
    if (name) body["name"] = *name;
    sign(body, clientId_, clientIds, "start");
    std::weak_ptr<ImClient> weak = weak_from_this();
    call("messaging.createConversation", std::move(body), [weak, callback](Answer answer) {
        auto self = weak.lock();
        // Without a callback the answer is not read, so the new conversation is not entered in
        // conversations_ here.
        if (!callback) return;
        if (!answer.ok() || !self) {
            callback(nullptr, answer.ok() ? fnd::Error(errc::kInternal, kBackendErrorDomain, "client gone")
                                          : Client::errorFrom(answer));
            return;
        }
        callback(self->conversationFromJson(answer.body), std::nullopt);
    });
}

std::shared_ptr<ImConversationQuery> ImClient::conversationQuery() {
    return std::make_shared<ImConversationQuery>(weak_from_this());
}

ImConversationPtr ImClient::conversationForId(const std::string& conversationId) const {
    auto it = conversations_.find(conversationId);
    return it == conversations_.end() ? nullptr : it->second;
}

ImConversationPtr ImClient::conversationFromJson(const Json& json) {
    std::string id = json.value("objectId", std::string());
    // One object is kept per id, so later JSON updates the conversation that callers already hold
    // instead of making a second one. The map keeps it as long as the client lives.
    auto& slot = conversations_[id];
    if (!slot) slot = std::make_shared<ImConversation>(id, weak_from_this());
    slot->applyJson(json);
    return slot;
}

std::shared_ptr<ImMessage> ImClient::messageFromJson(const Json& json) {
    auto message = TypedMessage::messageFromContent(json.value("content", std::string()));
    // Keys missing from the JSON become empty strings, or 0 for the timestamp.
    message->setMessageId(json.value("id", std::string()));
    message->setConversationId(json.value("conv", std::string()));
    message->setClientId(json.value("from", std::string()));
    message->setSendTimestamp(json.value("timestamp", int64_t{0}));
    return message;
}

void ImClient::endSend() {
    if (sendsInFlight_ > 0) --sendsInFlight_;
    // Receipts that handleEvent answered with waiting get another chance once the last send ends:
    // with two sends under way, the first end does nothing and the second resumes. The member is
    // used directly so that no delivery object is created just for this.
    if (sendsInFlight_ == 0 && delivery_) delivery_->resume();
}

void ImClient::takeEvent(const Json& event) {
    // While paused nothing is taken: it stays on the service for the next open.
    if (status_ == kOpened || status_ == kOpening || status_ == kResuming) delivery()->takeCopy(event);
}

ImDelivery::Outcome ImClient::handleEvent(const Json& event) {
    using Outcome = ImDelivery::Outcome;
    // Malformed: nothing in it could ever be kept.
    if (!event.is_object() || !event.contains("message") || !event["message"].is_object() || !event.contains("conv"))
        return Outcome::kept;
    // Events name their conversation (older ones carried a copy of it).
    const Json& conv = event["conv"];
    if (!conv.is_string() && !conv.is_object()) return Outcome::kept;
    const std::string type = event.value("type", std::string());
    // A receipt never overtakes the answer to its own send.
    if (type == "receipt" && sendsInFlight_ > 0) return Outcome::waiting;
    // Reached only after the waiting check, so an event that is put off has not yet touched a
    // conversation or the delegate. A plain id is wrapped as an object so both forms take the same
    // path.
    auto conversation = conversationFromJson(conv.is_string() ? Json{{"objectId", conv}} : conv);
    auto message = messageFromJson(event["message"]);
    auto d = delegate();
    if (type == "receipt") {
        message->setStatus(MessageStatus::Delivered);
        message->setDeliveredTimestamp(event.value("deliveredAt", int64_t{0}));
        if (d) d->messageDelivered(conversation, message);
        return Outcome::kept;
    }
    if (type != "message") return Outcome::kept;
    message->setStatus(MessageStatus::Delivered);
    if (d) {
        if (auto typed = std::dynamic_pointer_cast<TypedMessage>(message)) d->didReceiveTypedMessage(conversation, typed);
        else d->didReceiveCommonMessage(conversation, message);
        // Asked after the delegate has received the message. A refusal returns before the
        // acknowledgement below, and the message comes again, so the delegate must cope with
        // seeing it twice.
        if (!d->keepsMessage(conversation, message)) return Outcome::notKept;
    }
    // Taking the message is what the sender's receipt reports.
    if (event["message"].value("receipt", false)) call("messaging.ack", Json{{"id", message->messageId()}}, [](Answer) {});
    return Outcome::kept;
}

}  // namespace backend
