#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/CDNotify.h"
#include "app/service/chat/CDRoom.h"
#include "app/service/chat/CDStorage.h"
#include "app/service/chat/CDUserModel.h"
#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/messaging/ImClientDelegate.h"
#include "platform/backend/messaging/ImConversation.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

// The chat service: owns the messaging client and is its delegate, opens it for the signed-in
// user, finds or creates one-to-one conversations, updates and fetches them and caches them by
// id; stores and announces what arrives, and lists the recent rooms. Main thread, except the
// blocking history query, which must run elsewhere.
class CDIM : public backend::ImClientDelegate,
             public backend::ImSignatureDataSource,
             public std::enable_shared_from_this<CDIM> {
public:
    using ConvPtr = backend::ImConversationPtr;
    using BoolBlock = std::function<void(bool succeeded, fnd::MaybeError error)>;
    using ConvBlock = std::function<void(ConvPtr conversation, fnd::MaybeError error)>;
    using ConvsBlock = std::function<void(std::vector<ConvPtr> conversations, fnd::MaybeError error)>;
    using RoomsBlock = std::function<void(std::vector<CDRoomPtr> rooms, fnd::MaybeError error)>;

    static constexpr int kFetchLimit = 1000;

    static std::shared_ptr<CDIM> sharedInstance();
    // A chat service on a backend client (the default one when none is given).
    static std::shared_ptr<CDIM> make(std::shared_ptr<backend::Client> backendClient = nullptr);

    std::shared_ptr<backend::ImClient> imClient() const { return imClient_; }
    const std::string& selfId() const { return selfId_; }
    std::shared_ptr<CDUserModel> selfUser() const { return selfUser_; }
    bool connect() const { return connect_; }
    const std::optional<std::string>& hasEnteredConversationId() const { return hasEnteredConversationId_; }
    void setHasEnteredConversationId(std::optional<std::string> convid) { hasEnteredConversationId_ = std::move(convid); }
    std::shared_ptr<CDStorage> storage() const { return storage_; }
    std::shared_ptr<CDIMConfig> imConfig() const { return imConfig_; }
    std::shared_ptr<CDNotify> notify() const { return notify_; }

    // --- connection and conversations ---
    void openWithClientId(const std::string& clientId, BoolBlock callback);
    void closeWithCallback(BoolBlock callback);
    void fecthConvWithId(const std::string& convid, ConvBlock callback);
    void fetchConvWithOtherId(const std::string& otherId, const std::optional<fnd::Dictionary>& convAttr,
                              ConvBlock callback);
    void fetchConvWithMembers(const std::vector<std::string>& members, const std::optional<fnd::Dictionary>& convAttr,
                              ConvBlock callback);
    void fetchConvWithMembers(const std::vector<std::string>& members, ConvBlock callback);
    void createConvWithMembers(const std::vector<std::string>& members, const std::optional<fnd::Dictionary>& convAttr,
                               ConvBlock callback);
    void findGroupedConvsWithBlock(ConvsBlock callback);
    void updateConv(const ConvPtr& conv, const std::optional<std::string>& name,
                    const std::optional<fnd::Dictionary>& attrs, ConvBlock callback);
    void fetchConvsWithConvids(const std::set<std::string>& convids, ConvsBlock callback);
    // Blocks until the answer; refuses to run on the main thread, where the answer comes.
    std::vector<std::shared_ptr<backend::ImMessage>> queryMsgsWithConv(const ConvPtr& conv, const std::string& msgId,
                                                                       int64_t maxTime, int limit,
                                                                       fnd::MaybeError& error);
    ConvPtr lookupConvById(const std::string& convid) const;
    void registerConvs(const std::vector<ConvPtr>& convs);
    void cacheConvsWithIds(const std::set<std::string>& convids, ConvsBlock callback);
    // Reads the messaging client's state into `connect` and tells the observers when it changed.
    // Runs after every open, close, pause and resume of the client.
    void updateConnectStatus();
    // Observers of `connect` (the value after each change), on the main thread; one per owner.
    using ConnectObserver = std::function<void(bool connected)>;
    void addConnectObserver(const void* owner, ConnectObserver observer);
    void removeConnectObserver(const void* owner);

    // --- signature source ---
    // Installed on the client only when the setting kSignedSetting asks for signed
    // conversations. Maps the client's actions to the service's names ("open" and "start":
    // none, "remove": "kick", "add": "invite") and asks "conv_sign" (blocking).
    static constexpr const char* kSignFunction = "conv_sign";
    static constexpr const char* kSignedSetting = "messaging_signed_conversations";
    std::optional<backend::ImSignature> signatureWithClientId(const std::string& clientId,
                                                              const std::optional<std::string>& conversationId,
                                                              const std::vector<std::string>& targetIds,
                                                              const std::string& action) override;
    static std::optional<std::string> serviceActionOf(const std::string& action);
    // The answer of "conv_sign" for these parameters (each sent only when present); nothing
    // when the call failed.
    std::optional<fnd::Dictionary> convSignWithSelfId(const std::optional<std::string>& selfId,
                                                      const std::optional<std::string>& convid,
                                                      const std::optional<std::vector<std::string>>& targetIds,
                                                      const std::optional<std::string>& action);

    // --- traffic ---
    void didReceiveTypedMessage(const ConvPtr& conversation, const backend::TypedMessagePtr& message) override;
    // A typed message is kept once the store holds it (so one the store could not take comes
    // again); any other is left aside on purpose.
    bool keepsMessage(const ConvPtr& conversation, const std::shared_ptr<backend::ImMessage>& message) override;
    void messageDelivered(const ConvPtr& conversation, const std::shared_ptr<backend::ImMessage>& message) override;
    void imClientPaused(backend::ImClient& client) override;
    void imClientResuming(backend::ImClient& client) override;
    void imClientResumed(backend::ImClient& client) override;
    // Stores the message (room first) and, when it was stored, counts and announces it.
    // Answers whether it was stored.
    bool receiveMsg(const backend::TypedMessagePtr& msg, const ConvPtr& conv);
    void findRecentRoomsWithBlock(RoomsBlock block);
    static bool canReloadFindRecentRoomsForMax(size_t max, size_t curCount) { return max == curCount; }
    std::string getFilesPath() const;
    // Nothing for an id that is not a plain id (letters, digits, "-", "_").
    std::optional<std::string> getPathByObjectId(const std::string& msgId) const;
    std::string tmpPath() const;
    std::string uuid() const;

private:
    explicit CDIM(std::shared_ptr<backend::Client> backendClient);
    void fillRooms(std::vector<CDRoomPtr> rooms, RoomsBlock block);
    void fetchConvBatches(std::shared_ptr<std::vector<std::string>> ids, size_t from, std::vector<ConvPtr> found,
                          ConvsBlock callback);
    void rebuildRoomsFromConvArray(const fnd::Array& convids, RoomsBlock block);
    void raiseBadge();

    std::shared_ptr<backend::Client> backendClient_;
    std::shared_ptr<backend::ImClient> imClient_;
    std::string selfId_;
    std::shared_ptr<CDUserModel> selfUser_;
    bool connect_ = false;
    std::vector<std::pair<const void*, ConnectObserver>> connectObservers_;
    std::optional<std::string> hasEnteredConversationId_;
    std::shared_ptr<CDStorage> storage_;
    std::shared_ptr<CDIMConfig> imConfig_;
    std::shared_ptr<CDNotify> notify_;
    mutable std::mutex convsMutex_;
    std::unordered_map<std::string, ConvPtr> cachedConvs_;
};
