/*
 * Runs the composer for two kinds of post, an activity or a new channel, chosen by viewCategory_
 * when make creates it. Presenting builds the panel, adds it to the window and may lay the
 * first-use guide on top; keyboard notifications then keep the panel just above the keyboard. The
 * picture number, imageType_ or themeType_, is 0 for the user's own picture and a theme number
 * otherwise, while isSpecial_ follows the coin. Sending gathers all this into an object, closes
 * the composer with touchDown and only then tells the delegate.
 */
#include "app/shell/TQPopupView.h"

#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TextCleaning.h"
#include "app/shell/TQChannelNameTextField.h"
#include "app/shell/TQComposerGuideCard.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/RectValue.h"

namespace {

ui::Size screenSize() { return ui::Screen::mainScreen()->size(); }

// The card figure of the user's current card ("card_figure_0" when the catalogue lacks it).
ui::ImagePtr currentCardFigure() {
    auto card = TQShareFunction::defaultFunc()->getCurrentCardConfig();
    return ui::Image::named("card_figure_" + std::to_string(card ? card->cardNo() : 0));
}

}  // namespace

// The observers need a weak pointer to an object already held by a shared_ptr, which a constructor
// cannot supply, so they are registered here.
std::shared_ptr<TQPopupView> TQPopupView::make(int64_t category) {
    auto size = screenSize();
    auto popup = std::make_shared<TQPopupView>(ui::Rect(0, 0, size.width, size.height));
    popup->viewCategory_ = category;
    // The last window of normal level, as the application orders them.
    auto windows = ui::Application::shared()->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->windowLevel() == ui::WindowLevelNormal) {
            popup->applicationKeyWindow_ = *it;
            break;
        }
    std::weak_ptr<TQPopupView> weak = popup;
    auto center = fnd::NotificationCenter::defaultCenter();
    // Will-show carries nothing the composer needs; the frame change places the panel.
    center->addObserver(popup.get(), ui::Keyboard::kWillShowNotification, [](const fnd::Notification&) {});
    center->addObserver(popup.get(), ui::Keyboard::kWillChangeFrameNotification, [weak](const fnd::Notification& n) {
        if (auto self = weak.lock()) self->keyboardFrameWillChange(n);
    });
    return popup;
}

TQPopupView::TQPopupView(ui::Rect frame) : ui::View(frame) {}

// The observers are registered under the raw pointer, which must not stay in the center after the
// object is gone.
TQPopupView::~TQPopupView() { fnd::NotificationCenter::defaultCenter()->removeObserver(this); }

std::shared_ptr<TQPopupView> TQPopupView::self() { return std::static_pointer_cast<TQPopupView>(shared_from_this()); }

// A source set in random_ takes precedence. If the system generator gives nothing, 0 is used, and
// both theme choosers can work with it.
uint32_t TQPopupView::nextRandom() {
    if (random_) return random_();
    return static_cast<uint32_t>(fnd::crypto::randomInteger(0, UINT32_MAX).value_or(0));
}

double TQPopupView::panelHeight(int64_t category, double screenHeight) {
    double k = 0;
    // The channel case is tested first, so a channel panel on a screen 480 high loses 80, not 80
    // and 60.
    if (category == kChannelCategory) k = 80;
    else if (screenHeight == 480) k = 60;
    return kPanelBaseHeight - k;
}

void TQPopupView::presentPopupViewAnimation(bool) {
    // Building comes first because the guide reads the panel's frame and the head picture. The
    // guide comes last so that it is added to its window after the composer.
    setUpPopupView();
    if (auto window = applicationKeyWindow()) window->addSubview(shared_from_this());
    firstGuideAction();
}

