#pragma once

#include <optional>

#include "platform/backend/service/Handler.h"

namespace backend {

class Service;

// "files.upload" / "get" / "delete". Files are served under <base URL>/files/<id>/<name>.
// Every file belongs to its uploader and counts against his quota (UploadQuota); the server
// bounds the upload bodies it holds at once.
class FilesHandler : public Handler {
public:
    explicit FilesHandler(Service& service) : service_(service) {}
    Answer handle(const std::string& operation, const Json& body, const Context& context) override;

    static std::string urlFor(const std::string& baseUrl, const std::string& id, const std::string& name);

private:
    Service& service_;
};

}  // namespace backend
