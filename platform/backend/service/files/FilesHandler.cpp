#include "platform/backend/service/files/FilesHandler.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>


#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/bounds/AnswerBudget.h"
#include "platform/backend/service/store/BlobWriter.h"
#include "platform/backend/service/store/Random.h"
#include "platform/backend/service/RequestBody.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/bounds/UploadQuota.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Value.h"

namespace backend {

namespace {
using request::fail;
using request::text;

std::string percentEncode(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}
// The file's bytes decoded into its row a piece at a time: an upload takes its text and a
// piece's room, never a whole copy of its bytes.
fnd::MaybeError writeDecoded(Database& db, int64_t rowid, std::string_view encoded) {
    constexpr size_t kPieceChars = 64 * 1024;  // a multiple of four: each piece decodes on its own
    BlobWriter blob(db, "files", "data", rowid);
    if (auto e = blob.error()) return e;
    std::vector<uint8_t> piece(kPieceChars / 4 * 3);
    size_t offset = 0;
    for (size_t at = 0; at < encoded.size(); at += kPieceChars) {
        const size_t bytes = fnd::base64::decodeInto(encoded.substr(at, kPieceChars), piece.data());
        if (auto e = blob.write(piece.data(), bytes, offset)) return e;
        offset += bytes;
    }
    return std::nullopt;
}
}  // namespace

std::string FilesHandler::urlFor(const std::string& baseUrl, const std::string& id, const std::string& name) {
    return baseUrl + "/files/" + id + "/" + percentEncode(name.empty() ? "file" : name);
}

Answer FilesHandler::handle(const std::string& operation, const Json& body, const Context& context) {
    auto& db = service_.db();
    if (operation == "upload") {
        // A file belongs to whoever uploaded it: nobody uploads without being someone.
        if (!context.signedIn()) return Answer::failure(errc::kSessionMissing, "sign in first");
        std::string name = text(body, "name");
        if (name.empty() || name.size() > 255) return Answer::failure(errc::kInvalidFileName, "invalid file name");
        const int64_t maxBytes = service_.config().limits.maxFileBytes;
        auto tooLarge = [&] {
            return Answer::failure(errc::kObjectTooLarge, "a file is at most " + std::to_string(maxBytes) + " bytes");
        };
        auto it = body.find("data");
        if (it == body.end() || !it->is_string()) return Answer::failure(errc::kInvalidJson, "file data is not base64");
        const std::string_view encoded = it->get_ref<const std::string&>();
        // Judged on the text first, so an oversized upload, or one past the uploader's quota, is
        // not decoded at all.
        const int64_t atMost = int64_t(encoded.size()) / 4 * 3;
        if (atMost > maxBytes + 3) return tooLarge();
        if (auto e = uploadquota::check(service_, context, std::max<int64_t>(0, atMost - 2))) return fail(*e);
        auto size = fnd::base64::decodedSize(encoded);
        if (!size) return Answer::failure(errc::kInvalidJson, "file data is not base64");
        if (int64_t(*size) > maxBytes) return tooLarge();
        std::string id = random::token(12);
        // The file and what it counts against its uploader's quota are stored together.
        Transaction tx(db);
        if (auto e = uploadquota::admit(service_, context, int64_t(*size))) return fail(*e);
        if (auto e = db.exec("INSERT INTO files (id, name, data, ownerId, createdAt) VALUES (?, ?, zeroblob(?), ?, ?)",
                             {id, name, int64_t(*size), context.userId, service_.now()}))
            return fail(*e);
        if (auto e = writeDecoded(db, db.lastInsertRowid(), encoded)) return fail(*e);
        if (auto e = tx.commit()) return fail(*e);
        return Answer::success(
            Json{{"__type", "File"}, {"id", id}, {"name", name}, {"url", urlFor(service_.config().baseUrl, id, name)}});
    }
    if (operation == "get") {
        auto stmt = db.prepare("SELECT name, data FROM files WHERE id = ?");
        stmt.bind(1, text(body, "id"));
        if (!stmt.step()) return Answer::failure(errc::kObjectNotFound, "file not found");
        // Counted before it is made: the bytes as base64 in the answer, and again in its text.
        const auto bytes = stmt.columnBlobView(1);
        std::string name = stmt.columnText(0);
        auto held = std::make_shared<AnswerReservation>(service_.answers().open(context));
        if (!held->add(2 * ((bytes.size() + 2) / 3 * 4 + name.size()) + 64)) return fail(*held->error());
        // Encoded where the store holds the bytes: no copy of them between.
        Answer answer = Answer::success(Json{{"name", std::move(name)}, {"data", fnd::base64::encode(bytes)}});
        answer.held = std::move(held);
        return answer;
    }
    if (operation == "delete") {
        std::string id = text(body, "id");
        std::string owner;
        {
            auto stmt = db.prepare("SELECT ownerId FROM files WHERE id = ?");
            stmt.bind(1, id);
            if (!stmt.step()) return Answer::success();  // already gone
            owner = stmt.columnText(0);
        }
        // A file without an owner (uploaded before uploads needed a session) is the operator's.
        if (!context.master && (owner.empty() || owner != context.userId))
            return Answer::failure(context.signedIn() ? errc::kOperationForbidden : errc::kSessionMissing,
                                   "only the uploader deletes a file");
        if (auto e = db.exec("DELETE FROM files WHERE id = ?", {id})) return fail(*e);
        return Answer::success();
    }
    return Answer::failure(errc::kCommandUnavailable, "unknown operation files." + operation);
}

}  // namespace backend
