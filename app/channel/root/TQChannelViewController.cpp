/*
 * Builds the channel tab and links its parts: a title bar and a pager that know each other, three
 * pages that report back here, and a filter panel between pager and bar. The bar's right button
 * either starts a creation or toggles the panel, depending on the selected page. A filter choice
 * is saved and then broadcast with the selected page's tag, which the list pages compare with
 * their own. A creation runs from createChannel through the popup and optional picker to
 * textFieldFinishEdited, which calls the server and announces the result by notifications.
 * creating_ spans that server call and blocks another creation meanwhile.
 */
#include "app/channel/root/TQChannelViewController.h"

#include "app/model/TQCustomUser.h"
#include "app/service/TQNetworkAction.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "app/service/YVTimeSystem.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/app/Screen.h"

namespace {

// Compared with the bar's selected button id to tell the followed page from the two lists.
constexpr int64_t kFollowedPage = TQChannelFollowTableViewController::kViewTag;

void post(const char* name, fnd::Dictionary userInfo = {}) {
    fnd::NotificationCenter::defaultCenter()->post(name, {}, std::move(userInfo));
}

}  // namespace

// Needs a shared_ptr that already owns the controller, so it can't be used during construction.
std::shared_ptr<TQChannelViewController> TQChannelViewController::self() {
    return std::static_pointer_cast<TQChannelViewController>(shared_from_this());
}

void TQChannelViewController::viewDidLoad() {
    TQBaseVC::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::rgb(239, 239, 239));
    const ui::Rect screen = ui::Screen::mainScreen()->bounds();
    const double w = screen.width(), h = screen.height();
    auto me = self();

    // The bar takes y 20 to 64 and the pager the rest above the bottom 49 points: on a 375 by 667
    // screen the pager is 667 - 64 - 49 = 554 high and ends at 618, and a bar button is 375 / 5 =
    // 75 wide.
    svButtonView_ = std::make_shared<YVSegmentViewButtonView>(ui::Rect(0, 20, w, 44));
    svSubview_ = std::make_shared<YVSegmentViewSubview>(ui::Rect(0, 64, w, h - 64 - 49));
    svButtonView_->setSvSubview(svSubview_);
    svSubview_->setSvButtonView(svButtonView_);
    svButtonView_->setButtonImage1(ui::Image::named("channel_nav_icon_create"));
    svButtonView_->setSelectedImage(ui::Image::named("dynamic_nav_selected_boundary"));
    svButtonView_->setButtonWidth(w / 5);
    svButtonView_->setButtonNameArr({"关注", "最新", "最热"});
    svButtonView_->setDelegate(std::static_pointer_cast<YVSegmentViewButtonDelegate>(me));
    svButtonView_->setSegmentCategory(1);
    svButtonView_->buttonViewInit();

    firstVC_ = std::make_shared<TQChannelFollowTableViewController>();
    firstVC_->setDelegate(std::static_pointer_cast<TQChannelFollowTableViewControllerDelegate>(me));
    newestVC_ = std::make_shared<TQChannelListTableViewController>(TQChannelListTableViewController::Order::Newest);
    hottestVC_ = std::make_shared<TQChannelListTableViewController>(TQChannelListTableViewController::Order::Hottest);
    for (const auto& list : {newestVC_, hottestVC_}) list->setDelegate(std::static_pointer_cast<TQChannelListDelegate>(me));
    // Same order as the button names above: 关注, 最新, 最热. Changing one without the other would put a
    // page under the wrong title.
    svSubview_->setViewArr({firstVC_, newestVC_, hottestVC_});
    svSubview_->viewsInit();
    root->addSubview(svSubview_);

    // Added after the pager and before the bar, so the panel lies over the pages but under the
    // title bar.
    selectView_ = TQFilterPanel::make(64, w, kPanelHeight);
    root->addSubview(selectView_);
    root->addSubview(svButtonView_);

    segment_ = selectView_->addSegments({"全部", "普通", "变身"}, 20,
                                        TQFilterPanel::savedIndex(TQShareParam::shareInstance()->selectChannelSpecial()));
    // The saved choice is already selected by now, so restoring it does not reach segmentAction.
    segment_->addTarget(me, &TQChannelViewController::segmentAction, ui::ControlEvent::ValueChanged);
}

