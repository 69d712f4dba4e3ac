/*
 * Declares the nickname form, which is also the delegate of its own text field. Field changes
 * arrive through textFieldDidChangeState and decide whether submit is enabled; the two button
 * actions are attached in viewDidLoad.
 */
#pragma once

#include <memory>

#include "app/shell/KJTextField.h"
#include "app/shell/TQTextField.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/controller/ViewController.h"

// The nickname change: a free nickname (nobody has it, oneself included) is saved on the user.
class TQSettingNicknameViewController : public ui::ViewController, public KJTextFieldDelegate {
public:
    static constexpr const char* kClassName = "TQSettingNicknameViewController";
    std::string className() const override { return kClassName; }
    // Seconds between the success message and the return to the previous screen.
    static constexpr double kDismissDelay = 2.0;
    static constexpr const char* kNoNameText = "请输入昵称";

    void loadView() override;
    void viewDidLoad() override;
    void textFieldDidChangeState() override;
    void randomNameAction(const std::shared_ptr<ui::Button>& sender);
    void submitAction(const std::shared_ptr<ui::Button>& sender);
    void dismissSelf();

    std::shared_ptr<TQTextField> nameTextField() const { return nameTextField_.lock(); }
    std::shared_ptr<ui::Button> submitButton() const { return submitButton_.lock(); }
    std::shared_ptr<ui::Button> randomNameButton() const { return randomNameButton_.lock(); }

private:
    // Expects a name already cleaned and checked as free; submitAction is the way in.
    void saveNickname(const std::string& nickname);

    // Weak, as the view tree owns the controls; the accessors give null before loadView.
    std::weak_ptr<TQTextField> nameTextField_;
    std::weak_ptr<ui::Button> submitButton_, randomNameButton_;
};
