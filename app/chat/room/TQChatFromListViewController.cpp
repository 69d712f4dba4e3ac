/*
 * Runs a one-to-one chat on top of the shared chat room; much of its behaviour turns on
 * isSpecial_, which is true while the chat is shapeshifted. viewDidLoad builds the back button,
 * the title pill and the activity header from conv_. setTitleView picks the partner and the shown
 * name and stores both for openPartnerProfile and refreshConv. Skill casts and reveal requests
 * wait for an alert and go on in didDismissWithButtonIndex. Accepting a reveal first updates the
 * conversation, then rebuilds the pill and sends the answer. Callbacks hold the screen weakly and
 * skip their work once it is gone.
 */
#include "app/chat/room/TQChatFromListViewController.h"

#include <algorithm>

#include "app/chat/CDEmotionUtils.h"
#include "app/chat/TQChatAttributes.h"
#include "app/chatkit/XHRemoteImage.h"
#include "app/chatkit/XHShareMenuView.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/service/YVTimeSystem.h"
#include "app/service/chat/CDCache.h"
#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/CDUser.h"
#include "app/service/chat/ConversationCustom.h"
#include "app/shell/SJAvatarBrowser.h"
#include "app/shell/TQProfileScreen.h"
#include "app/viewmodel/TQUserInfoViewModel.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/control/BarButtonItem.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/NavigationItem.h"
#include "platform/ui/touch/TapGestureRecognizer.h"
#include "platform/ui/widgets/Label.h"

namespace A = TQChatAttributes;

namespace {

double screenWidth() { return ui::Screen::mainScreen()->size().width; }
double screenHeight() { return ui::Screen::mainScreen()->size().height; }

// Fills the first two "%@" in order. The second search starts behind the inserted text, so a "%@"
// inside a is left alone. "x %@ y %@" with "1" and "2" gives "x 1 y 2"; with a single "%@" in the
// pattern, b is dropped.
std::string format2(const std::string& pattern, const std::string& a, const std::string& b) {
    std::string out = pattern;
    auto at = out.find("%@");
    if (at != std::string::npos) out.replace(at, 2, a);
    at = out.find("%@", at == std::string::npos ? 0 : at + a.size());
    if (at != std::string::npos) out.replace(at, 2, b);
    return out;
}

}  // namespace

// ---- life cycle ----

void TQChatFromListViewController::viewDidLoad() {
    CDChatRoomVC::viewDidLoad();
    specialInit();
    CDCache::setCurConv(conv_);
    auto back = ui::BarButtonItem::withTitle("返回");
    // The button is held by this screen's navigation item, so a strong capture in its action would
    // keep the screen alive for good.
    std::weak_ptr<TQChatFromListViewController> weak = me();
    back->setAction([weak](const std::shared_ptr<ui::BarButtonItem>&) {
        if (auto self = weak.lock()) self->backAction();
    });
    navigationItem()->setLeftBarButtonItem(back);
    setTitleView();
    setChatSourceActivityView();
}

void TQChatFromListViewController::viewDidAppear(bool animated) {
    CDChatRoomVC::viewDidAppear(animated);
    // Observed while shown only: the observation comes back after every push or modal.
    if (!revealObserver_) {
        std::weak_ptr<TQChatFromListViewController> weak = me();
        revealObserver_ = fnd::NotificationCenter::defaultCenter()->addObserver(
            this, kShowSpecialNotification, [weak](const fnd::Notification&) {
                if (auto self = weak.lock()) self->showSpecialNotification();
            });
    }
    // Both tests are needed: the stored flag ends the guide for good after step two, and guide_
    // stops a second copy when the screen reappears in the middle of it.
    if (!fnd::UserDefaults::standard()->boolValue(kGuideDefaultsKey) && !guide_) {
        guide_ = std::make_shared<TQNewUserGuide>(ui::Image::named("guide_chat_1"), ui::Image::named("guide_chat_more"));
        guide_->setDelegate(std::static_pointer_cast<TQNewUserGuideDelegate>(me()));
        // This view only carries a rectangle for the guide: the bottom right 44 by 45 corner,
        // which starts at (331, 622) on a 375 by 667 screen.
        auto spot = std::make_shared<ui::View>(ui::Rect(screenWidth() - 44, screenHeight() - 45, 44, 45));
        guide_->guideActionViewInitWithButtonFrame(spot, false, nullptr);
        isFirstStep_ = true;
    }
}