void TQPopupView::setUpPopupView() {
    const ui::Size size = screenSize();
    const double W = size.width, H = size.height;
    panelHeight_ = panelHeight(viewCategory_, H);
    // The same reduction shortens the white card below: 225 high as a rule, 165 for an activity on
    // a 480 screen and 145 for a channel.
    k_ = kPanelBaseHeight - panelHeight_;

    maskView_ = std::make_shared<ui::Button>(ui::Rect(0, 0, W, H));
    maskView_->setBackgroundColor(ui::Color::gray());
    maskView_->setAlpha(0.5);
    // The composer owns the button and the button owns its action, so a strong capture would keep
    // the composer alive for good.
    std::weak_ptr<TQPopupView> weak = self();
    maskView_->addAction("touchDown", [weak](const ui::ControlPtr&) {
        if (auto s = weak.lock()) s->touchDown();
    }, ui::ControlEvent::TouchDown);
    addSubview(maskView_);

    // The panel stands directly on the filler, whose fixed height serves until the keyboard
    // reports its real frame.
    contentViewBgview_ = std::make_shared<ui::View>(ui::Rect(0, H - kFillerHeight - panelHeight_, W, panelHeight_));
    contentViewBgview_->setBackgroundColor(ui::Color::clear());
    addSubview(contentViewBgview_);

    // The card begins 30 points below the panel's top, so the 60-point coin at the top lies half
    // above the card's edge and half over it.
    contentView_ = std::make_shared<ui::View>(ui::Rect(0, 30, W, 225 - k_));
    contentView_->setBackgroundColor(ui::Color::whiteColor());
    contentViewBgview_->addSubview(contentView_);

    contentExtendView_ = std::make_shared<ui::View>(ui::Rect(0, H - kFillerHeight, W, kFillerHeight));
    contentExtendView_->setBackgroundColor(ui::Color::whiteColor());
    addSubview(contentExtendView_);

    buildCoin();
    buildPictureButtons();
    if (viewCategory_ == kChannelCategory) buildChannelContent();
    else buildActivityContent();

    // Needs the card's final height: with 225 the line sits at y 219 and fills the last 6 points.
    const double contentHeight = contentView_->bounds().height();
    genderLine_ = std::make_shared<ui::ImageView>(ui::Rect(0, contentHeight - 6, W, 6));
    contentView_->addSubview(genderLine_);
    showGenderLine();
    // Must follow showGenderLine, whose picture it replaces. Both counters are set to 1 to agree
    // with isSpecial_, so the first flip turns the state off instead of on again.
    if (isSpecial_) {
        activityCategoryPV_ = 1;
        channelCategoryPV_ = 1;
        genderLine_->setImage(ui::Image::named("boundary_shapeshifting"));
    }
}

void TQPopupView::buildCoin() {
    const ui::Rect place(20, 0, 60, 60);
    if (toChannel_ && toChannel_->isSpecial() != 0) {
        // A shapeshifted channel takes shapeshifted posts only: a fixed figure, no coin.
        fixedFigureView_ = std::make_shared<ui::ImageView>(place);
        fixedFigureView_->setImage(currentCardFigure());
        fixedFigureView_->layer().setCornerRadius(30);
        fixedFigureView_->setClipsToBounds(true);
        contentViewBgview_->addSubview(fixedFigureView_);
        isSpecial_ = true;
        // headPhotoView_ stays null on this path, so there is no coin whose flip could change the
        // state.
        return;
    }
    auto user = TQCustomUser::current();
    // With no current user the male picture is taken.
    const bool female = user && user->gender() != 0;
    headPhotoImage_ = ui::Image::named(female ? "mine_head-image_female" : "mine_head-image_male");
    auto avatar = std::make_shared<ui::ImageView>(place);
    avatar->setImage(headPhotoImage_);
    // The local picture is already set and also serves as the placeholder, so a missing or empty
    // address still leaves a head on the coin.
    if (auto url = user ? user->avatarUrl() : std::nullopt; url && !url->empty())
        kinds::RemoteImageView::setImageWithURL(avatar, *url, headPhotoImage_);
    auto figure = std::make_shared<ui::ImageView>(place);
    figure->setImage(currentCardFigure());

    bool startSpecial = false;
    // Only an activity starts from the saved state; a channel always starts with the plain side.
    if (viewCategory_ == kActivityCategory)
        startSpecial = fnd::UserDefaults::standard()->boolValue(kUserSelectedStateKey);
    isSpecial_ = startSpecial;
    headPhotoView_ = QLVCoinView::make(avatar, figure, place, !startSpecial);
    headPhotoView_->setDelegate(std::static_pointer_cast<QLVCoinViewDelegate>(self()));
    contentViewBgview_->addSubview(headPhotoView_);
}

