/*
 * Runs the quick start from the form to a signed-in account. Next is enabled by the form's state;
 * it checks the nickname, waits for the card catalogue if that is empty, and shows two cards, then
 * the drawn one, whose start button begins the sign-up. That has two steps, the account and its
 * skill property; signedUpUser_ marks an account with only the first, so a retry resumes there.
 * signUpInFlight_ blocks a second start. Failures meet in signUpFailed, which brings the form
 * back, and successes in signedIn, which leads to the main screen.
 */
#include "app/entry/TQEntryQuickViewController.h"

#include "app/entry/TQEntryStyle.h"
#include "app/entry/TQNicknameCheck.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "app/service/TQSkill.h"
#include "app/service/TQSkillPropertyLoad.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/TQAccountPassword.h"
#include "app/shell/TQErrorText.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/view/Window.h"
#include "platform/ui/widgets/ImageView.h"

namespace {

constexpr const char* kEulaOpen = "eula_open";
constexpr const char* kEulaClose = "eula_close";

// Both looks are set up per control state, so the handlers only call setSelected and the title and
// background colours follow. Clipping keeps the background image inside the rounded corners.
std::shared_ptr<ui::Button> genderButton(ui::Rect frame, const std::string& title) {
    auto button = std::make_shared<ui::Button>(frame);
    button->setTitle(title);
    button->setTitleFont(ui::Font::systemFont(17));
    button->setTitleColor(ui::Color::gray());
    button->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Selected);
    button->setBackgroundImage(ui::Image::filled(ui::Size(4, 4), 2, ui::Color::whiteColor()));
    button->setBackgroundImage(ui::Image::filled(ui::Size(4, 4), 2, tq::entry::accentColor()), ui::ControlState::Selected);
    button->layer().setCornerRadius(6);
    button->layer().setBorderWidth(1);
    button->layer().setBorderColor(ui::Color::rgb(220, 220, 224));
    button->setClipsToBounds(true);
    return button;
}

}  // namespace

void TQEntryQuickViewController::loadView() {
    TQBaseVC::loadView();
    auto root = view();
    root->setBackgroundColor(tq::entry::formBackgroundColor());
    setTitle("快速开始");
    const double w = root->bounds().width();

    root->addSubview(tq::entry::label(ui::Rect(20, 80, w - 40, 20), "给自己起个昵称", 14, ui::Color::gray()));
    auto name = tq::entry::formField(root, ui::Rect(0, 104, w, 44), "昵称");
    // Narrowed after its creation to leave 70 points for the random button beside it: at a width
    // of 320 the field takes 250.
    name->setFrame(ui::Rect(0, 104, w - 70, 44));
    auto random = tq::entry::textButton(ui::Rect(w - 70, 104, 70, 44), "换一个");
    root->addSubview(random);

    root->addSubview(tq::entry::label(ui::Rect(20, 164, w - 40, 20), "选择性别", 14, ui::Color::gray()));
    // The 52 taken off is two margins of 20 and a gap of 12. At a width of 320 each button is 134
    // wide, the first at 20 and the second at 166, ending at 300.
    auto male = genderButton(ui::Rect(20, 188, (w - 52) / 2, 44), "男");
    auto female = genderButton(ui::Rect(32 + (w - 52) / 2, 188, (w - 52) / 2, 44), "女");
    root->addSubview(male);
    root->addSubview(female);

    auto eula = std::make_shared<ui::Button>(ui::Rect(20, 250, 150, 30));
    eula->setImage(ui::Image::named(kEulaOpen));
    eula->setTitle(std::string(" 我已阅读并同意"));
    eula->setTitleFont(ui::Font::systemFont(13));
    eula->setTitleColor(ui::Color::gray());
    root->addSubview(eula);
    auto agreement = tq::entry::textButton(ui::Rect(168, 250, 90, 30), "《用户协议》");
    agreement->setTitleFont(ui::Font::systemFont(13));
    root->addSubview(agreement);

    auto next = tq::entry::filledButton(ui::Rect(20, 300, w - 40, 46), "下一步");
    next->setEnabled(false);
    root->addSubview(next);

    // The two overlays of the card step wait hidden in the scene until they are needed.
    auto cards = std::make_shared<TQShowCardBGView>(root->bounds());
    // Called by hand, because a view made in code has no nib loading to call it.
    cards->awakeFromNib();
    cards->setHidden(true);
    root->addSubview(cards);
    auto face = TQSelectCardView::initWithCoder(root->bounds());
    face->setHidden(true);
    root->addSubview(face);

    nameField_ = name;
    randomNameButton_ = random;
    selectMaleButton_ = male;
    selectFemaleButton_ = female;
    eulaButton_ = eula;
    agreementButton_ = agreement;
    nextButton_ = next;
    selectCardBGView_ = cards;
    selectCardView_ = face;
}

