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
#include "platform/backend/messaging/ImSignatureDataSource.h"
#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"

namespace backend {

class Client;

// A device's messaging client. It opens only for the user signed in on its backend client
// (the client id must be that user's id). Every callback and delegate call comes on the main
// queue; the client's own state is touched on the main thread only.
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

    // Delivers the messages kept while this client was away, in order, once opened.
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
    // (one connection keeps its order), so receipts wait until no send is outstanding.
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
    void takeEvent(const Json& event);
    void handleEvent(const Json& event);
    // One page of what waited on the service (open's answer, then "pending"'s): its events,
    // the conversations whose older events the inbox let go (read back from their history),
    // and the next page while there is more.
    void takePage(const Json& page);
    // The messages of `convId` from `since` on (ms), read back page by page from the newest
    // and handed on as received ones (the store keeps each message once).
    void readBack(const std::string& convId, int64_t since, const std::string& beforeId, int64_t beforeTimestamp);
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
    std::vector<Json> held_;  // events that came while opening or paused
    int sendsInFlight_ = 0;
    std::vector<Json> heldReceipts_;  // receipts that came while a send was still unanswered
    std::map<std::string, ImConversationPtr> conversations_;
};

}  // namespace backend
