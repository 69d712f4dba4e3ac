/*
 * Gives typed access to the fields the application adds to a user record. The wrapper stores
 * nothing but a shared pointer, so copies of it act on the same record and see each other's
 * changes. Accessors pass their key to the private helpers, which is where the null check sits:
 * without a record, reads give 0, nullopt or an empty array, and writes are dropped silently. A
 * caller that must know whether a write took effect tests the wrapper first, then saves through
 * record().
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/model/RecordFields.h"
#include "platform/backend/sdk/BackendUser.h"

// Declared only, because the accessors for it are defined in the .cpp, where the full type is
// included.
class TQSkillProperty;

// The application's own fields of a user record, read and written on the record it wraps.
// Setters change the loaded record only; the caller saves it. The account password is not
// among these fields.
class TQCustomUser {
public:
    // Accepts null; the wrapper then tests false and stays usable.
    explicit TQCustomUser(std::shared_ptr<backend::BackendUser> user) : user_(std::move(user)) {}
    // The signed-in user of the default client (nothing when nobody is signed in).
    static std::optional<TQCustomUser> current();

    // The record to save after calling setters; null when the wrapper is empty.
    const std::shared_ptr<backend::BackendUser>& record() const { return user_; }
    explicit operator bool() const { return user_ != nullptr; }

    std::optional<std::string> nickname() const { return str("nickname"); }
    void setNickname(const std::optional<std::string>& v) { setStr("nickname", v); }
    // Without a record this reads 0, which equals kGenderMale, so test the wrapper before trusting
    // the answer.
    int64_t gender() const { return integer("gender"); }
    void setGender(int64_t v) { setInteger("gender", v); }
    std::optional<std::string> locationStr() const { return str("locationStr"); }
    void setLocationStr(const std::optional<std::string>& v) { setStr("locationStr", v); }
    std::shared_ptr<backend::BackendFile> avatar() const;
    void setAvatar(std::shared_ptr<backend::BackendFile> v);
    // The URL of the avatar file; nothing without an uploaded avatar.
    std::optional<std::string> avatarUrl() const;
    int64_t cardNo() const { return integer("cardNo"); }
    void setCardNo(int64_t v) { setInteger("cardNo", v); }
    std::optional<std::string> cardNumber() const { return str("cardNumber"); }
    void setCardNumber(const std::optional<std::string>& v) { setStr("cardNumber", v); }
    int64_t skillNum() const { return integer("skillNum"); }
    void setSkillNum(int64_t v) { setInteger("skillNum", v); }
    std::optional<std::string> skillCDDate() const { return str("skillCDDate"); }
    void setSkillCDDate(const std::optional<std::string>& v) { setStr("skillCDDate", v); }
    std::shared_ptr<TQSkillProperty> skillProperty() const;
    void setSkillProperty(std::shared_ptr<TQSkillProperty> v);
    // The three arrays read as a new empty array when the field is absent.
    fnd::Array followChannels() const { return arr("followChannels"); }
    // An array returned for an absent field is not attached to the record, so fill it and hand it
    // back through the setter. The same holds for the other two arrays.
    void setFollowChannels(fnd::Array v) { setArr("followChannels", std::move(v)); }
    fnd::Array activityArray() const { return arr("activityArray"); }
    void setActivityArray(fnd::Array v) { setArr("activityArray", std::move(v)); }
    fnd::Array convArray() const { return arr("convArray"); }
    void setConvArray(fnd::Array v) { setArr("convArray", std::move(v)); }
    int64_t freeChannelNum() const { return integer("freeChannelNum"); }
    void setFreeChannelNum(int64_t v) { setInteger("freeChannelNum", v); }
    std::optional<std::string> createChannelDate() const { return str("createChannelDate"); }
    void setCreateChannelDate(const std::optional<std::string>& v) { setStr("createChannelDate", v); }
    int64_t freeCardNum() const { return integer("freeCardNum"); }
    void setFreeCardNum(int64_t v) { setInteger("freeCardNum", v); }
    std::optional<std::string> cardDate() const { return str("cardDate"); }
    void setCardDate(const std::optional<std::string>& v) { setStr("cardDate", v); }

    // Copies of the effects on the user record; the effects themselves live in TQSkillProperty.
    std::optional<std::string> userTitle() const { return str("userTitle"); }
    // The end date is a separate field that userTitle() does not consult; the check against the
    // server clock is in TQSkillProperty::getValidUserTitle().
    void setUserTitle(const std::optional<std::string>& v) { setStr("userTitle", v); }
    std::optional<std::string> userTitleEndDate() const { return str("userTitleEndDate"); }
    void setUserTitleEndDate(const std::optional<std::string>& v) { setStr("userTitleEndDate", v); }
    std::optional<std::string> autoMessageSkill() const { return str("autoMessageSkill"); }
    void setAutoMessageSkill(const std::optional<std::string>& v) { setStr("autoMessageSkill", v); }
    std::optional<std::string> autoMessageEndDate() const { return str("autoMessageEndDate"); }
    void setAutoMessageEndDate(const std::optional<std::string>& v) { setStr("autoMessageEndDate", v); }
    std::optional<std::string> avatarTag() const { return str("avatarTag"); }
    // As with the title, avatarTag() returns the text whatever avatarTagEndDate says.
    void setAvatarTag(const std::optional<std::string>& v) { setStr("avatarTag", v); }
    std::optional<std::string> avatarTagEndDate() const { return str("avatarTagEndDate"); }
    void setAvatarTagEndDate(const std::optional<std::string>& v) { setStr("avatarTagEndDate", v); }

private:
    // The helpers keep the null check in one place; a new accessor should go through them rather
    // than dereference user_.
    int64_t integer(const char* key) const { return user_ ? tq::fields::integer(*user_, key) : 0; }
    void setInteger(const char* key, int64_t v) { if (user_) tq::fields::setInteger(*user_, key, v); }
    // nullopt comes back for an empty wrapper, so callers cannot tell that case from a field
    // without text.
    std::optional<std::string> str(const char* key) const {
        return user_ ? tq::fields::string(*user_, key) : std::nullopt;
    }
    void setStr(const char* key, const std::optional<std::string>& v) { if (user_) tq::fields::setString(*user_, key, v); }
    fnd::Array arr(const char* key) const { return user_ ? tq::fields::array(*user_, key) : fnd::Array{}; }
    void setArr(const char* key, fnd::Array v) { if (user_) tq::fields::setArray(*user_, key, std::move(v)); }

    // Shared with whoever else holds the record, so setters here are visible to them at once,
    // before any save.
    std::shared_ptr<backend::BackendUser> user_;
};
