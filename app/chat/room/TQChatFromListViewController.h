#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/chat/room/CDChatRoomVC.h"
#include "app/chat/room/TQChatTitleView.h"
#include "app/service/TQSkill.h"
#include "app/shell/TQNewUserGuide.h"
#include "platform/ui/alert/AlertView.h"

// The one-to-one chat the user sees: the chat room plus the partner's title pill, the header
// of the activity the chat started from, casting the own card's skill on the partner, asking a
// shapeshifted partner to reveal and answering such a request, the partner's profile and the
// two-step first-use guide.
class TQChatFromListViewController : public CDChatRoomVC,
                                     public TQNewUserGuideDelegate,
                                     public ui::AlertViewDelegate {
public:
    static constexpr const char* kClassName = "TQChatFromListViewController";
    static constexpr const char* kShowSpecialNotification = "_SHOW_SPECIAL_ACTION_";
    static constexpr const char* kGuideDefaultsKey = "LSK_ChatView";

    std::string className() const override { return kClassName; }

    const std::string& toChatUserId() const { return toChatUserId_; }
    const std::shared_ptr<TQChatTitleView>& chatTitleView() const { return chatTitleView_; }
    const std::shared_ptr<ui::ImageView>& sourceImageView() const { return sourceImageView_; }
    const std::shared_ptr<TQSkill>& skill() const { return skill_; }
    const std::shared_ptr<ui::AlertView>& skillAlertView() const { return skillAlertView_; }
    const std::shared_ptr<ui::AlertView>& showAlertView() const { return showAlertView_; }
    const std::shared_ptr<TQNewUserGuide>& guide() const { return guide_; }
    bool isFirstStep() const { return isFirstStep_; }
    bool isObservingReveal() const { return revealObserver_ != nullptr; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The back button: leaves the conversation and closes the chat.
    void backAction();

    void specialInit() { specialInitForCD(); }
    // While shapeshifted the title is the name the pill shows, never the partner's own.
    void refreshConv() override;
    void setTitleView();
    void setChatSourceActivityView();
    void tapActivityImageAction();
    void showSpecialNotification();

    // ---- share items and taps ----
    std::optional<bool> useSkill() override;
    void askForShowThemself() override { showSpecialAction(); }
    void didSelectedAvatorOnMessage(const XHMessagePtr& message, const ui::IndexPath& indexPath) override;
    void bubbleViewSelectSpecialViewFirstButoon(XHMessageBubbleView& bubble, const XHMessagePtr& message,
                                                const std::shared_ptr<ui::Button>& button) override;
    void bubbleViewSelectSpecialViewSecondButoon(XHMessageBubbleView& bubble, const XHMessagePtr& message,
                                                 const std::shared_ptr<ui::Button>& button) override;
    void didDismissWithButtonIndex(ui::AlertView& alert, long buttonIndex) override;

    void showSpecialAction();
    void sendSpecialMessage(const std::string& text, bool result);
    void sendSpecialMessageForChoose(const std::string& text);
    // Plays the partner's auto-reply clip while its effect runs (no per-conversation mark).
    void playSoundAndAnimation();

    // ---- guide ----
    void afterClickButton() override;
    void doSecondChatGuideAction();

protected:
    std::vector<XHShareMenuItemPtr> makeShareMenuItems() override;

private:
    void castSkill();
    void acceptReveal();
    void openPartnerProfile();
    std::shared_ptr<TQChatFromListViewController> me() {
        return std::static_pointer_cast<TQChatFromListViewController>(shared_from_this());
    }

    std::string toChatUserId_;
    std::string shownName_;
    std::shared_ptr<TQChatTitleView> chatTitleView_;
    std::shared_ptr<ui::ImageView> sourceImageView_;
    std::shared_ptr<ui::Label> sourceLabel_;
    std::shared_ptr<TQSkill> skill_;
    std::shared_ptr<ui::AlertView> skillAlertView_;
    std::shared_ptr<ui::AlertView> showAlertView_;
    std::shared_ptr<TQNewUserGuide> guide_;
    bool isFirstStep_ = false;
    bool revealing_ = false;
    fnd::NotificationCenter::TokenPtr revealObserver_;
};