void TQEntryQuickViewController::viewDidLoad() {
    auto self = std::static_pointer_cast<TQEntryQuickViewController>(shared_from_this());
    using E = ui::ControlEvent;
    randomNameButton()->addTarget(self, &TQEntryQuickViewController::randomNameAction, E::TouchUpInside);
    selectMaleButton()->addTarget(self, &TQEntryQuickViewController::selectMaleAction, E::TouchUpInside);
    selectFemaleButton()->addTarget(self, &TQEntryQuickViewController::selectFemaleAction, E::TouchUpInside);
    eulaButton()->addTarget(self, &TQEntryQuickViewController::eulaAction, E::TouchUpInside);
    agreementButton()->addTarget(self, &TQEntryQuickViewController::agreementAction, E::TouchUpInside);
    nextButton()->addTarget(self, &TQEntryQuickViewController::nextAction, E::TouchUpInside);
    addUnwindAction("unwindToEntryQuickView:");

    auto name = nameField();
    name->setKJDelegate(std::static_pointer_cast<KJTextFieldDelegate>(self));
    // Without a random name the field is left empty, and an empty field keeps Next disabled.
    name->setText(TQShareFunction::randomName().value_or(""));
    // Agreed from the start, to match the open image set in loadView. The flag and the image have
    // to change together, as they do in eulaAction.
    eulaSelected_ = true;
}

// ---- the form ----

bool TQEntryQuickViewController::isTextFieldHasStr() const {
    auto name = nameField();
    return name && !name->text().empty();
}

// Asks the buttons and not gender_, whose 0 is both its starting value and the male choice, so it
// cannot tell whether a choice was made.
bool TQEntryQuickViewController::genderChosen() const {
    auto male = selectMaleButton();
    auto female = selectFemaleButton();
    return (male && male->isSelected()) || (female && female->isSelected());
}

// Works out all three conditions afresh, so it can follow a change to any of them.
void TQEntryQuickViewController::updateNextButton() {
    if (auto next = nextButton()) next->setEnabled(isTextFieldHasStr() && genderChosen() && eulaSelected_);
}

void TQEntryQuickViewController::randomNameAction(const std::shared_ptr<ui::Button>&) {
    if (auto name = nameField()) name->setText(TQShareFunction::randomName().value_or(""));
}

void TQEntryQuickViewController::selectMaleAction(const std::shared_ptr<ui::Button>&) {
    selectMaleButton()->setSelected(true);
    selectFemaleButton()->setSelected(false);
    gender_ = 0;
    // The gender has just been chosen, so only the other two conditions are left to test.
    nextButton()->setEnabled(isTextFieldHasStr() && eulaSelected_);
}

void TQEntryQuickViewController::selectFemaleAction(const std::shared_ptr<ui::Button>&) {
    selectFemaleButton()->setSelected(true);
    selectMaleButton()->setSelected(false);
    gender_ = 1;
    nextButton()->setEnabled(isTextFieldHasStr() && eulaSelected_);
}

void TQEntryQuickViewController::eulaAction(const std::shared_ptr<ui::Button>&) {
    eulaSelected_ = !eulaSelected_;
    // Taking the agreement back disables Next whatever the form holds. Giving it again enables
    // Next only when a name and a gender are there.
    if (!eulaSelected_) {
        eulaButton()->setImage(ui::Image::named(kEulaClose), ui::ControlState::Normal);
        nextButton()->setEnabled(false);
        return;
    }
    eulaButton()->setImage(ui::Image::named(kEulaOpen), ui::ControlState::Normal);
    if (isTextFieldHasStr() && genderChosen()) nextButton()->setEnabled(true);
}

void TQEntryQuickViewController::agreementAction(const std::shared_ptr<ui::Button>&) {
    performSegueWithIdentifier(kAgreementSegue);
}

void TQEntryQuickViewController::textFieldDidChangeState() { updateNextButton(); }

// ---- nickname check ----

void TQEntryQuickViewController::nextAction(const std::shared_ptr<ui::Button>&) {
    auto name = nameField();
    name->resignFirstResponder();
    // The account was made here already (only its skill property failed): its nickname is
    // its own, so the cards come at once and the start button makes only the record.
    if (signedUpUser_) {
        startCardStepWhenCatalogueReady();
        return;
    }
    std::weak_ptr<TQEntryQuickViewController> weak =
        std::static_pointer_cast<TQEntryQuickViewController>(shared_from_this());
    // The callback holds the screen weakly: if the screen is gone when it runs, no card step
    // starts.
    tq::entry::checkNicknameFree(view(), name->text(), [weak] {
        if (auto self = weak.lock()) self->startCardStepWhenCatalogueReady();
    }, nextButton());
}

