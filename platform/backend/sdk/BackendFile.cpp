/*
 * Uploads, downloads and deletes one named block of bytes through the client. A file starts either
 * from local bytes without an id or from its wire form without bytes; save fills in the id and
 * url, getData the bytes. An empty id means the file was not uploaded, and the calls check it
 * before they ask the service. The background forms make the same requests and report through a
 * callback.
 */
#include "platform/backend/sdk/BackendFile.h"

#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/DispatchQueue.h"

namespace backend {

BackendFile::BackendFile(std::string name, std::shared_ptr<Client> client) : name_(std::move(name)), client_(client) {}

std::shared_ptr<BackendFile> BackendFile::fileWithName(std::string name, fnd::Data data, std::shared_ptr<Client> client) {
    auto file = std::make_shared<BackendFile>(std::move(name), std::move(client));
    file->data_ = std::move(data);
    // Kept apart from data_ so that an empty file still counts as having its bytes and getData
    // does not ask for them.
    file->hasData_ = true;
    return file;
}

// Leaves hasData_ false, so the first getData downloads by id. A missing key becomes an empty
// string.
std::shared_ptr<BackendFile> BackendFile::fromJson(const Json& json, std::shared_ptr<Client> client) {
    auto file = std::make_shared<BackendFile>(json.value("name", std::string()), std::move(client));
    file->url_ = json.value("url", std::string());
    file->id_ = json.value("id", std::string());
    return file;
}

// Only a weak pointer is held, so the default client stands in when none was given or the given
// one is gone.
std::shared_ptr<Client> BackendFile::client() const {
    if (auto c = client_.lock()) return c;
    return Client::defaultClient();
}

void BackendFile::applyUpload(const Json& body) {
    id_ = body.value("id", std::string());
    url_ = body.value("url", std::string());
}

Result<bool> BackendFile::save() {
    // Dirty means only that there is no id, so an uploaded file is not sent again.
    if (!isDirty()) return {true, std::nullopt};
    auto c = client();
    auto answer = c->send(c->makeRequest("files.upload", Json{{"name", name_}, {"data", fnd::base64::encode(data_)}}));
    if (!answer.ok()) return {false, Client::errorFrom(answer)};
    applyUpload(answer.body);
    return {true, std::nullopt};
}

void BackendFile::saveInBackground(BoolCallback callback) {
    // The answer handler keeps self, so the file lives until applyUpload has run.
    auto self = std::static_pointer_cast<BackendFile>(shared_from_this());
    if (!isDirty()) {
        fnd::DispatchQueue::main()->async([callback] {
            if (callback) callback(true, std::nullopt);
        });
        return;
    }
    auto c = client();
    c->sendAsync(c->makeRequest("files.upload", Json{{"name", name_}, {"data", fnd::base64::encode(data_)}}),
                 [self, callback](Answer answer) {
                     if (answer.ok()) self->applyUpload(answer.body);
                     if (!callback) return;
                     if (answer.ok()) callback(true, std::nullopt);
                     else callback(false, Client::errorFrom(answer));
                 });
}

Result<fnd::Data> BackendFile::getData() {
    if (hasData_) return {data_, std::nullopt};
    if (id_.empty()) return {{}, fnd::Error(errc::kMissingObjectId, kBackendErrorDomain, "the file was not uploaded")};
    auto c = client();
    auto answer = c->send(c->makeRequest("files.get", Json{{"id", id_}}));
    if (!answer.ok()) return {{}, Client::errorFrom(answer)};
    auto data = fnd::base64::decode(answer.body.value("data", std::string()));
    if (!data) return {{}, fnd::Error(errc::kInvalidJson, kBackendErrorDomain, "malformed file data")};
    // Reached only with decoded bytes, so after a failed download the next getData asks again.
    data_ = *data;
    hasData_ = true;
    return {data_, std::nullopt};
}

Result<bool> BackendFile::deleteFile() {
    if (id_.empty()) return {true, std::nullopt};
    auto c = client();
    auto answer = c->send(c->makeRequest("files.delete", Json{{"id", id_}}));
    if (!answer.ok()) return {false, Client::errorFrom(answer)};
    return {true, std::nullopt};
}

void BackendFile::deleteInBackground(BoolCallback callback) {
    if (id_.empty()) {
        fnd::DispatchQueue::main()->async([callback] {
            if (callback) callback(true, std::nullopt);
        });
        return;
    }
    auto c = client();
    c->sendAsync(c->makeRequest("files.delete", Json{{"id", id_}}), [callback](Answer answer) {
        if (!callback) return;
        if (answer.ok()) callback(true, std::nullopt);
        else callback(false, Client::errorFrom(answer));
    });
}

bool BackendFile::isEqualTo(const fnd::Object& other) const {
    if (this == &other) return true;
    auto o = dynamic_cast<const BackendFile*>(&other);
    // Without an id a file equals only itself; otherwise the ids decide, and names and urls do not
    // count.
    return o && !id_.empty() && o->id_ == id_;
}

nlohmann::ordered_json BackendFile::jsonValue() const {
    return nlohmann::ordered_json{{"__type", "File"}, {"name", name_}, {"url", url_}, {"id", id_}};
}

}  // namespace backend
