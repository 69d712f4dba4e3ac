/*
 * Keeps one messaging client open for the current user and turns ids or member lists into
 * conversations. Requests leave through the client's queries and come back in callbacks, which
 * hold the service weakly, so a pending request does not keep it alive. openWithClientId must come
 * first: it sets the own id that later look-ups use and points the storage at that user. Fetched
 * conversations reach the id cache only through registerConvs, which cacheConvsWithIds calls. Each
 * change of the client's state passes through updateConnectStatus, the one place that writes the
 * connection flag.
 */
#include "app/service/chat/CDIM.h"

#include <condition_variable>

#include "app/service/chat/ConversationCustom.h"
#include "platform/backend/sdk/CloudFunction.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"

namespace {

fnd::Array toArray(const std::vector<std::string>& ids) {
    fnd::Array out;
    for (const auto& id : ids) out.emplace_back(id);
    return out;
}

// Exactly these members, in any order.
bool hasExactlyMembers(const backend::ImConversation& conv, const std::vector<std::string>& members) {
    // Comparing sets ignores order, and the size check turns away a conversation that lists a
    // member twice. For {a, b}, a conversation of b, a matches, while a, b, c fails on the sets
    // and a, b, b on the size (3 against 2).
    std::set<std::string> want(members.begin(), members.end());
    std::set<std::string> have(conv.members().begin(), conv.members().end());
    return want == have && conv.members().size() == want.size();
}

}  // namespace

std::shared_ptr<CDIM> CDIM::sharedInstance() {
    return fnd::Singletons::shared<CDIM>([] { return make(); });
}

// Wiring happens here and not in the constructor, because the client is handed a shared pointer to
// the service, which exists only once construction is over. The signing setting is read once, so a
// later change of it does not affect a service already made.
std::shared_ptr<CDIM> CDIM::make(std::shared_ptr<backend::Client> backendClient) {
    std::shared_ptr<CDIM> im(new CDIM(std::move(backendClient)));
    im->imClient_->setDelegate(im);
    std::string signedSetting = fnd::Settings::shared()->get(kSignedSetting);
    if (signedSetting == "1" || signedSetting == "true") im->imClient_->setSignatureDataSource(im);
    return im;
}

// The client is built from backendClient_, not from the parameter, which has been moved from by
// then. This relies on backendClient_ being declared before imClient_ in the class.
CDIM::CDIM(std::shared_ptr<backend::Client> backendClient)
    : backendClient_(std::move(backendClient)),
      imClient_(backend::ImClient::make(backendClient_)),
      storage_(CDStorage::sharedInstance()),
      imConfig_(CDIMConfig::config()),
      notify_(CDNotify::sharedInstance()) {}

// The own id, the user and the storage are set before the client opens, so a message that arrives
// right after opening finds the store of the right user. The user look-up goes through the
// configured delegate, so that has to be set beforehand, and it may block, as CDIMService's does.
void CDIM::openWithClientId(const std::string& clientId, BoolBlock callback) {
    selfId_ = clientId;
    if (auto delegate = imConfig_->userDelegate()) selfUser_ = delegate->getUserById(clientId);
    storage_->setupWithUserId(clientId);
    std::weak_ptr<CDIM> weak = weak_from_this();
    imClient_->openWithClientId(clientId, [weak, callback](bool succeeded, fnd::MaybeError error) {
        // The flag is brought up to date before the callback runs, so the caller already reads the
        // new value from connect().
        if (auto self = weak.lock()) self->updateConnectStatus();
        if (callback) callback(succeeded, std::move(error));
    });
    // Takes in whatever state the client entered during the call itself, without waiting for the
    // answer.
    updateConnectStatus();
}

void CDIM::closeWithCallback(BoolBlock callback) {
    std::weak_ptr<CDIM> weak = weak_from_this();
    imClient_->closeWithCallback([weak, callback](bool succeeded, fnd::MaybeError error) {
        if (auto self = weak.lock()) self->updateConnectStatus();
        if (callback) callback(succeeded, std::move(error));
    });
    updateConnectStatus();  // closing already counts as not connected
}

// The callback gets either a conversation or an error, never neither: an empty result is turned
// into kObjectNotFound. The conversation is not put into the cache here.
void CDIM::fecthConvWithId(const std::string& convid, ConvBlock callback) {
    auto query = imClient_->conversationQuery();
    query->whereKeyEqualTo("objectId", convid);
    query->findConversationsWithCallback([callback](std::vector<ConvPtr> convs, fnd::MaybeError error) {
        if (!callback) return;
        if (error) return callback(nullptr, std::move(error));
        if (convs.empty())
            return callback(nullptr, fnd::Error(backend::errc::kObjectNotFound, backend::kBackendErrorDomain,
                                                "conversation not found"));
        callback(convs.front(), std::nullopt);
    });
}

