#pragma once

#include <optional>
#include <string>

// Where chat attachments live: "files/" in the Library/Documentation folder, one file per
// message id. Message ids come from the network, so only plain ids (letters, digits, "-" and
// "_") become file names; anything else could name a file outside the folder.
class CDAttachmentPaths {
public:
    // The folder, ending in "/", created with its parents when missing.
    static std::string filesPath();
    // The folder + the id; nothing for an id that is not plain.
    static std::optional<std::string> pathByObjectId(const std::string& msgId);
    static std::string tmpPath();
    static bool isPlainId(const std::string& id);
};