// ---- card step ----

void TQEntryQuickViewController::startCardStepWhenCatalogueReady() {
    // With cards already loaded the step begins at once, without an observer or a HUD.
    if (!TQShareParam::shareInstance()->cardConfigArray().empty()) {
        showTwoCardForChoose();
        return;
    }
    // No card to draw yet: wait for the catalogue (its own failure alert offers the retry).
    if (!catalogueObserver_) {
        // The observer token doubles as the sign of waiting, so a second press of Next adds
        // neither another HUD nor another observer.
        kinds::ProgressHud::show(view(), true);
        std::weak_ptr<TQEntryQuickViewController> weak =
            std::static_pointer_cast<TQEntryQuickViewController>(shared_from_this());
        catalogueObserver_ = fnd::NotificationCenter::defaultCenter()->addObserver(
            this, TQShareFunction::kFetchCardConfigNotification, [weak](const fnd::Notification&) {
                auto self = weak.lock();
                // A notification that leaves the list empty does not end the wait, so a later load
                // still can.
                if (!self || TQShareParam::shareInstance()->cardConfigArray().empty()) return;
                // The observer goes first, so that a further notification does not show the cards
                // again.
                self->stopWaitingForCatalogue();
                self->showTwoCardForChoose();
            });
    }
    auto catalogue = TQShareFunction::defaultFunc();
    // The observer is in place before the load starts, so a load that ends at once is not missed.
    // A load already running is waited for, not started twice.
    if (!catalogue->isFetchingCardConfig()) catalogue->carConfigInit();
    // A load from the device's cache is done at once.
    if (!TQShareParam::shareInstance()->cardConfigArray().empty() && catalogueObserver_) {
        // If the observer has already run during the call above, it has cleared the token and this
        // branch is skipped, so the cards are shown once.
        stopWaitingForCatalogue();
        showTwoCardForChoose();
    }
}

// Clearing the token is what makes isWaitingForCatalogue false and lets a later wait set up a new
// observer. The HUD hidden here is the one shown when the wait began.
void TQEntryQuickViewController::stopWaitingForCatalogue() {
    if (catalogueObserver_) fnd::NotificationCenter::defaultCenter()->removeObserver(catalogueObserver_);
    catalogueObserver_.reset();
    kinds::ProgressHud::hide(view(), true);
}

// Moves an overlay from the screen's view to the window and gives it the window's size. Callers
// store it in a strong member first: after removeCardOverlays no parent view holds it, and the
// weak member alone would be empty on the next try. Without a key window the overlay stays where
// it is.
void TQEntryQuickViewController::pinToKeyWindow(const std::shared_ptr<ui::View>& overlay) {
    auto window = ui::Application::shared()->keyWindow();
    if (!overlay || !window) return;
    overlay->removeFromSuperview();
    overlay->setFrame(window->bounds());
    overlay->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    window->addSubview(overlay);
}

void TQEntryQuickViewController::showTwoCardForChoose() {
    auto cards = selectCardBGView();
    if (!cards) return;
    cardBGOverlay_ = cards;
    pinToKeyWindow(cards);
    cards->setHidden(false);
    auto self = std::static_pointer_cast<TQEntryQuickViewController>(shared_from_this());
    // Both cards lead to the same handler, which draws at random, so the card pressed has no
    // effect on the result.
    for (auto button : {cards->cardOneButton(), cards->cardTwoButton()})
        if (button) button->addTarget(self, &TQEntryQuickViewController::showSelectCardAction, ui::ControlEvent::TouchUpInside);
}

