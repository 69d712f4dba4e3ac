#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/model/TQChannel.h"
#include "app/shell/QLVCoinView.h"
#include "app/shell/TQNewUserGuide.h"
#include "app/shell/TQPopupViewDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/input/TextField.h"
#include "platform/ui/input/TextView.h"
#include "platform/ui/view/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// The composer: a full-screen overlay in which the user writes an activity (mode 0) or names
// a channel (mode 1) on a panel that sits right above the keyboard, picks a theme picture or
// an own photo, and chooses the normal or the shapeshifted appearance on a flipping coin. The
// send key validates, closes the composer and hands a plain object to the delegate.
class TQPopupView : public ui::View,
                    public ui::TextViewDelegate,
                    public ui::TextFieldDelegate,
                    public QLVCoinViewDelegate,
                    public TQNewUserGuideDelegate {
public:
    static constexpr int64_t kActivityCategory = 0;
    static constexpr int64_t kChannelCategory = 1;
    static constexpr const char* kUserSelectedStateKey = "userSelectedState";
    static constexpr const char* kGuideShownKey = "LSK_PopupView";
    static constexpr const char* kNoValidTextText = "请输入有效字符";
    static constexpr const char* kNoCameraText = "无法使用相机";
    static constexpr const char* kNoPhotoLibraryText = "无法使用相册";
    static constexpr const char* kChannelNamePlaceholder = "取个频道名吧";
    static constexpr const char* kOwnerFormat = "频道主:%@";
    static constexpr const char* kZeroCountText = "0条动态";
    static constexpr int64_t kActivityThemeCount = 8;
    static constexpr int64_t kChannelThemeModulus = 51;
    // Panel heights: the content area is 225 - k high below a 30-point strip for the coin.
    static constexpr double kFillerHeight = 226;
    static constexpr double kOwnerBadgeGap = 4;
    static constexpr double kPanelBaseHeight = 255;

    using RandomSource = std::function<uint32_t()>;

    // initWithCategory: — covers the screen, picks its window and follows the keyboard.
    static std::shared_ptr<TQPopupView> make(int64_t category);
    explicit TQPopupView(ui::Rect frame);
    ~TQPopupView() override;

    // Held weakly: the delegate is the screen that keeps the composer.
    void setDelegate(std::weak_ptr<TQPopupViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TQPopupViewDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<TQChannel>& toChannel() const { return toChannel_; }
    void setToChannel(std::shared_ptr<TQChannel> channel) { toChannel_ = std::move(channel); }
    // The random numbers behind the theme choices (tests give their own).
    void setRandomSource(RandomSource source) { random_ = std::move(source); }

    void presentPopupViewAnimation(bool animated);
    void showPopView();
    void hiddenPopView();
    void setBGImageView(const ui::ImagePtr& image, bool forChannel);
    // Closes the composer: off its window, parts dropped, no more notifications.
    void touchDown();

    void chooseActivityImage();
    void chooseThemeImage();
    void goPhotoLibrary();
    void useCamera();

    // QLVCoinViewDelegate / TQNewUserGuideDelegate
    void doFlipTouchedAction() override;
    void afterClickButton() override;

    // ui::TextViewDelegate / ui::TextFieldDelegate
    bool shouldChangeTextInRange(ui::TextView& textView, ui::TextRange range, const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;

    // The panel's height for a mode on a screen of that height.
    static double panelHeight(int64_t category, double screenHeight);

    int64_t viewCategory() const { return viewCategory_; }
    bool isSpecial() const { return isSpecial_; }
    int64_t activityCategoryPV() const { return activityCategoryPV_; }
    int64_t channelCategoryPV() const { return channelCategoryPV_; }
    int64_t imageType() const { return imageType_; }
    int64_t themeType() const { return themeType_; }
    std::shared_ptr<ui::Window> applicationKeyWindow() const { return applicationKeyWindow_.lock(); }
    const std::shared_ptr<ui::Button>& maskView() const { return maskView_; }
    const std::shared_ptr<ui::View>& contentViewBgview() const { return contentViewBgview_; }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    const std::shared_ptr<ui::View>& contentExtendView() const { return contentExtendView_; }
    const std::shared_ptr<QLVCoinView>& headPhotoView() const { return headPhotoView_; }
    const std::shared_ptr<ui::ImageView>& fixedFigureView() const { return fixedFigureView_; }
    const ui::ImagePtr& headPhotoImage() const { return headPhotoImage_; }
    const std::shared_ptr<ui::Button>& headPhotoButton() const { return headPhotoButton_; }
    const std::shared_ptr<TQNewUserGuide>& nug() const { return nug_; }
    // The guide's card beside the coin, on the guide's overlay while the guide shows.
    const std::shared_ptr<ui::View>& guideCard() const { return guideCard_; }
    const std::shared_ptr<ui::Button>& chooseThemeImageButton() const { return chooseThemeImageButton_; }
    const std::shared_ptr<ui::Button>& goPhotoLibraryButton() const { return goPhotoLibraryButton_; }
    const std::shared_ptr<ui::Button>& useCameraButton() const { return useCameraButton_; }
    const std::shared_ptr<ui::ImageView>& activityBackgroundImageView() const { return activityBackgroundImageView_; }
    const std::shared_ptr<ui::TextView>& activityContentsTextView() const { return activityContentsTextView_; }
    const std::shared_ptr<ui::ImageView>& activityBelongToChannelView() const { return activityBelongToChannelView_; }
    const std::shared_ptr<ui::Label>& activityBelongToChannel() const { return activityBelongToChannel_; }
    const std::shared_ptr<ui::ImageView>& channelBackgroundImageView() const { return channelBackgroundImageView_; }
    const std::shared_ptr<ui::TextField>& channelNmaeTextField() const { return channelNmaeTextField_; }
    const std::shared_ptr<ui::Label>& channelCreatorLabel() const { return channelCreatorLabel_; }
    const std::shared_ptr<ui::Label>& channelContentSumLabel() const { return channelContentSumLabel_; }
    const std::shared_ptr<ui::ImageView>& specialIcon() const { return specialIcon_; }
    const std::shared_ptr<ui::ImageView>& genderLine() const { return genderLine_; }

private:
    void setUpPopupView();
    void buildCoin();
    void buildPictureButtons();
    void buildActivityContent();
    void buildChannelContent();
    void showGenderLine();
    void changeUserState();
    void firstGuideAction();
    void layoutOwnerLine();
    void keyboardFrameWillChange(const fnd::Notification& n);
    // The send path of an activity: validate, close, hand over.
    void sendActivity();
    // A photo source the device lacks: say so and keep the composer (and what was written).
    bool refuseMissingSource(bool camera);
    std::shared_ptr<TQPopupView> self();
    uint32_t nextRandom();

    int64_t viewCategory_ = kActivityCategory;
    bool isSpecial_ = false;
    int64_t activityCategoryPV_ = 0;
    int64_t channelCategoryPV_ = 0;
    int64_t imageType_ = 0;
    int64_t themeType_ = 0;
    double k_ = 0, panelHeight_ = kPanelBaseHeight;
    std::weak_ptr<TQPopupViewDelegate> delegate_;
    std::shared_ptr<TQChannel> toChannel_;
    std::weak_ptr<ui::Window> applicationKeyWindow_;
    RandomSource random_;

    std::shared_ptr<ui::Button> maskView_;
    std::shared_ptr<ui::View> contentViewBgview_, contentView_, contentExtendView_;
    std::shared_ptr<QLVCoinView> headPhotoView_;
    std::shared_ptr<ui::ImageView> fixedFigureView_;
    ui::ImagePtr headPhotoImage_;
    std::shared_ptr<ui::Button> headPhotoButton_;
    std::shared_ptr<TQNewUserGuide> nug_;
    std::shared_ptr<ui::View> guideCard_;
    std::shared_ptr<ui::Button> chooseThemeImageButton_, goPhotoLibraryButton_, useCameraButton_;
    std::shared_ptr<ui::ImageView> activityBackgroundImageView_;
    std::shared_ptr<ui::TextView> activityContentsTextView_;
    std::shared_ptr<ui::ImageView> activityBelongToChannelView_;
    std::shared_ptr<ui::Label> activityBelongToChannel_;
    std::shared_ptr<ui::ImageView> channelBackgroundImageView_;
    std::shared_ptr<ui::TextField> channelNmaeTextField_;
    std::shared_ptr<ui::Label> channelCreatorLabel_, channelContentSumLabel_;
    std::shared_ptr<ui::ImageView> specialIcon_, genderLine_;
};
