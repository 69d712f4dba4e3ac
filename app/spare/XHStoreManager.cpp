/*
 * Builds the lists behind the discover, profile, settings, contact, album and location screens
 * from literals and the shared sample values. The three menus are put together from row(), which
 * makes one dictionary per line. The albums also read the clock and the settings menu reads the
 * cache size, so these two answers can differ from call to call, while the others come out the
 * same.
 */
#include "app/spare/XHStoreManager.h"

#include <cstdio>

#include "app/chatkit/XHCacheManager.h"
#include "app/spare/XHDiskSizeTransfrom.h"
#include "app/spare/XHSampleValues.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Singletons.h"

namespace {

// Without an image the "image" key is left out rather than stored empty, so a reader can test for
// the key itself.
fnd::Dictionary row(const std::string& title, const std::string& image = {}) {
    fnd::Dictionary d;
    d.set("title", title);
    if (!image.empty()) d.set("image", image);
    return d;
}

}  // namespace

std::shared_ptr<XHStoreManager> XHStoreManager::shareStoreManager() { return fnd::Singletons::shared<XHStoreManager>(); }

XHStoreManager::Menu XHStoreManager::getDiscoverConfigureArray() const {
    return {
        {row("朋友圈", "ff_IconShowAlbum")},
        {row("扫一扫", "ff_IconQRCode"), row("摇一摇", "ff_IconShake")},
        {row("附近的人", "ff_IconLocationService"), row("漂流瓶", "ff_IconBottle")},
        {row("游戏", "MoreGame")},
    };
}

XHStoreManager::ContactSections XHStoreManager::getContactConfigureArray() const {
    ContactSections sections;
    // Both rows of a section point to the same contact object, so a change made through one shows
    // in the other.
    auto add = [&](const std::string& name) {
        auto contact = std::make_shared<XHContact>();
        contact->setContactName(name);
        sections.push_back({contact, contact});
    };
    // Gives 27 sections in order: "apple", "bpple" and so on to "zpple", then "#pple" last.
    for (char c = 'a'; c <= 'z'; ++c) add(std::string(1, c) + "pple");
    add("#pple");
    return sections;
}

std::vector<XHAlbumPtr> XHStoreManager::getAlbumConfigureArray() const {
    std::vector<XHAlbumPtr> albums;
    // Read once before the loop, so all 60 albums carry the same timestamp.
    fnd::Date now{fnd::Clock::shared().now()};
    for (int i = 0; i < 60; ++i) {
        auto album = std::make_shared<XHAlbum>();
        album->userName = xh_sample::kPersonName;
        album->profileAvatorUrlString = xh_sample::kAvatarUrl;
        album->albumShareContent = xh_sample::kAlbumText;
        album->albumSharePhotos.assign(9, xh_sample::kPhotoUrl);
        album->timestamp = now;
        albums.push_back(std::move(album));
    }
    return albums;
}

XHStoreManager::Menu XHStoreManager::getProfileConfigureArray() const {
    auto me = row(xh_sample::kPersonName, "MeIcon");
    me.set(kAccountKey, xh_sample::kPhoneNumber);
    return {
        {me},
        {row("我的相册", "MoreMyAlbum"), row("我的收藏", "MoreMyFavorites"), row("我的银行卡", "MoreMyBankCard")},
        {row("表情", "MoreExpressionShops")},
        {row("设置", "MoreSetting")},
    };
}

std::vector<std::string> XHStoreManager::getLocationServiceArray() const {
    std::vector<std::string> names;
    // Even positions take the first name and odd ones the second, ten of each.
    for (int i = 0; i < 20; ++i) names.push_back(i % 2 == 0 ? xh_sample::kPersonName : xh_sample::kSecondPersonName);
    return names;
}

XHStoreManager::Menu XHStoreManager::getSettingConfigureArray() const {
    // Measured while the menu is built, so the text stays as it was until the menu is fetched
    // again.
    auto size = XHDiskSizeTransfrom::transformedValue(static_cast<int64_t>(XHCacheManager::manager()->diskSize()));
    return {
        {row("帐号与安全")},
        {row("新消息通知"), row("隐私"), row("通用")},
        {row(xh_sample::kAboutTitle), row("离线缓存大小 " + size)},
        {row("退出登录")},
    };
}