// ---- title bar and filter panel ----

void TQChannelViewController::doAfterViewChanged() {
    // Sets the right button and the panel for the page just selected. The followed page shows the
    // create icon and closes the panel; on a list page, arrow and panel both follow the button's
    // tag, where 2 means open, so they agree.
    auto right = svButtonView_->rightButton();
    if (!right) return;
    if (svButtonView_->scrollViewSelectedButtonId() == kFollowedPage) {
        svButtonView_->setButtonImage1(ui::Image::named("channel_nav_icon_create"));
        right->setImage(ui::Image::named("channel_nav_icon_create"));
        right->setHidden(false);
        showSelectView(1);
        return;
    }
    svButtonView_->setButtonImage1(ui::Image::named("nav_icon_arrow_down_green"));
    svButtonView_->setButtonImage2(ui::Image::named("nav_icon_arrow_up_green"));
    right->setImage(ui::Image::named(right->tag() == 2 ? "nav_icon_arrow_up_green" : "nav_icon_arrow_down_green"));
    showSelectView(right->tag());
}

// A missing button counts as tag 1, which closes the panel.
void TQChannelViewController::segmentViewButton(YVSegmentViewButtonView& bar, const std::shared_ptr<ui::Button>& right) {
    if (bar.scrollViewSelectedButtonId() == kFollowedPage) {
        createChannel();
        return;
    }
    showSelectView(right ? right->tag() : 1);
}

// Only 2 opens the panel; other tags close it. Before viewDidLoad there is no panel and the call
// does nothing.
void TQChannelViewController::showSelectView(int64_t tag) {
    if (selectView_) selectView_->setOpen(tag == 2);
}

void TQChannelViewController::segmentAction(const std::shared_ptr<ui::SegmentedControl>& sender) {
    const long index = sender->selectedSegmentIndex();
    // Saved before the notification goes out: a list page's refreshData reads the saved choice
    // again, and an old one would override the code just sent.
    TQShareParam::shareInstance()->setSelectChannelSpecial(std::to_string(index));
    // An index without a filter code is saved but not broadcast.
    if (auto code = TQFilterPanel::filterCode(index)) doChannelSpecialAction(*code);
}

void TQChannelViewController::doChannelSpecialAction(int64_t code) {
    post(kSelectSpecialNotification, fnd::Dictionary{{"special", fnd::Value(code)},
                                                     {"viewTag", fnd::Value(svButtonView_->scrollViewSelectedButtonId())}});
}

// ---- presenting ----

void TQChannelViewController::presentChildVC(const std::shared_ptr<ui::ViewController>& controller) {
    if (controller) presentViewController(controller, true);
}

// Hands over to presentChildVC, so pages opened from the lists and from the followed page are
// presented the same way.
void TQChannelViewController::presentChildVCFromList(TQChannelListTableViewController&,
                                                     const std::shared_ptr<ui::ViewController>& controller) {
    presentChildVC(controller);
}

void TQChannelViewController::viewControllerDoCreateChannelAction(TQChannelFollowTableViewController&,
                                                                  const std::shared_ptr<ui::Button>&) {
    createChannel();
}

// ---- creation ----

// A free credit, or no credit-free creation yet today (today's "yyyy-MM-dd" orders before every
// time of today and after every earlier day). Without the server's time nobody is allowed.
bool TQChannelViewController::creationAllowed() {
    auto me = backend::BackendUser::currentUser();
    if (!me) return false;
    TQCustomUser user(me);
    // Checked before the clock, so a free credit works even when the server's time is not known.
    if (user.freeChannelNum() >= 1) return true;
    auto clock = YVTimeSystem::sharedInstance();
    auto now = clock->curDate();
    if (!now) return false;
    const std::string today = clock->getDateString(*now, 3);
    auto last = user.createChannelDate();
    // A user with no stored date has no earlier creation to count and may create. Otherwise the
    // strings are compared: a time of today begins with today's date and is longer, so it is the
    // greater one and the creation is refused.
    return !last || today > *last;
}

