/*
 * Carries a conversation's requests to the messaging service and brings the answers back into the
 * conversation or the message. The weak client is locked at the start of a request, and when it is
 * gone the request fails through the main queue. Fetching and updating both end in applyJson, the
 * one place where the fields change after construction; reading history leaves them alone. Sending
 * takes its own path: the upload and the request block on a background queue, working on a copy,
 * and the outcome is written to the caller's message on the main queue.
 */
#include "platform/backend/messaging/ImConversation.h"

#include "platform/backend/messaging/AttachmentMetadata.h"
#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"

namespace backend {

namespace {

// Used for early failures too, so that a caller gets its callback after the call has returned, not
// from inside it.
void later(std::function<void()> task) { fnd::DispatchQueue::main()->async(std::move(task)); }

fnd::Error clientGone() { return fnd::Error(errc::kInternal, kBackendErrorDomain, "the messaging client is gone"); }

bool carriesFile(MediaType type) {
    return type == MediaType::Image || type == MediaType::Audio || type == MediaType::Video || type == MediaType::File;
}

// "/a/b/c.jpg" gives "c.jpg" and a path without a slash comes back whole; one ending in a slash
// gives an empty name, for which uploadFile has a fallback.
std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Uploads the message's local file and answers its "_qzfile" dictionary (blocking).
std::pair<fnd::Dictionary, fnd::MaybeError> uploadFile(const TypedMessage& message, const std::shared_ptr<Client>& client) {
    // The whole file is held in memory, since both the metadata and the upload work from its
    // bytes.
    auto bytes = fnd::paths::readFile(message.localFilePath());
    if (!bytes) return {{}, fnd::Error(errc::kInvalidFileName, kBackendErrorDomain, "cannot read the attached file")};
    std::string name = baseName(message.localFilePath());
    auto meta = AttachmentMetadata::forFile(message.mediaType(), name, *bytes);
    auto file = BackendFile::fileWithName(name.empty() ? "file" : name, *bytes, client);
    auto saved = file->save();
    if (saved.error) return {{}, saved.error};
    fnd::Dictionary info{{"url", file->url()}, {"objId", file->fileId()}, {"metaData", meta}};
    // Only plain files carry their name and size in the dictionary itself; the other types have
    // just the three entries above.
    if (message.mediaType() == MediaType::File) {
        info.set("name", name);
        info.set("size", static_cast<int64_t>(bytes->size()));
    }
    return {info, std::nullopt};
}

}  // namespace

ImConversation::ImConversation(std::string conversationId, std::weak_ptr<ImClient> client)
    : conversationId_(std::move(conversationId)), client_(std::move(client)) {}

// A field that is absent or of the wrong type keeps its value, so a partial answer can be applied.
// With 200 held as the update time, a copy from 150 is dropped whole, while one from 200, or one
// without a time, is applied.
void ImConversation::applyJson(const Json& json) {
    // Messages and receipts carry the conversation as it was when sent, and can arrive after
    // the answer to a later change: an older copy must not put back what that change replaced.
    if (json.contains("updatedAt") && json["updatedAt"].is_number() &&
        json["updatedAt"].get<double>() < updatedAt_.seconds)
        return;
    // Unlike the other fields, a name that is present but not a string, such as null, clears the
    // one held.
    if (json.contains("name")) name_ = json["name"].is_string() ? std::optional(json["name"].get<std::string>()) : std::nullopt;
    if (json.contains("m") && json["m"].is_array()) {
        members_.clear();
        for (const auto& m : json["m"])
            if (m.is_string()) members_.push_back(m.get<std::string>());
    }
    if (json.contains("attr") && json["attr"].is_object()) attributes_ = fnd::Value::fromJson(json["attr"]).asDictionary();
    if (json.contains("c") && json["c"].is_string()) creator_ = json["c"].get<std::string>();
    if (json.contains("createdAt") && json["createdAt"].is_number()) createdAt_ = {json["createdAt"].get<double>()};
    if (json.contains("updatedAt") && json["updatedAt"].is_number()) updatedAt_ = {json["updatedAt"].get<double>()};
}

void ImConversation::fetchWithCallback(BoolCallback callback) {
    auto client = imClient();
    if (!client) {
        later([callback] { if (callback) callback(false, clientGone()); });
        return;
    }
    // The callback holds the conversation until the answer comes. This needs an object already
    // owned by a shared_ptr.
    auto self = std::static_pointer_cast<ImConversation>(shared_from_this());
    Json where{{"objectId", Json{{"$eq", conversationId_}}}};
    client->call("messaging.queryConversations", Json{{"where", where}, {"limit", 1}}, [self, callback](Answer answer) {
        fnd::MaybeError error;
        // An unknown id is no service error: the answer is ok with empty results, and is turned
        // into an error here.
        if (!answer.ok()) error = Client::errorFrom(answer);
        else if (answer.body["results"].empty()) error = fnd::Error(errc::kObjectNotFound, kBackendErrorDomain, "no such conversation");
        else self->applyJson(answer.body["results"][0]);
        if (callback) callback(!error, error);
    });
}

void ImConversation::update(const fnd::Dictionary& changes, BoolCallback callback) {
    auto client = imClient();
    if (!client) {
        later([callback] { if (callback) callback(false, clientGone()); });
        return;
    }
    Json body{{"objectId", conversationId_}};
    // A name that is not a string is sent as null. Keys other than "name" and "attr" are not sent.
    if (const fnd::Value* name = changes.find("name")) body["name"] = name->isString() ? Json(name->asString()) : Json(nullptr);
    if (const fnd::Value* attr = changes.find("attr")) body["attr"] = fnd::Value(attr->asDictionary()).toJson();
    auto self = std::static_pointer_cast<ImConversation>(shared_from_this());
    client->call("messaging.updateConversation", std::move(body), [self, callback](Answer answer) {
        // The fields change from the service's answer, not from the requested changes, so a failed
        // update leaves them as they were.
        if (answer.ok()) self->applyJson(answer.body);
        if (!callback) return;
        if (answer.ok()) callback(true, std::nullopt);
        else callback(false, Client::errorFrom(answer));
    });
}

void ImConversation::sendMessage(const std::shared_ptr<TypedMessage>& message, int options, BoolCallback callback) {
    auto fail = [message, callback](fnd::Error error) {
        message->setStatus(MessageStatus::Failed);
        if (callback) callback(false, error);
    };
    auto client = imClient();
    if (!message || !client) {
        later([fail] { fail(clientGone()); });
        return;
    }
    message->setConversationId(conversationId_);
    message->setClientId(client->clientId());
    message->setStatus(MessageStatus::Sending);
    // A dropped connection fails the message before any upload starts and before beginSend, so
    // this way out needs no endSend.
    if (client->connectionDropped()) {
        later([fail] { fail(Client::errorFrom(ImClient::connectionLostAnswer())); });
        return;
    }
    // From here on, each outcome must reach endSend once: failSend does it on failure, the last
    // step below on success. Both hold the client strongly until then.
    client->beginSend();
    auto failSend = [message, callback, client](fnd::Error error) {
        message->setStatus(MessageStatus::Failed);
        if (callback) callback(false, error);
        client->endSend();
    };
    // A message that already has a file URL is sent as it is, without a second upload.
    bool upload = carriesFile(message->mediaType()) && !message->localFilePath().empty() && message->fileUrl().empty();
    // The option is a bit: 2 and 3 ask for a receipt, 1 does not.
    bool receipt = (options & kMessageSendOptionRequestReceipt) != 0;
    auto snapshot = std::make_shared<TypedMessage>(*message);  // the background reads this copy only
    auto backendClient = client->backendClient();
    std::string convId = conversationId_;
    fnd::DispatchQueue::global()->async([=] {
        fnd::MaybeError error;
        if (upload) {
            auto [file, uploadError] = uploadFile(*snapshot, backendClient);
            error = uploadError;
            if (!error) snapshot->setFile(file);
        }
        // Encoded after setFile, so that the content includes the uploaded file's dictionary.
        // After a failed upload it goes unused.
        std::string content = snapshot->encodeContent();
        Answer answer;
        if (!error) {
            answer = backendClient->send(backendClient->makeRequest(
                "messaging.send", Json{{"conv", convId}, {"content", content}, {"receipt", receipt}}));
            if (!answer.ok()) error = Client::errorFrom(answer);
        }
        // The caller's message is changed on the main queue only once the result is known.
        later([=] {
            if (error) {
                failSend(*error);
                return;
            }
            // The message takes over the file and the exact content that were sent, replacing what
            // it held.
            message->setFile(snapshot->file());
            message->setContent(content);
            message->setMessageId(answer.body.value("id", std::string()));
            message->setSendTimestamp(answer.body.value("timestamp", int64_t{0}));
            message->setStatus(MessageStatus::Sent);
            if (callback) callback(true, std::nullopt);
            // Comes after the callback, so a send started inside the callback begins before this
            // one ends.
            client->endSend();
        });
    });
}

void ImConversation::queryMessagesBeforeId(const std::string& messageId, int64_t timestamp, int limit,
                                           MessagesCallback callback) {
    auto client = imClient();
    if (!client) {
        later([callback] { if (callback) callback({}, clientGone()); });
        return;
    }
    Json body{{"conv", conversationId_}, {"beforeId", messageId}, {"beforeTimestamp", timestamp}, {"limit", limit}};
    // The conversation is not captured, because the answer touches none of its fields.
    client->call("messaging.history", std::move(body), [callback](Answer answer) {
        if (!callback) return;
        if (!answer.ok()) {
            callback({}, Client::errorFrom(answer));
            return;
        }
        std::vector<std::shared_ptr<ImMessage>> messages;
        for (const auto& m : answer.body["messages"]) {
            auto message = ImClient::messageFromJson(m);
            // What comes from the history has already reached the service, so it is marked as
            // sent. The order of the answer is kept.
            message->setStatus(MessageStatus::Sent);
            messages.push_back(std::move(message));
        }
        callback(std::move(messages), std::nullopt);
    });
}

}  // namespace backend
