#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/messaging/ImClientDelegate.h"
#include "platform/backend/messaging/ImConversation.h"
#include "platform/backend/messaging/ImConversationQuery.h"
#include "platform/backend/messaging/ImDelivery.h"
#include "platform/backend/messaging/ImSignatureDataSource.h"
#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"

namespace backend {

class Client;

// A device's messaging client. It opens only for the user signed in on its backend client
// (the client id must be that user's id). What the service sends it comes through ImDelivery:
// once, in the service's order, and acknowledged only once the delegate kept it
// (ImClientDelegate::keepsMessage), so a message lost on the way or not stored comes again.
// Every callback and delegate call comes on the main queue; the client's own state is touched
// on the main thread only.
class ImClient : public std::enable_shared_from_this<ImClient> {
public:
    enum Status : int { kNone = 0, kOpening = 1, kOpened = 2, kPaused = 3, kResuming = 4, kClosing = 5, kClosed = 6 };
    // Every call made while the connection is dropped fails with this code.
    static constexpr int64_t kErrorConnectionLost = 5;

    using ConversationCallback = std::function<void(ImConversationPtr conversation, fnd::MaybeError error)>;

    // A client on a backend client (the default one when none is given).
    static std::shared_ptr<ImClient> make(std::shared_ptr<Client> backendClient = nullptr);
    ~ImClient();
    ImClient(const ImClient&) = delete;
    ImClient& operator=(const ImClient&) = delete;

    // Held weakly: the delegate usually owns the client.
    void setDelegate(const std::shared_ptr<ImClientDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<ImClientDelegate> delegate() const { return delegate_.lock(); }

    // Held weakly; without one the client signs nothing.
    void setSignatureDataSource(const std::shared_ptr<ImSignatureDataSource>& source) { signatureSource_ = source; }
    std::shared_ptr<ImSignatureDataSource> signatureDataSource() const { return signatureSource_.lock(); }

    const std::string& clientId() const { return clientId_; }
    int status() const { return status_; }

    // Delivers what the service kept for this client while it was away, in order, once opened;
    // opened again (as when its line comes back) it goes on after what it kept.
    void openWithClientId(const std::string& clientId, BoolCallback callback);
    void closeWithCallback(BoolCallback callback);

    // Members in order; the creator is always a member. `options` is unused.
    void createConversationWithName(const std::optional<std::string>& name, const std::vector<std::string>& clientIds,
                                    const fnd::Dictionary& attributes, int options, ConversationCallback callback);
    std::shared_ptr<ImConversationQuery> conversationQuery();
    // The conversation object this client holds for an id, when it has seen it.
    ImConversationPtr conversationForId(const std::string& conversationId) const;

    // Fault injection: the connection drops (the service notices; sends fail with code 5 and
    // messages wait on the service) and comes back (they are delivered).
    void dropConnection();
    void restoreConnection();

    // --- used by conversations and queries ---
    std::shared_ptr<Client> backendClient() const { return backendClient_; }
    // One request in the background; the answer comes on the main queue.
    void call(const std::string& kind, Json body, std::function<void(Answer)> onMain);
    bool connectionDropped() const { return dropped_; }
    // Sends under way on this device. A receipt never overtakes the answer to its own send
    // (one connection keeps its order), so a receipt, and what comes after it, waits until no
    // send is outstanding.
    void beginSend() { ++sendsInFlight_; }
    void endSend();
    ImConversationPtr conversationFromJson(const Json& json);
    static Answer connectionLostAnswer();
    // A message in the service's wire form: typed when its content is, else plain.
    static std::shared_ptr<ImMessage> messageFromJson(const Json& json);

private:
    explicit ImClient(std::shared_ptr<Client> backendClient);
    void connect(const std::string& clientId, std::function<void(fnd::MaybeError)> done);
    void listen(bool on);
    // Drops the connection; `tellService` when the service cannot notice by itself.
    void pause(bool tellService);
    void lineChanged(bool up);
    // Opens again once the line is back (trying again after a pause while it fails).
    void reopen();
    std::shared_ptr<ImDelivery> delivery();
    void takeEvent(const Json& event);
    // Hands one event on to the delegate.
    ImDelivery::Outcome handleEvent(const Json& event);
    // Puts the data source's signature of the action into a request body.
    void sign(Json& body, const std::string& clientId, const std::vector<std::string>& targetIds,
              const std::string& action) const;

    std::shared_ptr<Client> backendClient_;
    std::weak_ptr<ImClientDelegate> delegate_;
    std::weak_ptr<ImSignatureDataSource> signatureSource_;
    std::string clientId_;
    std::string listeningKey_;
    int status_ = kNone;
    bool dropped_ = false;
    std::shared_ptr<ImDelivery> delivery_;
    static constexpr double kFirstReopenSeconds = 0.5;
    static constexpr double kLastReopenSeconds = 30;
    double reopenDelay_ = kFirstReopenSeconds;
    uint64_t reopens_ = 0;
    int sendsInFlight_ = 0;
    std::map<std::string, ImConversationPtr> conversations_;
};

}  // namespace backend