void TQPopupView::buildPictureButtons() {
    const double W = screenSize().width;
    std::weak_ptr<TQPopupView> weak = self();
    // Takes a member function pointer, so one lambda wires all three buttons. Each action copies
    // the weak pointer, since the local one is gone by the time a button is touched.
    auto make = [&](double x, const char* image, void (TQPopupView::*action)()) {
        auto button = std::make_shared<ui::Button>(ui::Rect(x, 10, 40, 40));
        button->setImage(ui::Image::named(image));
        // The buttons straddle the picture and the dimmed screen: an opaque white disc with a
        // soft shadow reads over every theme and hides whatever lies behind it.
        button->setBackgroundColor(ui::Color::whiteColor());
        button->layer().setCornerRadius(20);
        button->layer().setShadowColor(ui::Color::black());
        button->layer().setShadowOpacity(0.35);
        button->layer().setShadowOffset(ui::Size(0, 1));
        button->layer().setShadowRadius(3);
        button->addAction(image, [weak, action](const ui::ControlPtr&) {
            if (auto s = weak.lock()) ((*s).*action)();
        }, ui::ControlEvent::TouchUpInside);
        contentViewBgview_->addSubview(button);
        return button;
    };
    // Buttons 40 wide stand 70 apart, which leaves gaps of 30 and a right margin of 20. On a
    // screen 320 wide they start at 120, 190 and 260.
    chooseThemeImageButton_ = make(W - 200, "send_icon_theme",
                                   viewCategory_ == kChannelCategory ? &TQPopupView::chooseThemeImage
                                                                     : &TQPopupView::chooseActivityImage);
    goPhotoLibraryButton_ = make(W - 130, "send_icon_image", &TQPopupView::goPhotoLibrary);
    useCameraButton_ = make(W - 60, "send_icon_camera", &TQPopupView::useCamera);
}

void TQPopupView::buildActivityContent() {
    const double W = screenSize().width;
    activityBackgroundImageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, W, 223));
    activityBackgroundImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    activityBackgroundImageView_->setClipsToBounds(true);
    // Index 0 puts the picture behind everything else on the card.
    contentView_->insertSubview(activityBackgroundImageView_, 0);
    // The image view must exist by now, because the chooser skips a missing view and would then
    // set just the number.
    chooseActivityImage();

    activityContentsTextView_ = std::make_shared<ui::TextView>(ui::Rect(35, 56, W - 70, 110));
    activityContentsTextView_->setBackgroundColor(ui::Color::clear());
    activityContentsTextView_->setTextColor(ui::Color::whiteColor());
    activityContentsTextView_->setFont(ui::Font::boldSystemFont(18));
    activityContentsTextView_->setTextAlignment(ui::TextAlignment::Center);
    // The key does not send by itself: it arrives as a line break in shouldChangeTextInRange,
    // which does the sending.
    activityContentsTextView_->setReturnKeyType(ui::ReturnKeyType::Send);
    activityContentsTextView_->setEnablesReturnKeyAutomatically(true);
    activityContentsTextView_->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self()));
    contentView_->addSubview(activityContentsTextView_);
    activityContentsTextView_->becomeFirstResponder();

    auto name = toChannel_ ? toChannel_->channelName() : std::nullopt;
    // Without a channel name the tag below is not built and its members stay null.
    if (!name || name->empty()) return;
    const ui::Font font = ui::Font::systemFont(12);
    // The tag fits its text with 5 points to spare on either side. A name 80 wide gives a tag of
    // 90, which on a screen 320 wide starts at 160 - 45 = 115.
    const double width = TQShareFunction::getLabelRectWith(*name, font, ui::Size(W, 20)).size.width;
    activityBelongToChannelView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, width + 10, 20));
    activityBelongToChannelView_->setCenter(ui::Point(W / 2, 197));
    auto background = ui::Image::named("dynamic_channel-name_bg");
    // The insets keep the edges of the picture unstretched while its middle grows with the name.
    if (background) activityBelongToChannelView_->setImage(background->resizable(ui::EdgeInsets(2, 7, 2, 7)));
    activityBelongToChannel_ = std::make_shared<ui::Label>(ui::Rect(5, 0, width, 20));
    activityBelongToChannel_->setFont(font);
    activityBelongToChannel_->setTextColor(ui::Color::whiteColor());
    activityBelongToChannel_->setText(*name);
    activityBelongToChannelView_->addSubview(activityBelongToChannel_);
    contentView_->addSubview(activityBelongToChannelView_);
}