void CDIM::fetchConvWithOtherId(const std::string& otherId, const std::optional<fnd::Dictionary>& convAttr,
                                ConvBlock callback) {
    // The pair is looked up as a member list of two, so the order of the ids makes no difference.
    // An empty own id, as before openWithClientId, would search for the wrong pair.
    fetchConvWithMembers({selfId_, otherId}, convAttr, std::move(callback));
}

void CDIM::fetchConvWithMembers(const std::vector<std::string>& members, ConvBlock callback) {
    fetchConvWithMembers(members, fnd::Dictionary{{"type", 1}}, std::move(callback));
}

// Finds a conversation of these members and kind, or creates one. The query can only ask for
// conversations that contain all the members, so its answer may include larger ones; the callback
// then picks the first whose members match exactly. An error from the query ends the search, since
// creating after a failed look-up could make a second conversation for the same people.
void CDIM::fetchConvWithMembers(const std::vector<std::string>& members, const std::optional<fnd::Dictionary>& convAttr,
                                ConvBlock callback) {
    fnd::Dictionary attrs = convAttr.value_or(fnd::Dictionary{});
    int64_t type = attrs["type"].asInt();
    int64_t special = attrs["special"].asInt();
    auto query = imClient_->conversationQuery();
    query->whereKeyEqualTo("attr.type", type);
    query->whereKeyEqualTo("attr.special", special);
    // Special conversations are told apart by their specialConvId as well, so two of them with the
    // same members are not taken for each other.
    if (special == 1) query->whereKeyContainsAllObjectsInArray("attr.specialConvId", attrs["specialConvId"].asArray());
    query->whereKeyContainsAllObjectsInArray("m", toArray(members));
    std::weak_ptr<CDIM> weak = weak_from_this();
    query->findConversationsWithCallback(
        [weak, members, convAttr, callback](std::vector<ConvPtr> convs, fnd::MaybeError error) {
            if (error) {
                if (callback) callback(nullptr, std::move(error));
                return;
            }
            // Only a conversation of exactly these members is theirs: one that holds a third
            // party as well would hand the chat to that party.
            for (const auto& conv : convs) {
                if (conv && hasExactlyMembers(*conv, members)) {
                    if (callback) callback(conv, std::nullopt);
                    return;
                }
            }
            // The caller's original attributes are passed on, not the local copy, and
            // createConvWithMembers fills in the defaults itself.
            if (auto self = weak.lock()) self->createConvWithMembers(members, convAttr, callback);
        });
}

void CDIM::createConvWithMembers(const std::vector<std::string>& members, const std::optional<fnd::Dictionary>& convAttr,
                                 ConvBlock callback) {
    fnd::Dictionary attrs = convAttr.value_or(fnd::Dictionary{});
    std::optional<std::string> name;
    // Only a group gets a name made from its members; any other type is created without one.
    if (attrs["type"].asInt() == ConversationCustom::kTypeGroup) name = ConversationCustom::nameOfUserIds(members);
    // The look-up asks for both values, so a conversation stored without them would never be
    // found again and every find would make another one.
    if (!attrs.contains("type")) attrs.set("type", 0);
    // With {type: 1} given, {type: 1, special: 0, isNew: true} is stored, and the next look-up for
    // type 1 and special 0 finds it. Change these defaults only together with the values
    // fetchConvWithMembers asks for.
    if (!attrs.contains("special")) attrs.set("special", 0);
    attrs.set("isNew", true);
    imClient_->createConversationWithName(name, members, attrs, 0,
                                          [callback](ConvPtr conv, fnd::MaybeError error) {
                                              if (callback) callback(std::move(conv), std::move(error));
                                          });
}

// Asks for conversations of type 1 that have the own id among their members, at most kFetchLimit
// of them. The results go straight to the callback and are not cached.
void CDIM::findGroupedConvsWithBlock(ConvsBlock callback) {
    auto query = imClient_->conversationQuery();
    query->whereKeyEqualTo("attr.type", 1);
    query->whereKeyContainedIn("m", fnd::Array{fnd::Value(selfId_)});
    query->setLimit(kFetchLimit);
    query->findConversationsWithCallback(std::move(callback));
}

void CDIM::updateConv(const ConvPtr& conv, const std::optional<std::string>& name,
                      const std::optional<fnd::Dictionary>& attrs, ConvBlock callback) {
    if (!conv) {
        if (callback) callback(nullptr, fnd::Error(backend::errc::kObjectNotFound, backend::kBackendErrorDomain,
                                                   "no conversation to update"));
        return;
    }
    // Only what was given goes into the change, so an absent name or attribute set leaves the
    // stored one alone. The attributes travel as one dictionary under "attr", not key by key.
    fnd::Dictionary changes;
    if (name) changes.set("name", *name);
    if (attrs) changes.set("attr", *attrs);
    conv->update(changes, [conv, callback](bool succeeded, fnd::MaybeError error) {
        if (!callback) return;
        // Success hands back the same conversation object that was passed in, not a fresh copy
        // from the service.
        if (succeeded && !error) callback(conv, std::nullopt);
        else callback(nullptr, std::move(error));
    });
}

