/*
 * Lets the user type or draw a nickname and saves it once it is found to be free. A tap on submit
 * goes through submitAction, which cleans the text, then checkNicknameFree, whose callback calls
 * saveNickname. Success shows a message and leaves the screen after kDismissDelay; a failed save
 * restores the old name and stays. The callbacks hold the controller weakly, so a screen closed in
 * the meantime is not kept alive by them.
 */
#include "app/settings/TQSettingNicknameViewController.h"

#include "app/entry/TQEntryStyle.h"
#include "app/entry/TQNicknameCheck.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TextCleaning.h"
#include "app/shell/TQBaseVC.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/controller/NavigationController.h"

void TQSettingNicknameViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(tq::entry::formBackgroundColor());
    setTitle("修改昵称");
    const double w = root->bounds().width();
    auto name = tq::entry::formField(root, ui::Rect(0, 84, w, 44), "新昵称");
    // Cut by 70 to make room for the random button: at a width of 320 the field ends at 250 and
    // the button fills 250 to 320.
    name->setFrame(ui::Rect(0, 84, w - 70, 44));
    auto random = tq::entry::textButton(ui::Rect(w - 70, 84, 70, 44), "随机");
    root->addSubview(random);
    auto submit = tq::entry::filledButton(ui::Rect(20, 150, w - 40, 46), "提交");
    // Starts disabled, as the field is empty; textFieldDidChangeState or randomNameAction enables
    // it.
    submit->setEnabled(false);
    root->addSubview(submit);
    nameTextField_ = name;
    randomNameButton_ = random;
    submitButton_ = submit;
}

void TQSettingNicknameViewController::viewDidLoad() {
    // shared_from_this needs an owning shared_ptr, which is why the wiring is done here and not in
    // a constructor.
    auto self = std::static_pointer_cast<TQSettingNicknameViewController>(shared_from_this());
    auto name = nameTextField();
    name->setRequired(true);
    name->setKJDelegate(std::static_pointer_cast<KJTextFieldDelegate>(self));
    randomNameButton()->addTarget(self, &TQSettingNicknameViewController::randomNameAction, ui::ControlEvent::TouchUpInside);
    submitButton()->addTarget(self, &TQSettingNicknameViewController::submitAction, ui::ControlEvent::TouchUpInside);
}

void TQSettingNicknameViewController::textFieldDidChangeState() { submitButton()->setEnabled(nameTextField()->isValid()); }

void TQSettingNicknameViewController::randomNameAction(const std::shared_ptr<ui::Button>&) {
    // When no random name comes back, the field is emptied.
    nameTextField()->setText(TQShareFunction::randomName().value_or(""));
    submitButton()->setEnabled(true);
}

void TQSettingNicknameViewController::submitAction(const std::shared_ptr<ui::Button>&) {
    auto name = nameTextField();
    name->resignFirstResponder();
    // A name of tabs, zero-width or control characters alone would show as a blank name.
    const auto cleaned = tq::cleanedText(name->text(), tq::LineBreaks::Remove);
    if (!cleaned) {
        TQShareFunction::showHUDText(kNoNameText, view());
        return;
    }
    // Captured by value below: the name that was checked is the one saved, even if the field is
    // edited while the check runs.
    const std::string text = *cleaned;
    std::weak_ptr<TQSettingNicknameViewController> weak =
        std::static_pointer_cast<TQSettingNicknameViewController>(shared_from_this());
    tq::entry::checkNicknameFree(view(), text, [weak, text] {
        if (auto self = weak.lock()) self->saveNickname(text);
    });
}

// Sets the name on the local user first, because the save sends that user's record, and takes it
// back if the save fails. Without a current user nothing is saved.
void TQSettingNicknameViewController::saveNickname(const std::string& nickname) {
    auto root = view();
    auto user = TQCustomUser::current();
    if (!user) return;
    // Must be read before setNickname, as it is the value to go back to on an error.
    auto old = user->nickname();
    user->setNickname(nickname);
    auto saved = user->record()->save();
    // Done before the result is looked at, so the progress display goes away on success and
    // failure alike.
    kinds::ProgressHud::hideAll(root, true);
    if (saved.error) {
        // The local user keeps what the backend has, so later saves do not carry the refused name.
        user->setNickname(old);
        TQShareFunction::showHUDText("修改失败", root);
        return;
    }
    TQShareFunction::showHUDText("修改成功", root);
    std::weak_ptr<TQSettingNicknameViewController> weak =
        std::static_pointer_cast<TQSettingNicknameViewController>(shared_from_this());
    TQBaseVC::runAfterSecs(static_cast<float>(kDismissDelay), [weak] {
        // If the controller has been released within the delay, nothing is popped.
        if (auto self = weak.lock()) self->dismissSelf();
    });
}

void TQSettingNicknameViewController::dismissSelf() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