void TQChatFromListViewController::viewDidDisappear(bool animated) {
    if (revealObserver_) {
        fnd::NotificationCenter::defaultCenter()->removeObserver(revealObserver_);
        revealObserver_.reset();
    }
    CDChatRoomVC::viewDidDisappear(animated);
}

void TQChatFromListViewController::backAction() {
    // Cleared only while it still names this chat, so an id that another conversation has set in
    // the meantime survives.
    if (auto im = CDIM::sharedInstance();
        im && conv_ && im->hasEnteredConversationId() == conv_->conversationId())
        im->setHasEnteredConversationId(std::nullopt);
    if (auto nav = navigationController())
        nav->dismissViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}

std::vector<XHShareMenuItemPtr> TQChatFromListViewController::makeShareMenuItems() {
    auto items = CDChatRoomVC::makeShareMenuItems();
    // Appended last so that the inherited items keep their indexes; afterClickButton addresses the
    // skill item by index.
    if (isSpecial_) items.push_back(XHShareMenuItem::initWithNormalIconImage(ui::Image::named("chat_icon_more_come"), "请现身"));
    return items;
}

// ---- title pill ----

void TQChatFromListViewController::setTitleView() {
    // Repeated here, before isSpecial_ is read, because this method also runs after a reveal has
    // changed the conversation.
    specialInit();
    if (!conv_) return;
    chatTitleView_ = TQChatTitleView::init();
    const std::string self = selfId();
    std::string partnerId;
    // The first member other than the user counts as the partner: with members {a, b} and self b,
    // that is a. With nobody else the id stays empty, and openPartnerProfile then does nothing.
    for (const auto& m : conv_->members())
        if (m != self) {
            partnerId = m;
            break;
        }
    fnd::Log::line("chat members: " + std::to_string(conv_->members().size()));
    toChatUserId_ = partnerId;
    auto delegate = CDIMConfig::config()->userDelegate();
    auto model = partnerId.empty() || !delegate ? nullptr : delegate->getUserById(partnerId);
    auto partner = std::dynamic_pointer_cast<CDUser>(model);
    if (!partner) {
        partner = std::make_shared<CDUser>();
        partner->setUserId(partnerId);
    }
    auto vm = TQUserInfoViewModel::initWithCDUser(*partner, isSpecial_);
    auto info = chatTitleView_->userInfoView();
    auto location = chatTitleView_->locInfoView();
    if (info)
        if (auto gender = info->userGenderImageView()) gender->setImage(vm.profileGenderImage());

    const fnd::Dictionary& attrs = conv_->attributes();
    std::string name = vm.profileNameStr();
    std::optional<std::string> title = vm.profileTitleStr();
    std::optional<std::string> place = vm.profileLocInfoStr();
    // While shapeshifted, the name, title and location stored with the activity can replace those
    // of the profile. A missing name becomes an empty string, whereas a missing title or place is
    // passed on as nullopt.
    if (isSpecial_ && A::showsActivitySnapshot(attrs, self, vm.profileNameStr())) {
        name = A::stringValue(attrs, A::kActivityName).value_or("");
        title = A::stringValue(attrs, A::kActivityTitle);
        place = A::stringValue(attrs, A::kActivityLocation);
    }
    // Must be stored before the refreshConv call at the end, which titles a shapeshifted chat with
    // it.
    shownName_ = name;
    if (isSpecial_) setTitle(name);
    double infoWidth = 0, locationWidth = 0;
    if (info) {
        double nameWidth = info->layoutUserNameLabel(name);
        if (auto label = info->userNameLabel()) label->setTextColor(ui::Color::black());
        double titleWidth = info->layoutTitleLabel(title, vm.profileTitleImage());
        infoWidth = info->getWidthForInfoViewFromNameWidth(nameWidth, titleWidth, isSpecial_, vm.voiceIconGender());
    }
    if (location) {
        if (auto icon = location->locIconImageView()) icon->setImage(vm.profileLocImage());
        // The pill's text is made for dark backgrounds; the navigation bar is light.
        if (auto label = location->infoLabel()) label->setTextColor(ui::Color::gray());
        // This has to come before layoutWithInfoWidth, which takes the place label's current width
        // as the full one to shrink from later.
        locationWidth = location->getWidthForInfoViewByLayoutInfoLabelWithStr(place);
    }
    double w = chatTitleView_->layoutWithInfoWidth(infoWidth, locationWidth);
    chatTitleView_->setFrame(ui::Rect((screenWidth() - w) / 2, 0, w, TQChatTitleView::kHeight));
    navigationItem()->setTitleView(chatTitleView_);
    refreshConv();
}

