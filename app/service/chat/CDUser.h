/*
 * Keeps one user's display values in memory behind the read-only CDUserModel interface, so that
 * screens read through the base class while the code that fills the record uses the setters here.
 * Getters hand out references to the stored strings instead of copies, and setters take their text
 * by value and move it in. Nothing here locks, parses or checks a value, so a record shared
 * between threads needs its writes finished before others read it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/service/chat/CDUserModel.h"
#include "platform/backend/sdk/BackendUser.h"

// A chat user: a snapshot of a user record and of the skill effects on it. The effect end
// dates are server-time strings copied as they are; the screens judge them.
class CDUser : public CDUserModel {
public:
    // Gives a usable blank record: text is empty and both numbers are zero until a setter runs.
    CDUser() = default;
    // Built from a user record (nothing: a record carrying only the id).
    static std::shared_ptr<CDUser> fromUser(const std::string& userId,
                                            const std::shared_ptr<backend::BackendUser>& user);

    // The reference points into this object. It dies with the user, and a later setUserId changes
    // what it shows, so copy the string to keep it longer.
    const std::string& userId() const override { return userId_; }
    void setUserId(std::string v) { userId_ = std::move(v); }
    const std::string& username() const override { return username_; }
    void setUsername(std::string v) { username_ = std::move(v); }
    const std::string& avatarUrl() const override { return avatarUrl_; }
    void setAvatarUrl(std::string v) { avatarUrl_ = std::move(v); }
    const std::string& cardAvatarStr() const override { return cardAvatarStr_; }
    void setCardAvatarStr(std::string v) { cardAvatarStr_ = std::move(v); }
    const std::string& nickname() const override { return nickname_; }
    void setNickname(std::string v) { nickname_ = std::move(v); }
    int64_t gender() const override { return gender_; }
    void setGender(int64_t v) { gender_ = v; }
    const std::string& locationStr() const override { return locationStr_; }
    void setLocationStr(std::string v) { locationStr_ = std::move(v); }
    // Stored apart from cardNumber: setting the one leaves the other as it was, so a caller that
    // changes both must call both setters.
    int64_t cardNo() const override { return cardNo_; }
    void setCardNo(int64_t v) { cardNo_ = v; }
    const std::string& cardNumber() const override { return cardNumber_; }
    void setCardNumber(std::string v) { cardNumber_ = std::move(v); }
    const std::string& userTitle() const override { return userTitle_; }
    void setUserTitle(std::string v) { userTitle_ = std::move(v); }
    const std::string& avatarTag() const override { return avatarTag_; }
    void setAvatarTag(std::string v) { avatarTag_ = std::move(v); }
    const std::string& userTitleEndDate() const override { return userTitleEndDate_; }
    void setUserTitleEndDate(std::string v) { userTitleEndDate_ = std::move(v); }
    const std::string& avatarTagEndDate() const override { return avatarTagEndDate_; }
    void setAvatarTagEndDate(std::string v) { avatarTagEndDate_ = std::move(v); }
    const std::string& autoMessageEndDate() const override { return autoMessageEndDate_; }
    void setAutoMessageEndDate(std::string v) { autoMessageEndDate_ = std::move(v); }

private:
    std::string userId_;
    std::string username_;
    std::string avatarUrl_;
    std::string cardAvatarStr_;
    std::string nickname_;
    // The integers need this initialiser, since a default-constructed user would otherwise hold
    // indeterminate values; the strings start out empty by themselves.
    int64_t gender_ = 0;
    std::string locationStr_;
    int64_t cardNo_ = 0;
    std::string cardNumber_;
    std::string userTitle_;
    std::string avatarTag_;
    std::string userTitleEndDate_;
    std::string avatarTagEndDate_;
    std::string autoMessageEndDate_;
};