void TQPopupView::buildChannelContent() {
    const double W = screenSize().width;
    const ui::Color grey = ui::Color::rgb(230, 230, 230);
    // The 90 points are split at 60: the name field above, then the separator, and below it a row
    // of 30 for the owner, the badge and the count.
    channelBackgroundImageView_ = std::make_shared<ui::ImageView>(ui::Rect(10, 35, W - 20, 90));
    channelBackgroundImageView_->layer().setCornerRadius(3);
    channelBackgroundImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    channelBackgroundImageView_->setClipsToBounds(true);
    // The name field is a child of this image view and gets no touches unless the view takes them.
    channelBackgroundImageView_->setUserInteractionEnabled(true);
    contentView_->addSubview(channelBackgroundImageView_);
    chooseThemeImage();

    channelNmaeTextField_ = std::make_shared<TQChannelNameTextField>(ui::Rect(30, 0, W - 60, 60));
    channelNmaeTextField_->setTextColor(ui::Color::whiteColor());
    channelNmaeTextField_->setFont(ui::Font::boldSystemFont(18));
    channelNmaeTextField_->setTextAlignment(ui::TextAlignment::Center);
    channelNmaeTextField_->setPlaceholder(kChannelNamePlaceholder);
    channelNmaeTextField_->setReturnKeyType(ui::ReturnKeyType::Send);
    channelNmaeTextField_->setEnablesReturnKeyAutomatically(true);
    channelNmaeTextField_->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
    channelBackgroundImageView_->addSubview(channelNmaeTextField_);
    channelNmaeTextField_->becomeFirstResponder();

    auto separator = std::make_shared<ui::ImageView>(ui::Rect(30, 60, W - 80, 1));
    separator->setImage(ui::Image::named("create_boundary_inside"));
    channelBackgroundImageView_->addSubview(separator);

    auto user = TQCustomUser::current();
    channelCreatorLabel_ = std::make_shared<ui::Label>(ui::Rect(30, 60, (W - 60) / 2, 30));
    channelCreatorLabel_->setTextColor(grey);
    channelCreatorLabel_->setFont(ui::Font::systemFont(12));
    channelCreatorLabel_->setText(std::string("频道主:") + (user ? user->nickname().value_or("") : ""));
    channelBackgroundImageView_->addSubview(channelCreatorLabel_);

    specialIcon_ = std::make_shared<ui::ImageView>(ui::Rect((W - 66) / 2, 64, 50, 16));
    specialIcon_->setImage(ui::Image::named("create_label_shapeshifting"));
    // The badge appears once changeUserState turns the special state on.
    specialIcon_->setHidden(true);
    channelBackgroundImageView_->addSubview(specialIcon_);
    layoutOwnerLine();

    channelContentSumLabel_ = std::make_shared<ui::Label>(ui::Rect((W - 60) / 2, 60, (W - 60) / 2, 30));
    channelContentSumLabel_->setTextAlignment(ui::TextAlignment::Right);
    channelContentSumLabel_->setTextColor(grey);
    channelContentSumLabel_->setFont(ui::Font::systemFont(12));
    channelContentSumLabel_->setText(kZeroCountText);
    channelBackgroundImageView_->addSubview(channelContentSumLabel_);
}

// The owner line ends before the shapeshift badge while the badge shows, so the badge never
// covers the name; a name too long for the room left is cut with an ellipsis.
void TQPopupView::layoutOwnerLine() {
    if (!channelCreatorLabel_ || !specialIcon_) return;
    const ui::Rect line = channelCreatorLabel_->frame();
    const double fullWidth = (screenSize().width - 60) / 2;
    // On a screen 320 wide the full width is 130. The badge then starts at 127 and the line at 30,
    // so a visible badge leaves 97 less the gap.
    const double width = specialIcon_->isHidden() ? fullWidth : specialIcon_->frame().origin.x - kOwnerBadgeGap - line.origin.x;
    channelCreatorLabel_->setFrame(ui::Rect(line.origin.x, line.origin.y, width, line.size.height));
}