void TQChatFromListViewController::showSpecialNotification() {
    setTitleView();
    if (auto nav = navigationController()) nav->navigationBar()->setNeedsLayout();
}

void TQChatFromListViewController::refreshConv() {
    if (!isSpecial_) {
        CDChatRoomVC::refreshConv();
        return;
    }
    setTitle(shownName_);
}

// ---- activity header ----

void TQChatFromListViewController::setChatSourceActivityView() {
    if (!conv_) return;
    const fnd::Dictionary& attrs = conv_->attributes();
    auto content = A::stringValue(attrs, A::kActivityContent);
    auto image = A::stringValue(attrs, A::kActivityImage);
    auto activityId = A::stringValue(attrs, A::kActivityId);
    if (!content || !image || !activityId) {
        fnd::Log::line("不存在动态来源");
        return;
    }
    const double w = screenWidth();
    // Each call adds new views to the header and removes none, so this runs once, from
    // viewDidLoad, while setTitleView can be repeated.
    auto header = headerContainerView();
    sourceImageView_ = std::make_shared<ui::ImageView>(ui::Rect((w - 40) / 2, 2, 40, 40));
    sourceImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    sourceImageView_->setClipsToBounds(true);
    sourceImageView_->setUserInteractionEnabled(true);
    std::weak_ptr<TQChatFromListViewController> weak = me();
    sourceImageView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->tapActivityImageAction();
    }));
    // A name that matches a bundled picture wins; otherwise a loadable URL is fetched. With
    // neither, the header shows just the label.
    if (auto bundled = ui::Image::named(*image)) {
        sourceImageView_->setImage(bundled);
        header->addSubview(sourceImageView_);
    } else if (XHRemoteImage::isLoadableURL(*image)) {
        std::weak_ptr<ui::ImageView> weakImage = sourceImageView_;
        std::weak_ptr<ui::View> weakHeader = header;
        XHRemoteImage::setImageWithURL(
            sourceImageView_, *image, nullptr, false,
            [weakImage, weakHeader](ui::ImagePtr picture, std::optional<std::string>, fnd::MaybeError error) {
                // The views are touched on the main queue, and the weak references let them go
                // while the download runs. The image view joins the header only together with a
                // picture, so a failed load leaves no blank area to tap.
                fnd::DispatchQueue::main()->async([weakImage, weakHeader, picture, error] {
                    auto view = weakImage.lock();
                    auto into = weakHeader.lock();
                    if (error || !picture || !view || !into) {
                        fnd::Log::line("-----------------------");
                        fnd::Log::line(error ? error->localizedDescription() : std::string("no picture"));
                        fnd::Log::line("-----------------------");
                        return;
                    }
                    view->setImage(picture);
                    into->addSubview(view);
                });
            });
    }
    // On a 320 wide screen the label spans x 75 to 135, which leaves 5 points before the picture
    // at 140.
    sourceLabel_ = std::make_shared<ui::Label>(ui::Rect(w / 2 - 20 - 65, 10, 60, 21));
    sourceLabel_->setText("来自动态：");
    sourceLabel_->setTextAlignment(ui::TextAlignment::Center);
    sourceLabel_->setTextColor(ui::Color::whiteColor());
    sourceLabel_->setBackgroundColor(ui::Color::gray());
    sourceLabel_->layer().setCornerRadius(2);
    sourceLabel_->setClipsToBounds(true);
    sourceLabel_->setFont(ui::Font::systemFont(11));
    header->addSubview(sourceLabel_);
}

void TQChatFromListViewController::tapActivityImageAction() { SJAvatarBrowser::showImage(sourceImageView_); }

// ---- skill ----

std::optional<bool> TQChatFromListViewController::useSkill() {
    // Each path returns false, the successful one too: the cast starts from the alert's confirm
    // button, not from this return value.
    auto user = backend::BackendUser::currentUser();
    TQCustomUser fields(user);
    if (!user || fields.skillNum() < 1) {
        toast("技能可用次数为0");
        return false;
    }
    if (!YVTimeSystem::sharedInstance()->curDateStrMoreThanDateStr(fields.skillCDDate())) {
        toast("技能CD中...");
        return false;
    }
    std::string other = conv_ ? ConversationCustom::otherId(*conv_, selfId()) : std::string();
    // Created before the alert because the alert's text comes from the skill, and kept in skill_
    // for castSkill to pick up after confirmation.
    skill_ = TQSkill::initWithUserId(other);
    skillAlertView_ = std::make_shared<ui::AlertView>(std::nullopt, skill_->skillDetials().value_or(""),
                                                      std::static_pointer_cast<ui::AlertViewDelegate>(me()), "取消",
                                                      std::vector<std::string>{"确定"});
    skillAlertView_->show();
    return false;
}