// Both the bar button and the followed page come through here. While a creation runs, the daily
// rule is not even asked and the busy text is shown instead.
void TQChannelViewController::createChannel() {
    // One creation at a time: a second one would pass the daily rule before the first is stored.
    const char* refusal = creating_ ? kBusyText : kRefusedText;
    if (!creating_ && creationAllowed()) {
        createChannelAction();
        return;
    }
    auto alert = std::make_shared<ui::AlertView>(std::nullopt, refusal, std::weak_ptr<ui::AlertViewDelegate>(), "返回");
    alert->show();
}

// Does not check the rule itself; createChannel does that first. The popup is kept in a member
// because the picker callbacks return to it.
void TQChannelViewController::createChannelAction() {
    popupView_ = TQPopupView::make(TQPopupView::kChannelCategory);
    popupView_->setDelegate(std::static_pointer_cast<TQPopupViewDelegate>(self()));
    popupView_->presentPopupViewAnimation(true);
}

void TQChannelViewController::goPhotoLibraryByPopupView() { startPicker(false); }
void TQChannelViewController::useCameraByPopupView() { startPicker(true); }

// The picker is held in a member so that it outlives this call. If it can't start, the popup is
// shown again from here, as the finish and cancel callbacks do otherwise.
void TQChannelViewController::startPicker(bool camera) {
    picker_ = std::make_shared<kinds::MediaPicker>(kinds::MediaPickerMediaType::Photo, kinds::MediaPickerEditMode::Standard);
    picker_->setDelegate(std::static_pointer_cast<kinds::MediaPickerDelegate>(self()));
    auto me = shared_from_this();
    const bool started = camera ? picker_->startCameraFromViewController(me) : picker_->startPhotoLibraryFromViewController(me);
    if (!started && popupView_) popupView_->showPopView();
}

void TQChannelViewController::mediaPickerDidFinish(kinds::MediaPicker&, const kinds::PickedMedia& media) {
    if (!popupView_ || media.type != kinds::PickedMedia::Type::Photo) return;
    // The channel keeps the blurred picture.
    popupView_->setBGImageView(TQShareFunction::imageBluredWithImage(media.image, 25), true);
    popupView_->showPopView();
}

void TQChannelViewController::mediaPickerDidCancel(kinds::MediaPicker&) {
    if (popupView_) popupView_->showPopView();
}

// Sends the finished composer input to the server. creating_ is set before the request, so a
// createChannel call made while waiting is refused.
void TQChannelViewController::textFieldFinishEdited(const TQChannelObject& object) {
    creating_ = true;
    post(kProgressAnimationNotification);
    post(kCreateIngNotification);
    auto me = self();
    auto action = std::make_shared<TQNetworkAction>();
    // The block holds the controller and the action, keeping both alive until the answer comes,
    // even if the tab is gone by then.
    action->createChannelWithObject(object, [me, action](std::shared_ptr<TQChannel> channel, fnd::MaybeError error) {
        // A missing channel counts as a failure even without an error; the notification then
        // carries no "channel_error_key", so receivers must cope with its absence.
        if (!channel || error) {
            fnd::Dictionary info;
            if (error) info.set("channel_error_key", fnd::Value(error->localizedDescription()));
            post(kCreateFailureNotification, std::move(info));
        } else {
            if (auto user = backend::BackendUser::currentUser()) {
                TQCustomUser fields(user);
                // Mirrors creationAllowed: with no credit the creation time is stored and uses up
                // today; otherwise one credit is spent and the date stays. With 2 credits, 1 is
                // left and today's creation remains available; with 0, the next try is refused
                // until tomorrow.
                if (fields.freeChannelNum() < 1)
                    fields.setCreateChannelDate(YVTimeSystem::sharedInstance()->curDateStr());
                else
                    fields.setFreeChannelNum(fields.freeChannelNum() - 1);
                (void)user->save();
            }
            // The channel travels as its BackendObject base, so a receiver has to cast it back to
            // TQChannel.
            post(kCreateSuccessNotification,
                 fnd::Dictionary{{"channel_object_key", fnd::Value(std::static_pointer_cast<backend::BackendObject>(channel))}});
        }
        // Reached after success and failure alike, and only once the date or credit is set on the
        // user, so the next creationAllowed already sees it.
        me->creating_ = false;
        post(kProgressStopNotification);
    });
}