void TQPopupView::showGenderLine() {
    if (!genderLine_) return;
    auto user = TQCustomUser::current();
    // A missing user counts as -1, which matches neither picture and so clears the line.
    const int64_t gender = user ? user->gender() : -1;
    if (gender == 1) genderLine_->setImage(ui::Image::named("boundary_famale"));
    else if (gender == 0) genderLine_->setImage(ui::Image::named("boundary_male"));
    else genderLine_->setImage(nullptr);
}

void TQPopupView::keyboardFrameWillChange(const fnd::Notification& n) {
    if (!contentViewBgview_ || !contentExtendView_) return;
    const fnd::Value* end = n.userInfo.find(ui::Keyboard::kFrameEndUserInfoKey);
    // Without an end frame there is nothing to place by, so the panel stays where it is.
    if (!end) return;
    const ui::Size size = screenSize();
    const double K = ui::rectFromValue(*end).size.height;
    // Both frames change together and keep the panel's bottom on the filler's top. With a screen
    // 568 high and a keyboard of 253, the two meet at y 315.
    ui::View::performWithoutAnimation([&] {
        contentViewBgview_->setFrame(ui::Rect(0, size.height - K - panelHeight_, size.width, panelHeight_));
        contentExtendView_->setFrame(ui::Rect(0, size.height - K, size.width, K));
    });
}

// The counterpart of hiddenPopView: focus returns to the field of the current category, which
// calls the keyboard up again.
void TQPopupView::showPopView() {
    setHidden(false);
    if (viewCategory_ == kChannelCategory) {
        if (channelNmaeTextField_) channelNmaeTextField_->becomeFirstResponder();
    } else if (activityContentsTextView_) {
        activityContentsTextView_->becomeFirstResponder();
    }
}

// Hides without taking anything apart, so text, picture and state are still there when showPopView
// is called. Only one of the two fields is built, hence both tests.
void TQPopupView::hiddenPopView() {
    if (channelNmaeTextField_) channelNmaeTextField_->resignFirstResponder();
    if (activityContentsTextView_) activityContentsTextView_->resignFirstResponder();
    setHidden(true);
}

void TQPopupView::setBGImageView(const ui::ImagePtr& image, bool forChannel) {
    // forChannel affects the scaling alone; which view and which number change depends on
    // viewCategory_.
    auto scaled = TQShareFunction::imageScaledWithImage(image, forChannel);
    if (viewCategory_ == kChannelCategory) {
        if (channelBackgroundImageView_) channelBackgroundImageView_->setImage(scaled);
        // Zero marks the user's own picture, and sending attaches the image itself only for that
        // number.
        themeType_ = 0;
    } else {
        if (activityBackgroundImageView_) activityBackgroundImageView_->setImage(scaled);
        imageType_ = 0;
    }
}

// Closes for good, unlike hiddenPopView. It can release the window's hold on the composer, so a
// caller that goes on using members afterwards must keep a strong pointer of its own.
void TQPopupView::touchDown() {
    // The guide lies over the whole window: closing the composer by any path takes it away,
    // or it would swallow every touch of the screens below.
    if (nug_) nug_->removeGuideView();
    if (channelNmaeTextField_) channelNmaeTextField_->resignFirstResponder();
    if (activityContentsTextView_) activityContentsTextView_->resignFirstResponder();
    removeFromSuperview();
    if (maskView_) maskView_->removeFromSuperview();
    if (contentView_) contentView_->removeFromSuperview();
    maskView_.reset();
    contentView_.reset();
    // Ends the keyboard notifications at once instead of when the last owner lets go.
    fnd::NotificationCenter::defaultCenter()->removeObserver(this);
}

void TQPopupView::chooseActivityImage() {
    // From 0 the start is random: a random 13 gives 13 & 7 = 5, so theme 6. Any other number moves
    // on by one, 3 to 4, and past the last theme it returns to 1. The result is never 0, so
    // choosing a theme gives up the user's own picture.
    int64_t theme = imageType_ == 0 ? static_cast<int64_t>(nextRandom() & 7) + 1 : imageType_ + 1;
    if (theme > kActivityThemeCount) theme = 1;
    imageType_ = theme;
    if (activityBackgroundImageView_)
        activityBackgroundImageView_->setImage(
            ui::Image::named("theme_dynamic_" + std::to_string(theme) + ".jpg"));
}

