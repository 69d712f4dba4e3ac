#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/model/TQActivity.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/Client.h"
#include "platform/foundation/Value.h"

// One interaction push: tells the author of a liked or commented activity (or the user a reply
// is addressed to) on every device where that user is signed in. The send runs in the
// background; the sender is not told its outcome, and a refusal goes to the log.
class TQPushActivityNotification {
public:
    // The sizes, in characters, the service takes a push's texts in (the app's server rules).
    // Nicknames and texts have no bound of their own, so each is cut to its size with "…" here:
    // a text past its size would have the whole push refused.
    static constexpr size_t kMaxAlertCharacters = 500;
    static constexpr size_t kMaxUsernameCharacters = 100;
    static constexpr size_t kMaxActivityContentCharacters = 2000;
    static constexpr size_t kMaxUserCommentCharacters = 500;

    explicit TQPushActivityNotification(std::shared_ptr<TQActivity> activity,
                                        std::shared_ptr<backend::Client> client = nullptr);
    static TQPushActivityNotification initWithActivity(std::shared_ptr<TQActivity> activity) {
        return TQPushActivityNotification(std::move(activity));
    }

    const std::shared_ptr<TQActivity>& curActivity() const { return curActivity_; }
    void setCurActivity(std::shared_ptr<TQActivity> v) { curActivity_ = std::move(v); }
    const std::optional<std::string>& userComment() const { return userComment_; }
    void setUserComment(std::optional<std::string> v) { userComment_ = std::move(v); }
    const std::shared_ptr<backend::BackendUser>& commentToUser() const { return commentToUser_; }
    void setCommentToUser(std::shared_ptr<backend::BackendUser> v) { commentToUser_ = std::move(v); }

    // Type 0 like, 1 comment; the mode is ignored. Sends nothing when the skip rule applies.
    void pushNotificationByType(int64_t type, int64_t mode);

    // ---- the parts of a push, for the screens' tests ----
    // The author's own like, and his own comment that is not a reply, are not pushed.
    bool shouldSkip(int64_t type) const;
    // The addressee: the reply target when set, else the activity's author.
    std::shared_ptr<backend::BackendUser> addressee() const;
    // The shapeshifted name on a shapeshifted activity, else the nickname.
    std::optional<std::string> senderName() const;
    fnd::Dictionary payloadForType(int64_t type) const;

private:
    std::shared_ptr<backend::BackendUser> currentUser() const;

    std::shared_ptr<TQActivity> curActivity_;
    std::optional<std::string> userComment_;
    std::shared_ptr<backend::BackendUser> commentToUser_;
    std::shared_ptr<backend::Client> client_;
};
