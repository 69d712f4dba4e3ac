#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/TQConfig_Card.h"
#include "platform/foundation/Value.h"

namespace ui {
class TabBar;
}

// The values several screens and services share for the whole run: the feed and channel-list
// filters (kept across runs in the user defaults), this run's online parameters and catalogue
// version, the card catalogue in memory, the device identifier, the place of the last location
// fix, the word lists of the random nickname and the main tab bar. Main thread only.
class TQShareParam {
public:
    static constexpr const char* kSelectGenderKey = "selectGender";
    static constexpr const char* kSelectSpecialKey = "selectSpecial";
    static constexpr const char* kSelectChannelSpecialKey = "selectChannelSpecial";

    // The one instance, made on first use (thread-safe).
    static std::shared_ptr<TQShareParam> shareInstance();

    // Takes the signed-in user's place and user name, else the keychain's device identifier,
    // then loads the word lists.
    TQShareParam();

    // Filters: the segment index as decimal text ("0" all); nothing on a fresh install.
    std::optional<std::string> selectGender();
    void setSelectGender(std::optional<std::string> value);
    std::optional<std::string> selectSpecial();
    void setSelectSpecial(std::optional<std::string> value);
    std::optional<std::string> selectChannelSpecial();
    void setSelectChannelSpecial(std::optional<std::string> value);

    // A card drawn uniformly from the catalogue; nothing when there is none.
    std::shared_ptr<TQConfig_Card> getCardRandom() const;

    // Loads every word list that is still unset from the bundle files name1.txt ... name3.txt.
    void randomNameDataInit();

    const std::optional<fnd::Dictionary>& onlineParamDict() const { return onlineParamDict_; }
    void setOnlineParamDict(std::optional<fnd::Dictionary> v) { onlineParamDict_ = std::move(v); }
    const fnd::Value& versionOfCardConfig() const { return versionOfCardConfig_; }
    void setVersionOfCardConfig(fnd::Value v) { versionOfCardConfig_ = std::move(v); }
    const std::vector<std::shared_ptr<TQConfig_Card>>& cardConfigArray() const { return cardConfigArray_; }
    void setCardConfigArray(std::vector<std::shared_ptr<TQConfig_Card>> v) { cardConfigArray_ = std::move(v); }
    const std::optional<std::string>& locationStr() const { return locationStr_; }
    void setLocationStr(std::optional<std::string> v) { locationStr_ = std::move(v); }
    const std::optional<std::string>& deviceUDID() const { return deviceUDID_; }
    void setDeviceUDID(std::optional<std::string> v) { deviceUDID_ = std::move(v); }
    const std::optional<std::vector<std::string>>& name1Arr() const { return name1Arr_; }
    void setName1Arr(std::optional<std::vector<std::string>> v) { name1Arr_ = std::move(v); }
    const std::optional<std::vector<std::string>>& name2Arr() const { return name2Arr_; }
    void setName2Arr(std::optional<std::vector<std::string>> v) { name2Arr_ = std::move(v); }
    const std::optional<std::vector<std::string>>& name3Arr() const { return name3Arr_; }
    void setName3Arr(std::optional<std::vector<std::string>> v) { name3Arr_ = std::move(v); }
    // The tab bar is owned by its controller; this is only a weak reference to it.
    std::shared_ptr<ui::TabBar> mainTbaBar() const { return mainTbaBar_.lock(); }
    void setMainTbaBar(const std::shared_ptr<ui::TabBar>& v) { mainTbaBar_ = v; }
    // Declared; not used.
    int64_t notificationValue() const { return notificationValue_; }
    void setNotificationValue(int64_t v) { notificationValue_ = v; }
    const fnd::ObjectPtr& vc() const { return vc_; }
    void setVc(fnd::ObjectPtr v) { vc_ = std::move(v); }

    // Reads one word list from the bundle; nothing when the file cannot be read.
    static std::optional<std::vector<std::string>> loadWordList(const std::string& fileName,
                                                                const std::string& separator);

private:
    std::optional<std::string>& filter(std::optional<std::string>& slot, const char* key);
    void storeFilter(std::optional<std::string>& slot, const char* key, std::optional<std::string> value);

    std::optional<std::string> selectGender_;
    std::optional<std::string> selectSpecial_;
    std::optional<std::string> selectChannelSpecial_;
    std::optional<fnd::Dictionary> onlineParamDict_;
    fnd::Value versionOfCardConfig_;
    std::vector<std::shared_ptr<TQConfig_Card>> cardConfigArray_;
    std::optional<std::string> locationStr_;
    std::optional<std::string> deviceUDID_;
    std::optional<std::vector<std::string>> name1Arr_;
    std::optional<std::vector<std::string>> name2Arr_;
    std::optional<std::vector<std::string>> name3Arr_;
    std::weak_ptr<ui::TabBar> mainTbaBar_;
    int64_t notificationValue_ = 0;
    fnd::ObjectPtr vc_;
};
