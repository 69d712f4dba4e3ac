#pragma once

#include <memory>
#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace backend {

class Client;

// A file kept by the service and served under the backend's base URL.
class BackendFile : public fnd::Object {
public:
    static std::shared_ptr<BackendFile> fileWithName(std::string name, fnd::Data data,
                                                     std::shared_ptr<Client> client = nullptr);
    // A stored file from its wire form {"__type":"File","name","url","id"}.
    static std::shared_ptr<BackendFile> fromJson(const Json& json, std::shared_ptr<Client> client = nullptr);
    BackendFile(std::string name, std::shared_ptr<Client> client);

    std::string className() const override { return "File"; }
    const std::string& name() const { return name_; }
    const std::string& url() const { return url_; }  // empty until uploaded
    const std::string& fileId() const { return id_; }
    bool isDirty() const { return id_.empty(); }

    Result<bool> save();  // upload
    void saveInBackground(BoolCallback callback = {});
    Result<fnd::Data> getData();
    Result<bool> deleteFile();
    void deleteInBackground(BoolCallback callback = {});

    bool isEqualTo(const fnd::Object& other) const override;
    nlohmann::ordered_json jsonValue() const override;

private:
    std::shared_ptr<Client> client() const;
    void applyUpload(const Json& body);

    std::string name_;
    std::string url_;
    std::string id_;
    fnd::Data data_;
    bool hasData_ = false;
    std::weak_ptr<Client> client_;  // weak: the client's current user points back at it
};

}  // namespace backend