void TQPopupView::chooseThemeImage() {
    // Remainders 0, 1 and 2 all give theme 1, 3 gives 2, and so on up to the modulus less 2. Each
    // call draws afresh, so the same theme may come up twice running.
    const int64_t m = static_cast<int64_t>(nextRandom() % kChannelThemeModulus);
    const int64_t theme = m >= 2 ? m - 1 : 1;
    themeType_ = theme;
    if (channelBackgroundImageView_)
        channelBackgroundImageView_->setImage(ui::Image::named("theme_channel_" + std::to_string(theme) + ".jpg"));
}

// True means the source is missing and the user has been told, so the caller must stop.
bool TQPopupView::refuseMissingSource(bool camera) {
    const auto source = camera ? media::ImagePickerSourceType::Camera : media::ImagePickerSourceType::PhotoLibrary;
    if (media::ImagePickerController::isSourceTypeAvailable(source)) return false;
    TQShareFunction::showHUDText(camera ? kNoCameraText : kNoPhotoLibraryText, contentViewBgview_);
    return true;
}

void TQPopupView::goPhotoLibrary() {
    auto d = delegate();
    // Both checks come before hiding: without a delegate that takes the request, nobody would
    // bring the composer back.
    if (!d || !d->respondsToGoPhotoLibrary()) return;
    if (refuseMissingSource(false)) return;
    hiddenPopView();
    d->goPhotoLibraryByPopupView();
}

void TQPopupView::useCamera() {
    auto d = delegate();
    if (!d || !d->respondsToUseCamera()) return;
    if (refuseMissingSource(true)) return;
    // Hidden before the request, because the delegate may call showPopView straight away if the
    // picker does not start, and hiding afterwards would undo that.
    hiddenPopView();
    d->useCameraByPopupView();
}

bool TQPopupView::shouldChangeTextInRange(ui::TextView& textView, ui::TextRange, const std::string& replacement) {
    // Only a replacement that is exactly one line break counts as the Send key; pasted text that
    // merely contains breaks goes in as usual.
    if (replacement != "\n") return true;
    const std::string text = textView.text();
    // Blank text is refused with a theme picture but allowed with the user's own, where imageType_
    // is 0 and the photo is the post.
    if (tq::isBlankText(text) && imageType_ != 0) {
        TQShareFunction::showHUDText(kNoValidTextText, contentViewBgview_);
        return false;
    }
    sendActivity();
    // False keeps the line break out of the text, which has already been sent.
    return false;
}

void TQPopupView::sendActivity() {
    auto keep = self();  // the window lets go of the composer while it closes
    TQActivityObject object;
    const std::string typed = activityContentsTextView_ ? activityContentsTextView_->text() : "";
    // Cleaning may leave nothing, as with a post that is only a photo; the content is then an
    // empty string.
    object.setActivityContent(tq::cleanedText(typed, tq::LineBreaks::Keep).value_or(""));
    object.setImageType(imageType_);
    if (imageType_ == 0 && activityBackgroundImageView_) object.setActivityPhoto(activityBackgroundImageView_->image());
    if (toChannel_) object.setToChannel(toChannel_);
    object.setSpecialType(isSpecial_ ? 1 : 0);
    if (activityContentsTextView_) activityContentsTextView_->resignFirstResponder();
    // The object is complete before this point. Closing first means the delegate can change
    // screens with no composer in the way.
    touchDown();
    if (auto d = delegate()) d->textViewFinishEdited(object);
}

