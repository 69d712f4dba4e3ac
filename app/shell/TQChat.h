#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/model/TQActivity.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/ui/controller/NavigationController.h"

// Opens a one-to-one chat from outside the chat tab: about an activity (with its author or a
// commenter) or with a known user id (the welcome chat). Finds or creates the conversation,
// records it in the user's conversation list and prepares the "TQChat" storyboard on it.
class TQChat : public std::enable_shared_from_this<TQChat> {
public:
    using ChatBlock = std::function<void(std::shared_ptr<ui::NavigationController>, fnd::MaybeError)>;
    static constexpr const char* kStoryboard = "TQChat";
    // Look-ups tried again after reopening the messaging client.
    static constexpr int kLookupRetries = 2;
    // "aContent" holds the start of the post's text, at most this many characters: what reads it
    // asks only whether it is there, and the service bounds a conversation's attributes (a few
    // KB), which a post's whole text (up to 64 KB) would pass.
    static constexpr size_t kMaxContentCharacters = 256;

    TQChat() = default;
    static std::shared_ptr<TQChat> initWithActivity(std::shared_ptr<TQActivity> activity);
    static std::shared_ptr<TQChat> initWithActivity(std::shared_ptr<TQActivity> activity,
                                                    std::shared_ptr<backend::BackendUser> toUser);

    const std::shared_ptr<TQActivity>& sourceActivity() const { return sourceActivity_; }
    const std::shared_ptr<backend::BackendUser>& toChatUser() const { return toChatUser_; }
    const std::optional<std::string>& toChatUserId() const { return toChatUserId_; }
    void setToChatUserId(std::string id) { toChatUserId_ = std::move(id); }
    const std::optional<fnd::Dictionary>& convDic() const { return convDic_; }
    const std::shared_ptr<ui::NavigationController>& chatNaviController() const { return chatNaviController_; }
    // The conversation found or made by the last successful look-up.
    const std::string& conversationId() const { return conversationId_; }

    // Sets the partner (the given user, else the activity's author) and the attributes.
    void chatDicInitToUser(std::shared_ptr<backend::BackendUser> user);
    // The block runs once, on the main thread.
    void chatVCInitWithBlock(ChatBlock block);
    // A failure shown (show YES) says why in a toast on the controller's view.
    void goToChatView(const std::shared_ptr<ui::ViewController>& controller);
    void goToChatView(const std::shared_ptr<ui::ViewController>& controller, bool show);
    // The toast of a chat that could not be opened, on `view`.
    static void showFailure(const fnd::Error& error, const std::shared_ptr<ui::View>& view);

    static void saveUserConv(const std::string& convid);
    static void deleteUserConv(const std::string& convid);

private:
    void lookUp(int retriesLeft, ChatBlock block);
    void lookUpFailed(int retriesLeft, fnd::Error error, ChatBlock block);

    std::shared_ptr<TQActivity> sourceActivity_;
    std::shared_ptr<backend::BackendUser> toChatUser_;
    std::optional<std::string> toChatUserId_;
    std::optional<fnd::Dictionary> convDic_;
    std::shared_ptr<ui::NavigationController> chatNaviController_;
    std::string conversationId_;
};