void TQEntryQuickViewController::showSelectCardAction(const std::shared_ptr<ui::Button>&) {
    if (auto cards = selectCardBGView()) cards->setHidden(true);
    auto face = selectCardView();
    if (!face) return;
    cardOverlay_ = face;
    pinToKeyWindow(face);
    // Laid out after the move to the window, which has changed the frame.
    face->layoutCardView();
    face->setHidden(false);
    if (auto b = face->cancelButton()) b->setHidden(true);
    if (auto b = face->chooseButton()) b->setHidden(true);
    if (auto start = face->startButton()) {
        start->setHidden(false);
        // The controller holds this overlay in cardOverlay_, so a strong pointer in the button's
        // action would close a cycle.
        start->addAction("finishQuickLogin", [weak = std::weak_ptr<TQEntryQuickViewController>(
                                                    std::static_pointer_cast<TQEntryQuickViewController>(shared_from_this()))](
                                                    const ui::ControlPtr&) {
            if (auto self = weak.lock()) self->finishQuickLogin();
        }, ui::ControlEvent::TouchUpInside);
    }

    // Kept in a member because the sign-up needs its number and skill later. Each pass through
    // here draws again, so a retry may bring another card.
    newCard_ = TQShareParam::shareInstance()->getCardRandom();
    auto card = face->selectCardView();
    // The start button is set up by now, so without a drawn card the sign-up can still begin, and
    // it then stores card number 0.
    if (!newCard_ || !card) return;
    if (auto photo = card->cardPhotoImageView())
        photo->setImage(ui::Image::named("card_" + std::to_string(newCard_->cardNo())));
    if (auto title = card->cardSkillTitleLabel())
        title->setText(newCard_->cardName().value_or("") + " · " + newCard_->cardSkillName().value_or(""));
    if (auto detail = card->cardSkillDetailLabel()) detail->setText(newCard_->cardSkillDetail().value_or(""));
}

// ---- sign-up ----

std::optional<std::string> TQEntryQuickViewController::accountPassword(const std::string& username) {
    // A stored password wins, so a retry after a failed sign-up uses the same one for the same
    // user name.
    if (auto stored = TQAccountPassword::password(username)) return stored;
    auto bytes = fnd::crypto::randomBytes(kPasswordBytes);
    if (!bytes) return std::nullopt;
    static const char* digits = "0123456789abcdef";
    std::string password;
    // Each byte gives two hex digits, the high half first: 0x3f becomes "3" and then "f". The 16
    // bytes make a password of 32 characters.
    for (uint8_t b : *bytes) {
        password += digits[b >> 4];
        password += digits[b & 15];
    }
    // Stored before the sign-up, so that no account exists whose password is lost.
    if (!TQAccountPassword::setPassword(username, password)) return std::nullopt;
    return password;
}

std::pair<std::shared_ptr<TQSkillProperty>, fnd::MaybeError> TQEntryQuickViewController::newSkillProperty() {
    fnd::MaybeError last;
    for (int attempt = 0; attempt < TQShareFunction::kSkillPropertyAttempts; ++attempt) {
        // Each attempt makes and saves a new object, and the first save that succeeds ends the
        // loop.
        auto property = TQSkillProperty::object();
        auto saved = property->save();
        if (saved.ok()) return {property, std::nullopt};
        last = saved.error;
    }
    // When no error was recorded one is made here. The caller tests only the error, and would
    // otherwise go on with a null property.
    return {nullptr, last ? last : fnd::MaybeError(fnd::Error(backend::errc::kInternal, backend::kBackendErrorDomain,
                                                              "技能记录创建失败"))};
}

void TQEntryQuickViewController::finishQuickLogin() {
    // One sign-up at a time: a second press while one runs (or after it succeeded) does nothing.
    if (signUpInFlight_) return;
    // From here on, each way out has to reach signUpFailed, which clears the flag, or signedIn. A
    // plain return would leave the start button disabled.
    setSignUpInFlight(true);
    // An account signed up here whose skill property failed: only that step is tried again.
    if (signedUpUser_) {
        attachSkillProperty();
        return;
    }
    auto param = TQShareParam::shareInstance();
    std::string username = param->deviceUDID().value_or("");
    // The device identifier serves as the user name, so without it no account can be made.
    if (username.empty()) {
        signUpFailed("无法读取设备标识，请用手机号登录");
        return;
    }
    auto user = backend::BackendUser::user();
    // A wrapper around the same user, so the values set through it go out with the sign-up below.
    TQCustomUser fields(user);
    fields.setNickname(nameField()->text());
    auto password = accountPassword(username);
    if (!password) {
        signUpFailed("无法保存账号密码，请稍后再试");
        return;
    }
    user->setPassword(*password);
    fields.setGender(gender_);
    user->setUsername(username);
    fields.setCardNo(newCard_ ? newCard_->cardNo() : 0);
    fields.setSkillNum(TQSkill::initWithCard(newCard_)->skillNumFromLevel());
    fields.setCardNumber(TQShareFunction::getRandomCardNumber());
    if (param->locationStr()) fields.setLocationStr(param->locationStr());

    std::weak_ptr<TQEntryQuickViewController> weak =
        std::static_pointer_cast<TQEntryQuickViewController>(shared_from_this());
    // The callback keeps the user alive but holds the screen weakly: if the screen is gone by
    // then, it does nothing more.
    user->signUpInBackground([weak, user, username](bool, fnd::MaybeError error) {
        auto self = weak.lock();
        if (!self) return;
        // The domain is tested with the code, since the same number may mean something else in
        // another domain. A taken name is no failure here: it belongs to this device, so its
        // account is entered instead.
        if (error && error->domain == backend::kBackendErrorDomain && error->code == backend::errc::kUsernameTaken) {
            self->enterExistingDeviceAccount(username);
            return;
        }
        if (error) {
            self->signUpFailed(tq::errorText(*error));
            return;
        }
        // Set before the second step. If that fails, the next press of the start button finds it
        // and skips the sign-up, which would now meet a taken user name.
        self->signedUpUser_ = user;
        self->attachSkillProperty();
    });
}