bool TQPopupView::textFieldShouldReturn(ui::TextField& textField) {
    // An empty field is passed over in silence, while text that cleans down to nothing gets a
    // message.
    if (textField.text().empty()) return false;
    // Unlike an activity's text, a channel name loses its line breaks.
    const auto name = tq::cleanedText(textField.text(), tq::LineBreaks::Remove);
    if (!name) {
        TQShareFunction::showHUDText(kNoValidTextText, contentViewBgview_);
        return false;
    }
    // Also keeps the text field alive, since the composer owns it and this call comes from it.
    auto keep = self();
    TQChannelObject object;
    object.setChannelName(*name);
    object.setIsSpecial(channelCategoryPV_);
    object.setChannelContentSum(0);
    object.setChannelThemeType(themeType_);
    // As with an activity, the picture goes along only when the number is 0.
    if (themeType_ == 0 && channelBackgroundImageView_) object.setChannelCustomImage(channelBackgroundImageView_->image());
    touchDown();
    if (auto d = delegate()) d->textFieldFinishEdited(object);
    return true;
}

void TQPopupView::doFlipTouchedAction() { changeUserState(); }

void TQPopupView::changeUserState() {
    if (viewCategory_ == kChannelCategory) {
        // The counter of the current category is switched between 0 and 1, and isSpecial_ is
        // derived from it, so the two stay in step.
        channelCategoryPV_ = channelCategoryPV_ == 0 ? 1 : 0;
        isSpecial_ = channelCategoryPV_ == 1;
        if (specialIcon_) specialIcon_->setHidden(!isSpecial_);
    } else {
        activityCategoryPV_ = activityCategoryPV_ == 0 ? 1 : 0;
        isSpecial_ = activityCategoryPV_ == 1;
    }
    auto user = TQCustomUser::current();
    std::string owner;
    if (isSpecial_) {
        if (genderLine_) genderLine_->setImage(ui::Image::named("boundary_shapeshifting"));
        // The special state shows the special name in place of the nickname, so the owner line
        // changes with the coin.
        owner = TQShareFunction::defaultFunc()->getCurrentSpecialName().value_or("");
    } else {
        owner = user ? user->nickname().value_or("") : "";
        showGenderLine();
    }
    if (channelCreatorLabel_) channelCreatorLabel_->setText("频道主:" + owner);
    // Must come after the badge is shown or hidden, because the width depends on it.
    layoutOwnerLine();
    auto defaults = fnd::UserDefaults::standard();
    // Saved after a flip in either category, though buildCoin reads it back for activities alone.
    defaults->set(kUserSelectedStateKey, fnd::Value(isSpecial_));
    defaults->synchronize();
}

void TQPopupView::firstGuideAction() {
    auto defaults = fnd::UserDefaults::standard();
    // The flag is set in afterClickButton, not here, so the guide returns with each new composer
    // until its hole has been touched.
    if (defaults->boolValue(kGuideShownKey)) return;
    std::shared_ptr<ui::View> keyboardView;
    // The keyboard's view is passed only while visible; otherwise the guide adds no blocking layer
    // there.
    if (ui::Keyboard::shared()->isVisible()) keyboardView = ui::Keyboard::hostView();
    const double panelY = contentViewBgview_ ? contentViewBgview_->frame().origin.y : 0;
    // Never added to a view: it merely carries the coin's frame. The coin is at (20, 0) in the
    // panel and the composer starts at the screen's origin, so adding the panel's y gives screen
    // coordinates.
    headPhotoButton_ = std::make_shared<ui::Button>(ui::Rect(20, panelY, 60, 60));
    nug_ = std::make_shared<TQNewUserGuide>(ui::Image::named("guide_send"), headPhotoImage_);
    nug_->setDelegate(std::static_pointer_cast<TQNewUserGuideDelegate>(self()));
    nug_->guideActionViewInitWithButtonFrame(headPhotoButton_, true, keyboardView);
    // The overlay is null if the guide found no window to stand in. The card is its child and so
    // disappears with it.
    if (auto overlay = nug_->guideDialogView()) {
        const ui::Rect frame = TQComposerGuideCard::frameBeside(headPhotoButton_->frame(), overlay->bounds().width());
        guideCard_ = TQComposerGuideCard::make(frame, viewCategory_ == kChannelCategory);
        overlay->addSubview(guideCard_);
    }
}

void TQPopupView::afterClickButton() {
    auto defaults = fnd::UserDefaults::standard();
    // Stored before the flip, so the guide counts as seen whether or not there is a coin; a
    // shapeshifted channel has none.
    defaults->set(kGuideShownKey, fnd::Value(true));
    defaults->synchronize();
    if (headPhotoView_) headPhotoView_->flipTouched();
}
