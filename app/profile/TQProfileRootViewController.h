#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/profile/TQProfileBaseViewController.h"
#include "app/shell/TQProfileScreen.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/alert/ActionSheet.h"

// A user's profile as a screen of its own (storyboard "TQProfile"), presented modally: the
// shared head and pages in the appearance it was opened in, a back button, and a report
// button that reports the user or puts the user on the blacklist, which also removes the
// conversations with that user from the chat list. In its own-profile mode it shows the
// signed-in user with the card countdown instead.
class TQProfileRootViewController : public TQProfileBaseViewController,
                                    public TQProfileScreen,
                                    public ui::ActionSheetDelegate {
public:
    static constexpr const char* kClassName = TQProfileScreen::kClassName;
    std::string className() const override { return kClassName; }

    static constexpr const char* kCountdownFormat = "%@后有效";
    static constexpr const char* kReportTitle = "举报";
    static constexpr const char* kBlacklistTitle = "加入黑名单";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr int64_t kReportUserType = 2;

    ~TQProfileRootViewController() override;

    // ---- set by the opener, before the view loads ----
    void setIsSelf(bool isSelf) override { isSelf_ = isSelf; }
    bool isSelf() const { return isSelf_; }
    void setProfileUser(std::shared_ptr<backend::BackendUser> user) override { profileUser_ = std::move(user); }
    const std::shared_ptr<backend::BackendUser>& profileUser() const { return profileUser_; }
    void setIsProfileSpecial(bool special) override { isProfileSpecial_ = special; }
    bool isProfileSpecial() const { return isProfileSpecial_; }

    void loadView() override;
    void viewDidLoad() override;

    // ---- actions ----
    void backAction(const std::shared_ptr<ui::Button>& sender);
    void reportAction(const std::shared_ptr<ui::Button>& sender);
    void avatarSettingAction(const std::shared_ptr<ui::Button>&) {}
    void unwindToProfileView() {}
    void didDismissWithButtonIndex(ui::ActionSheet& sheet, long buttonIndex) override;

    // ---- own-profile mode's countdown ----
    void cardViewInit();
    void cardLimitViewInit();
    void cardLimitTimeAction();
    void cardLimitTimeColdDownAction();
    void cancelLimitTime();

    // The name the lists and the chat know the user by in the appearance shown: the
    // shapeshift name in the shapeshifted one, else the nickname.
    std::string shownName() const;

    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::Button>& settingButton() const { return settingButton_; }
    const std::shared_ptr<ui::Button>& reportButton() const { return reportButton_; }
    const std::shared_ptr<ui::ActionSheet>& reportSheet() const { return reportSheet_; }
    const std::shared_ptr<fnd::Timer>& cardTimer() const { return cardTimer_; }
    int64_t cardLimitSec() const { return cardLimitSec_; }

protected:
    std::shared_ptr<backend::BackendUser> shownUser() const override { return profileUser_; }
    bool shownSpecial() const override { return isProfileSpecial_; }
    void fetchActivities(TQNetworkAction::ActivityListBlock block) override;
    void buildTitleBar(ui::View& bar) override;

private:
    std::shared_ptr<TQProfileRootViewController> self();
    void blacklistUser();

    bool isSelf_ = false;
    std::shared_ptr<backend::BackendUser> profileUser_;
    bool isProfileSpecial_ = false;
    std::shared_ptr<ui::Button> backButton_, settingButton_, reportButton_;
    std::shared_ptr<ui::ActionSheet> reportSheet_;
    std::shared_ptr<fnd::Timer> cardTimer_;
    int64_t cardLimitSec_ = 0;
};
