#pragma once

#include <memory>
#include <optional>
#include <string>

namespace backend {
class BackendUser;
}

// A comment as plain values; declared for comments, nothing creates one.
class TQCommentObject {
public:
    std::shared_ptr<backend::BackendUser> commentCreator;
    std::optional<std::string> commentUsername;
    std::optional<std::string> commentContent;
};
