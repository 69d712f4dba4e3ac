/*
 * Groups a comment's writer and two texts as plain members, without a backend base class, so
 * setting them touches no record.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace backend {
// Enough for the shared_ptr; using the user's methods takes the full header.
class BackendUser;
}

// A comment as plain values; declared for comments, nothing creates one.
class TQCommentObject {
public:
    const std::shared_ptr<backend::BackendUser>& commentCreator() const { return commentCreator_; }
    void setCommentCreator(std::shared_ptr<backend::BackendUser> v) { commentCreator_ = std::move(v); }
    // Optional, so a name that was never set stays distinct from an empty one.
    const std::optional<std::string>& commentUsername() const { return commentUsername_; }
    void setCommentUsername(std::optional<std::string> v) { commentUsername_ = std::move(v); }
    const std::optional<std::string>& commentContent() const { return commentContent_; }
    void setCommentContent(std::optional<std::string> v) { commentContent_ = std::move(v); }

private:
    std::shared_ptr<backend::BackendUser> commentCreator_;
    std::optional<std::string> commentUsername_;
    std::optional<std::string> commentContent_;
};
