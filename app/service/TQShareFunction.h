#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/TQConfig_Card.h"
#include "app/model/TQSkillProperty.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/text/Font.h"

namespace kinds {
class ProgressHud;
}

namespace ui {
class Label;
class View;
}  // namespace ui

// The shared functions of the application: the card catalogue (loaded from its enciphered
// cache or fetched by the version rule, and its lookups), theme images, picture scaling and
// blur, toasts and spinners, label measuring, random nicknames, headwear frames, the device's
// report and blacklist lists and the creation of an empty skill-property record.
// The theme images and the catalogue belong to the shared instance; the rest are class
// operations. Main thread only.
class TQShareFunction : public ui::AlertViewDelegate, public std::enable_shared_from_this<TQShareFunction> {
public:
    // Posted (no object, no user info) after every successful catalogue fetch.
    static constexpr const char* kFetchCardConfigNotification = "fetch_card_config";
    static constexpr const char* kCacheFileName = "config.cfg";

    // The shared instance; its creation runs carConfigInit.
    static std::shared_ptr<TQShareFunction> defaultFunc();
    TQShareFunction() = default;

    // ---- card catalogue ----
    // Fetches when the operator's catalogue version is newer than the one taken over, or when
    // the cache file cannot be read; else takes the cached catalogue. While a fetch is under
    // way a further load waits for it (the running fetch decides).
    void carConfigInit();
    void getOnlineCardConfigObject();
    // The failure alert's only button (index 0) loads again.
    void didDismissWithButtonIndex(ui::AlertView& alert, long buttonIndex) override;
    bool isFetchingCardConfig() const { return fetching_; }
    // The cache file: the file store's Documents folder and "config.cfg".
    static std::string cardConfigPath();

    // Four random decimal digits, leading zeros kept.
    static std::string getRandomCardNumber();
    // The first card of the catalogue with that number; nothing when none has it.
    std::shared_ptr<TQConfig_Card> fetchCardObjectByNo(int64_t cardNo) const;
    std::shared_ptr<TQConfig_Card> getCurrentCardConfig() const;
    ui::ImagePtr getCardCategoryGuideImage() const;
    std::optional<std::string> getCardCategorySkillImage() const;
    // The card name and the serial joined as "name#serial"; nothing without both.
    std::optional<std::string> getCurrentSpecialName() const;

    // ---- images ----
    ui::ImagePtr getChannelDefaultThemeImage(int64_t theme) const;
    ui::ImagePtr getActivityDefaultThemeImage(int64_t theme) const;
    static ui::ImagePtr imageBluredWithImage(const ui::ImagePtr& image, double radius);
    // Fitted into 750 x 328 (channel) or 750 x 1334 (activity); a picture that fits is
    // returned itself.
    static ui::ImagePtr imageScaledWithImage(const ui::ImagePtr& image, bool forChannel);
    static ui::Size scaledSizeFor(ui::Size size, bool forChannel);
    // The headwear's animation frames "<tag>_01" ... until the first missing file; nothing
    // for an absent tag.
    static std::optional<std::vector<ui::ImagePtr>> avatarTagImageViewAnimationArray(
        const std::optional<std::string>& tag);

    // ---- waiting and toasts ----
    static void showDefaultWaitingAnimation(const std::shared_ptr<ui::View>& view);
    static bool hiddenDefaultWaitingAnimation(const std::shared_ptr<ui::View>& view);
    // The toast, so that a screen can move it off its controls.
    static std::shared_ptr<kinds::ProgressHud> showHUDText(const std::string& text, const std::shared_ptr<ui::View>& view);

    // ---- text ----
    static ui::Rect getLabelRectWith(const ui::Label& label, ui::Size maxSize);
    static ui::Rect getLabelRectWith(const std::string& text, const ui::Font& font, ui::Size maxSize);
    // One word of each list, joined; nothing when a list is empty or missing.
    static std::optional<std::string> randomName();
    // True when every character is U+0020 (also for an empty or absent text).
    static bool isAllSpaceString(const std::optional<std::string>& text);

    // ---- store, reports, skill property ----
    static constexpr const char* kStoreUrlSetting = "store_url";
    static bool goForAppStore();
    // Adds the value to the list of the report type (0..3) unless it is there already;
    // answers the text to show.
    static std::string reportActionWithValue(const std::string& value, int64_t reportType);
    static bool isInBlacklist(const std::string& nickname);
    static const char* reportKeyForType(int64_t reportType);
    // A new empty record saved with the blocking save (a few attempts); the last unsaved one
    // when every attempt failed.
    static constexpr int kSkillPropertyAttempts = 3;
    static std::shared_ptr<TQSkillProperty> newSkillProperty();

private:
    void catalogueFetched(std::optional<std::vector<std::shared_ptr<TQConfig_Card>>> cards, fnd::MaybeError error);
    void showFetchFailureAlert();

    bool started_ = false;
    bool fetching_ = false;
    ui::AlertViewPtr failureAlert_;
};
