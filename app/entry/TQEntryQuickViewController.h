#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/model/TQConfig_Card.h"
#include "app/model/TQSkillProperty.h"
#include "app/profile/TQSelectCardView.h"
#include "app/profile/TQShowCardBGView.h"
#include "app/shell/KJTextField.h"
#include "platform/backend/sdk/BackendUser.h"
#include "app/shell/TQBaseVC.h"
#include "app/shell/TQTextField.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/control/Button.h"

// The quick start: a nickname (random, may be changed), a gender, the user agreement, then two
// face-down cards, the drawn card and the sign-up of the device-bound account (user name = the
// per-device identifier, password = this account's keychain item).
class TQEntryQuickViewController : public TQBaseVC, public KJTextFieldDelegate {
public:
    static constexpr const char* kClassName = "TQEntryQuickViewController";
    std::string className() const override { return kClassName; }
    static constexpr const char* kAgreementSegue = "showUserAgreement";
    static constexpr double kToMainDelay = 1.0;
    // Bytes of the secure random source behind a generated account password.
    static constexpr size_t kPasswordBytes = 16;

    void loadView() override;
    void viewDidLoad() override;

    void randomNameAction(const std::shared_ptr<ui::Button>& sender);
    void selectMaleAction(const std::shared_ptr<ui::Button>& sender);
    void selectFemaleAction(const std::shared_ptr<ui::Button>& sender);
    void eulaAction(const std::shared_ptr<ui::Button>& sender);
    void agreementAction(const std::shared_ptr<ui::Button>& sender);
    void textFieldDidChangeState() override;
    bool isTextFieldHasStr() const;
    // The nickname check, then the card step.
    void nextAction(const std::shared_ptr<ui::Button>& sender);
    void showTwoCardForChoose();
    void showSelectCardAction(const std::shared_ptr<ui::Button>& sender);
    // The sign-up (the start button), then the account's skill property.
    void finishQuickLogin();
    // An empty skill-property record saved with a blocking save (a few attempts): the saved
    // record, or the last error when every attempt failed.
    std::pair<std::shared_ptr<TQSkillProperty>, fnd::MaybeError> newSkillProperty();
    void toMainVC();

    int64_t gender() const { return gender_; }
    const std::shared_ptr<TQConfig_Card>& newCard() const { return newCard_; }
    bool eulaSelected() const { return eulaSelected_; }
    bool isSignUpInFlight() const { return signUpInFlight_; }
    // True while the card step waits for the catalogue's cards.
    bool isWaitingForCatalogue() const { return catalogueObserver_ != nullptr; }

    std::shared_ptr<TQTextField> nameField() const { return nameField_.lock(); }
    std::shared_ptr<ui::Button> randomNameButton() const { return randomNameButton_.lock(); }
    std::shared_ptr<ui::Button> selectMaleButton() const { return selectMaleButton_.lock(); }
    std::shared_ptr<ui::Button> selectFemaleButton() const { return selectFemaleButton_.lock(); }
    std::shared_ptr<ui::Button> nextButton() const { return nextButton_.lock(); }
    std::shared_ptr<ui::Button> eulaButton() const { return eulaButton_.lock(); }
    std::shared_ptr<ui::Button> agreementButton() const { return agreementButton_.lock(); }
    std::shared_ptr<TQShowCardBGView> selectCardBGView() const { return selectCardBGView_.lock(); }
    std::shared_ptr<TQSelectCardView> selectCardView() const { return selectCardView_.lock(); }

    // The account's password: the keychain item of the user name, else a new random one
    // stored there first. Nothing when either the random source or the keychain fails.
    static std::optional<std::string> accountPassword(const std::string& username);

private:
    void updateNextButton();
    bool genderChosen() const;
    void attachSkillProperty();
    void enterExistingDeviceAccount(const std::string& username);
    void signedIn(const std::string& toast);
    // A failed sign-up: the overlays go, the form is back, the message is shown.
    void signUpFailed(const std::string& message);
    void setSignUpInFlight(bool inFlight);
    void removeCardOverlays();
    void startCardStepWhenCatalogueReady();
    void stopWaitingForCatalogue();
    void pinToKeyWindow(const std::shared_ptr<ui::View>& overlay);

    int64_t gender_ = 0;
    std::shared_ptr<TQConfig_Card> newCard_;
    bool eulaSelected_ = false;
    fnd::NotificationCenter::TokenPtr catalogueObserver_;
    // From the start button's press until the sign-up failed (after a success it stays set).
    bool signUpInFlight_ = false;
    // Signed up here, still without its skill property.
    std::shared_ptr<backend::BackendUser> signedUpUser_;

    std::weak_ptr<TQTextField> nameField_;
    std::weak_ptr<ui::Button> randomNameButton_, selectMaleButton_, selectFemaleButton_, nextButton_, eulaButton_,
        agreementButton_;
    std::weak_ptr<TQShowCardBGView> selectCardBGView_;
    std::weak_ptr<TQSelectCardView> selectCardView_;
    // The overlays leave this screen's view for the key window; the scene keeps them.
    std::shared_ptr<TQShowCardBGView> cardBGOverlay_;
    std::shared_ptr<TQSelectCardView> cardOverlay_;
};