void TQChatFromListViewController::castSkill() {
    // The callback captures this local copy, so the notice describes the skill that was cast even
    // if useSkill has replaced skill_ by then.
    auto skill = skill_;
    if (!skill) return;
    std::weak_ptr<TQChatFromListViewController> weak = me();
    skill->useSkillWithBlock([weak, skill](bool succeeded, fnd::MaybeError error) {
        auto self = weak.lock();
        if (!self) return;
        if (succeeded && !error) {
            self->toast("技能施放成功");
            self->shareMenuView()->reloadData();
            std::string text = A::skillNoticeText(skill->skillName().value_or(""), skill->skillDetials().value_or(""));
            self->sendMsg(backend::TextMessage::messageWithText(CDEmotionUtils::plainStringFromEmojiString(text),
                                                                A::skillNoticeAttributes()),
                          std::nullopt);
            if (skill->skillCategory() == 3) self->playSoundAndAnimation();
            return;
        }
        // Error codes are unique only within their domain, so both are compared. The pattern has
        // one "%@", hence the empty last argument.
        if (error && error->code == TQSkill::kErrorRefused && error->domain == TQSkill::kErrorDomain)
            self->toast(format2("技能不能施放，%@", skill->skillCategoryStr().value_or(""), ""));
        else
            self->toast("技能施放失败");
    });
}

void TQChatFromListViewController::playSoundAndAnimation() { playPartnerAutoReply(fetchPartnerWithEffects()); }

// ---- reveal: asking ----

void TQChatFromListViewController::didSelectedAvatorOnMessage(const XHMessagePtr&, const ui::IndexPath&) {
    showSpecialAction();
}

void TQChatFromListViewController::showSpecialAction() {
    // While shapeshifted, the profile would give the partner's identity away, so the user is
    // offered a reveal request instead.
    if (isSpecial_) {
        showAlertView_ = std::make_shared<ui::AlertView>(std::nullopt, "当前为变身，是否请求现身？",
                                                         std::static_pointer_cast<ui::AlertViewDelegate>(me()), "取消",
                                                         std::vector<std::string>{"确定"});
        showAlertView_->show();
        return;
    }
    openPartnerProfile();
}

void TQChatFromListViewController::openPartnerProfile() {
    if (toChatUserId_.empty()) return;
    auto root = view();
    kinds::ProgressHud::show(root, true);
    auto profile = TQProfileScreen::profileOfUserId(toChatUserId_, false);
    kinds::ProgressHud::hide(root, true);
    if (profile) presentViewController(profile, true);
}

// Both reveal messages are ordinary texts whose attributes carry the meaning: this one asks, and
// sendSpecialMessage answers with its result flag. Neither changes the conversation's own
// attributes.
void TQChatFromListViewController::sendSpecialMessageForChoose(const std::string& text) {
    sendMsg(backend::TextMessage::messageWithText(CDEmotionUtils::plainStringFromEmojiString(text),
                                                  A::revealRequestAttributes()),
            std::nullopt);
}

void TQChatFromListViewController::sendSpecialMessage(const std::string& text, bool result) {
    sendMsg(backend::TextMessage::messageWithText(CDEmotionUtils::plainStringFromEmojiString(text),
                                                  A::revealAnswerAttributes(result)),
            std::nullopt);
}

void TQChatFromListViewController::didDismissWithButtonIndex(ui::AlertView& alert, long buttonIndex) {
    // Index 1 is the confirm button, after cancel at 0. The alerts are told apart by address, so
    // only the latest of each kind, still held by its member, has an effect.
    if (buttonIndex != 1) return;
    if (&alert == skillAlertView_.get()) {
        castSkill();
    } else if (&alert == showAlertView_.get()) {
        sendSpecialMessageForChoose(A::kRevealRequestText);
    }
}

// ---- reveal: answering ----

