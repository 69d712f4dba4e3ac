/*
 * Maps message ids to file paths in one folder, which is created on first use.
 */
#include "app/service/chat/CDAttachmentPaths.h"

#include "platform/foundation/Paths.h"

std::string CDAttachmentPaths::filesPath() {
    std::string folder = fnd::paths::documentation() + "/files/";
    if (!fnd::paths::fileExists(folder)) fnd::paths::ensureDirectory(folder);
    return folder;
}

std::optional<std::string> CDAttachmentPaths::pathByObjectId(const std::string& msgId) {
    if (!isPlainId(msgId)) return std::nullopt;
    return filesPath() + msgId;
}

std::string CDAttachmentPaths::tmpPath() { return filesPath() + "tmp"; }

// An empty id would name the folder itself, and "../x" is refused at its first dot. Bytes of
// non-ASCII letters fail as well.
bool CDAttachmentPaths::isPlainId(const std::string& id) {
    if (id.empty()) return false;
    for (unsigned char c : id) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}
