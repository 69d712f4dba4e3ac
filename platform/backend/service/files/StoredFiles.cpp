/*
 * Builds the JSON value of a stored file from its id, and reads the id back out of such a value.
 */
#include "platform/backend/service/files/StoredFiles.h"

#include "platform/backend/service/files/FilesHandler.h"

namespace backend::storedfiles {

std::optional<Json> value(Database& db, const std::string& baseUrl, const std::string& id) {
    if (id.empty()) return std::nullopt;
    auto stmt = db.prepare("SELECT name FROM files WHERE id = ?");
    stmt.bind(1, id);
    if (!stmt.step()) return std::nullopt;
    std::string name = stmt.columnText(0);
    // Made before the name is moved into the value below, which leaves it unusable.
    std::string url = FilesHandler::urlFor(baseUrl, id, name);
    Json out = Json::object();
    auto& entries = out.get_ref<Json::object_t&>();
    entries.reserve(4);
    entries.emplace_back("__type", "File");
    entries.emplace_back("id", id);
    entries.emplace_back("name", std::move(name));
    entries.emplace_back("url", std::move(url));
    return out;
}

std::string idOf(const Json& value) {
    if (!value.is_object()) return {};
    auto type = value.find("__type");
    auto id = value.find("id");
    // An id alone is not enough: {"id":"a1"} without the type gives an empty id, for which value()
    // finds no file.
    if (type == value.end() || *type != "File" || id == value.end() || !id->is_string()) return {};
    return id->get<std::string>();
}

}  // namespace backend::storedfiles