void CDIM::fetchConvsWithConvids(const std::set<std::string>& convids, ConvsBlock callback) {
    // No ids means no query: the callback runs at once, before this method returns.
    if (convids.empty()) {
        if (callback) callback({}, std::nullopt);
        return;
    }
    // The service answers at most kFetchLimit conversations a query: ask batch after batch.
    std::vector<std::string> ids(convids.begin(), convids.end());
    // The id list is shared between the batches, so each further round copies a pointer and not
    // the list.
    fetchConvBatches(std::make_shared<std::vector<std::string>>(std::move(ids)), 0, {}, std::move(callback));
}

// Asks for the ids in [from, to) and calls itself from the answer with from = to, so one query
// runs at a time. With 2500 ids the ranges are 0 to 1000, 1000 to 2000 and 2000 to 2500, and the
// third ends the chain because to has reached the size.
void CDIM::fetchConvBatches(std::shared_ptr<std::vector<std::string>> ids, size_t from, std::vector<ConvPtr> found,
                            ConvsBlock callback) {
    size_t to = std::min(ids->size(), from + kFetchLimit);
    auto query = imClient_->conversationQuery();
    query->whereKeyContainedIn("objectId", toArray({ids->begin() + static_cast<std::ptrdiff_t>(from),
                                                    ids->begin() + static_cast<std::ptrdiff_t>(to)}));
    query->setLimit(kFetchLimit);
    std::weak_ptr<CDIM> weak = weak_from_this();
    query->findConversationsWithCallback(
        [weak, ids, to, found = std::move(found), callback](std::vector<ConvPtr> convs, fnd::MaybeError error) mutable {
            // One failed batch fails the whole fetch: what earlier batches found is dropped and
            // the callback gets the error alone.
            if (error) {
                if (callback) callback({}, std::move(error));
                return;
            }
            // An id the query does not match simply adds nothing, so callers must not expect one
            // conversation per id, nor the order of the ids.
            found.insert(found.end(), convs.begin(), convs.end());
            auto self = weak.lock();
            if (to >= ids->size() || !self) {
                if (callback) callback(std::move(found), std::nullopt);
                return;
            }
            self->fetchConvBatches(ids, to, std::move(found), std::move(callback));
        });
}

std::vector<std::shared_ptr<backend::ImMessage>> CDIM::queryMsgsWithConv(const ConvPtr& conv, const std::string& msgId,
                                                                         int64_t maxTime, int limit,
                                                                         fnd::MaybeError& error) {
    if (!conv || fnd::RunLoop::main().isMainThread()) {
        // The answer comes on the main thread, so waiting there would never end.
        error = fnd::Error(backend::errc::kOperationForbidden, backend::kBackendErrorDomain,
                           "history query on the main thread");
        return {};
    }
    struct Wait {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        std::vector<std::shared_ptr<backend::ImMessage>> messages;
        fnd::MaybeError error;
    };
    // Shared with the callback, which may still be releasing the mutex when the waiting thread
    // wakes and returns; a Wait on this thread's stack could be gone by then.
    auto wait = std::make_shared<Wait>();
    // The query is started on the main thread, where the client is used; this thread only waits.
    fnd::DispatchQueue::main()->async([conv, msgId, maxTime, limit, wait] {
        conv->queryMessagesBeforeId(msgId, maxTime, limit,
                                    [wait](std::vector<std::shared_ptr<backend::ImMessage>> messages, fnd::MaybeError e) {
                                        std::lock_guard lock(wait->mutex);
                                        wait->messages = std::move(messages);
                                        wait->error = std::move(e);
                                        wait->done = true;
                                        wait->cv.notify_all();
                                    });
    });
    std::unique_lock lock(wait->mutex);
    // The done flag covers an answer that came before the wait began as well as a spurious
    // wake-up. There is no timeout, so the thread stays here until the callback runs.
    wait->cv.wait(lock, [&] { return wait->done; });
    error = wait->error;
    return wait->messages;
}

// Looks only in memory and returns null for an unknown id; it never asks the service. The lock is
// not recursive, so do not call this while holding convsMutex_.
CDIM::ConvPtr CDIM::lookupConvById(const std::string& convid) const {
    std::lock_guard lock(convsMutex_);
    auto it = cachedConvs_.find(convid);
    return it == cachedConvs_.end() ? nullptr : it->second;
}