void TQEntryQuickViewController::enterExistingDeviceAccount(const std::string& username) {
    // This device's user name already has an account (made here before a log-out, or on an
    // earlier install): the start-up's sign-in lets the user back into it as it is.
    if (!AppDelegate::logInWithKeychainPassword(username)) {
        signUpFailed("这台设备已有账号，但无法自动登录，请用手机号登录");
        return;
    }
    // The nickname, gender and card chosen here are not written to the existing account; only its
    // own skill property is loaded.
    TQSkillPropertyLoad::forSignedInUser(backend::BackendUser::currentUser());
    signedIn("这台设备已有账号，已为你登录");
}

void TQEntryQuickViewController::attachSkillProperty() {
    // The backend takes records only from a signed-in user, so the new account's skill
    // property is made right after its sign-up.
    auto [property, propertyError] = newSkillProperty();
    // On this failure and the next one signedUpUser_ stays set, so a retry comes straight back to
    // this method.
    if (propertyError) {
        signUpFailed(tq::errorText(*propertyError));
        return;
    }
    // Saving the record alone does not tie it to the account: the user has to be given it and
    // saved as well.
    TQCustomUser(signedUpUser_).setSkillProperty(property);
    if (auto saved = signedUpUser_->save(); saved.error) {
        signUpFailed(tq::errorText(*saved.error));
        return;
    }
    // Cleared only when both steps are saved. The in-flight flag stays set, so the start button
    // cannot begin another sign-up during the delay before the main screen.
    signedUpUser_.reset();
    signedIn("登录成功");
}

void TQEntryQuickViewController::signedIn(const std::string& toast) {
    // The card overlay covers the screen: the toast goes on the window.
    auto window = ui::Application::shared()->keyWindow();
    // Without a key window the toast falls back to the screen's own view.
    TQShareFunction::showHUDText(toast, window ? std::static_pointer_cast<ui::View>(window) : view());
    std::weak_ptr<TQEntryQuickViewController> weak =
        std::static_pointer_cast<TQEntryQuickViewController>(shared_from_this());
    // The overlays stay up during the delay and are taken away in toMainVC.
    runAfterSecs(static_cast<float>(kToMainDelay), [weak] {
        if (auto again = weak.lock()) again->toMainVC();
    });
}

void TQEntryQuickViewController::signUpFailed(const std::string& message) {
    // Never a dead end: the overlays go, so the form (and the way back to the menu) is there
    // again; Next draws a new card for another try.
    removeCardOverlays();
    // The start button is reached through a weak pointer. cardOverlay_ still holds its view after
    // the removal above, so the button can be enabled again.
    setSignUpInFlight(false);
    alert(message);
}

// The flag is changed only here, which keeps it and the start button in step.
void TQEntryQuickViewController::setSignUpInFlight(bool inFlight) {
    signUpInFlight_ = inFlight;
    if (auto face = selectCardView())
        if (auto start = face->startButton()) start->setEnabled(!inFlight);
}

void TQEntryQuickViewController::removeCardOverlays() {
    // The pointers are kept, so a retry can pin the same views again. An overlay whose step was
    // not reached is null and skipped.
    for (std::shared_ptr<ui::View> overlay : {std::static_pointer_cast<ui::View>(cardOverlay_),
                                              std::static_pointer_cast<ui::View>(cardBGOverlay_)}) {
        if (!overlay) continue;
        overlay->removeFromSuperview();
        overlay->setHidden(true);
    }
}

void TQEntryQuickViewController::toMainVC() {
    // The overlays sit on the window and not in this screen's view, so leaving the screen would
    // not take them away.
    removeCardOverlays();
    if (auto app = AppDelegate::shared()) app->toMain();
}