void TQChatFromListViewController::bubbleViewSelectSpecialViewFirstButoon(XHMessageBubbleView&,
                                                                         const XHMessagePtr& message,
                                                                         const std::shared_ptr<ui::Button>&) {
    // Only the asked side answers, and only while the chat is still shapeshifted.
    if (!message || message->bubbleMessageType() != XHBubbleMessageTypeReceiving || !isSpecial_ || revealing_) return;
    acceptReveal();
}

void TQChatFromListViewController::bubbleViewSelectSpecialViewSecondButoon(XHMessageBubbleView&,
                                                                          const XHMessagePtr& message,
                                                                          const std::shared_ptr<ui::Button>&) {
    if (!message || message->bubbleMessageType() != XHBubbleMessageTypeReceiving || !isSpecial_) return;
    // Refusing sends just the answer and leaves the conversation's attributes alone, so the
    // request can be repeated later.
    sendSpecialMessage(A::revealAnswerText(false), false);
}

void TQChatFromListViewController::acceptReveal() {
    auto conv = conv_;
    if (!conv) return;
    // Blocks a second accept while the fetch and the update are under way. Success and failure
    // both clear it, so the user can try again after an error.
    revealing_ = true;
    std::weak_ptr<TQChatFromListViewController> weak = me();
    // Read the conversation again first: the update sends the whole dictionary, and only
    // "showSpecial" may change in it.
    conv->fetchWithCallback([weak, conv](bool, fnd::MaybeError fetchError) {
        auto self = weak.lock();
        if (!self) return;
        if (fetchError) {
            self->revealing_ = false;
            self->alertError(fetchError);
            return;
        }
        auto attrs = A::withValue(conv->attributes(), A::kShowSpecial, fnd::Value(true));
        CDIM::sharedInstance()->updateConv(conv, std::nullopt, attrs, [weak](CDIM::ConvPtr updated, fnd::MaybeError error) {
            auto self = weak.lock();
            if (!self) return;
            self->revealing_ = false;
            if (error || !updated) {
                self->alertError(error ? error : fnd::MaybeError(fnd::Error(1, "TQChat", "更新失败")));
                return;
            }
            // setConv comes first because setTitleView reads the attributes from conv_. The answer
            // goes out only here, after the update has succeeded, so the partner is not told of a
            // reveal that failed.
            self->setConv(updated);
            self->setTitleView();
            self->sendSpecialMessage(A::revealAnswerText(true), true);
            self->loadMsgsWithLoadMore(false);
        });
    });
}

// ---- guide ----

void TQChatFromListViewController::afterClickButton() {
    // Both guide steps end up here. The first presses the input bar's multimedia button, then
    // waits half a second so that the share menu can come up before step two points at an item in
    // it.
    if (isFirstStep_) {
        isFirstStep_ = false;
        if (auto bar = messageInputView()) bar->messageStyleButtonClicked(bar->multiMediaSendButton());
        std::weak_ptr<TQChatFromListViewController> weak = me();
        fnd::DispatchQueue::main()->asyncAfter(0.5, [weak] {
            if (auto self = weak.lock()) self->doSecondChatGuideAction();
        });
        return;
    }
    auto defaults = fnd::UserDefaults::standard();
    // Stored only after step two, so a guide broken off earlier starts over the next time the chat
    // is opened.
    defaults->set(kGuideDefaultsKey, fnd::Value(true));
    defaults->synchronize();
    guide_.reset();
    // This button never goes on screen. It carries the tag by which the share menu picks the skill
    // item, so finishing the guide acts like a tap on that item.
    auto button = std::make_shared<ui::Button>();
    button->setTag(XHShareMenuView::kSkillIndex);
    shareMenuView()->shareMenuItemButtonClicked(button);
}

void TQChatFromListViewController::doSecondChatGuideAction() {
    const bool pad = ui::Device::currentDevice()->userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
    auto menu = shareMenuView();
    ui::Rect item = menu->getFrameWithPerRowItemCount(pad ? 10 : 4, 2, 60, 80, 16, 10, 2, 0);
    // The item's frame is relative to the menu, so the menu's own y is added: a menu at 400 and an
    // item at 10 give 410.
    auto spot = std::make_shared<ui::View>(ui::Rect(item.x(), menu->frame().y() + item.y(), item.width(), 75));
    guide_ = std::make_shared<TQNewUserGuide>(ui::Image::named("guide_chat_2"),
                                              TQShareFunction::defaultFunc()->getCardCategoryGuideImage());
    guide_->setDelegate(std::static_pointer_cast<TQNewUserGuideDelegate>(me()));
    guide_->guideActionViewInitWithButtonFrame(spot, false, nullptr);
}