// A conversation registered again under the same id replaces the cached object, while holders of
// the old one keep theirs. Null entries are skipped.
void CDIM::registerConvs(const std::vector<ConvPtr>& convs) {
    std::lock_guard lock(convsMutex_);
    for (const auto& conv : convs)
        if (conv) cachedConvs_[conv->conversationId()] = conv;
}

// Makes sure the ids are in the cache as far as the service knows them. The callback receives only
// the conversations fetched now, so an empty list without an error can mean that all were cached
// already; read the full set through lookupConvById, as fillRooms does.
void CDIM::cacheConvsWithIds(const std::set<std::string>& convids, ConvsBlock callback) {
    std::set<std::string> missing;
    for (const auto& id : convids)
        if (!lookupConvById(id)) missing.insert(id);
    if (missing.empty()) {
        if (callback) callback({}, std::nullopt);
        return;
    }
    std::weak_ptr<CDIM> weak = weak_from_this();
    fetchConvsWithConvids(missing, [weak, callback](std::vector<ConvPtr> convs, fnd::MaybeError error) {
        if (error) {
            if (callback) callback({}, std::move(error));
            return;
        }
        // Registered before the callback runs, since the callback may look the conversations up in
        // the cache.
        if (auto self = weak.lock()) self->registerConvs(convs);
        if (callback) callback(std::move(convs), std::nullopt);
    });
}

// Safe to repeat: an unchanged state returns early, so observers hear only real changes. Any
// status other than kOpened counts as not connected.
void CDIM::updateConnectStatus() {
    const bool now = imClient_->status() == backend::ImClient::kOpened;
    if (now == connect_) return;
    // Set before the round, so an observer that asks connect() sees the same value it is being
    // told.
    connect_ = now;
    // A copy: an observer may remove itself (or another) while being told.
    auto observers = connectObservers_;
    for (const auto& [owner, observer] : observers)
        if (observer) observer(now);
}

void CDIM::addConnectObserver(const void* owner, ConnectObserver observer) {
    // Removing first keeps one entry per owner. The new observer is not called now; it hears the
    // next change and has to read connect() for the present value.
    removeConnectObserver(owner);
    connectObservers_.emplace_back(owner, std::move(observer));
}

void CDIM::removeConnectObserver(const void* owner) {
    // The owner is only a key: its address is compared, never followed.
    std::erase_if(connectObservers_, [owner](const auto& entry) { return entry.first == owner; });
}

// These three only prompt a fresh look: the client's status decides the flag, not the event's
// name.
void CDIM::imClientPaused(backend::ImClient&) { updateConnectStatus(); }
void CDIM::imClientResuming(backend::ImClient&) { updateConnectStatus(); }
void CDIM::imClientResumed(backend::ImClient&) { updateConnectStatus(); }

std::optional<std::string> CDIM::serviceActionOf(const std::string& action) {
    if (action == "open" || action == "start") return std::nullopt;
    if (action == "remove") return std::string("kick");
    if (action == "add") return std::string("invite");
    // Names without a mapping go to the service unchanged.
    return action;
}

std::optional<backend::ImSignature> CDIM::signatureWithClientId(const std::string& clientId,
                                                                const std::optional<std::string>& conversationId,
                                                                const std::vector<std::string>& targetIds,
                                                                const std::string& action) {
    std::optional<std::vector<std::string>> targets;
    // An empty target list becomes absent, so "targetIds" is left out of the call instead of being
    // sent empty.
    if (!targetIds.empty()) targets = targetIds;
    auto answer = convSignWithSelfId(clientId, conversationId, targets, serviceActionOf(action));
    if (!answer) return std::nullopt;
    backend::ImSignature signature;
    signature.timestamp = (*answer)["timestamp"].asInt();
    // A nonce or signature that is missing or not a string becomes an empty string, and the
    // signature is still returned; only a missing answer gives nothing.
    signature.nonce = (*answer)["nonce"].isString() ? (*answer)["nonce"].asString() : std::string();
    signature.signature = (*answer)["signature"].isString() ? (*answer)["signature"].asString() : std::string();
    return signature;
}

std::optional<fnd::Dictionary> CDIM::convSignWithSelfId(const std::optional<std::string>& selfId,
                                                        const std::optional<std::string>& convid,
                                                        const std::optional<std::vector<std::string>>& targetIds,
                                                        const std::optional<std::string>& action) {
    fnd::Dictionary params;
    if (selfId) params.set("self_id", *selfId);
    if (convid) params.set("convid", *convid);
    if (targetIds) params.set("targetIds", toArray(*targetIds));
    if (action) params.set("action", *action);
    auto answer = backend::CloudFunction::call(kSignFunction, params, backendClient_);
    // An answer that is not a dictionary counts as a failure too, so callers can read keys without
    // checking the kind.
    if (!answer.ok() || !answer.value.isDictionary()) return std::nullopt;
    return answer.value.asDictionary();
}
