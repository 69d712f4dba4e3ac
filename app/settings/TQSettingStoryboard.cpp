/*
 * Describes the settings screens to the storyboard: which scenes exist, which one comes first and
 * which pushes lead from the table to the others. Scene names are the classes' kClassName, and
 * segue names are the constants that TQSettingViewController puts in its rows. A new screen
 * therefore needs its scene and segue here and a row there with the same identifier.
 */
#include "app/settings/TQSettingStoryboard.h"

#include "app/settings/TQSettingAboutViewController.h"
#include "app/settings/TQSettingBlacklistViewController.h"
#include "app/settings/TQSettingFeedbackViewController.h"
#include "app/settings/TQSettingNicknameViewController.h"
#include "app/settings/TQSettingPhoneViewController.h"
#include "app/settings/TQSettingUserAgreementViewController.h"
#include "app/settings/TQSettingViewController.h"
#include "platform/ui/controller/Storyboard.h"

namespace {

// Ties the scene name to the class at compile time, so the two cannot drift apart. The factory
// makes a new controller on each call, so no state is carried over from an earlier one.
template <class T>
void scene(ui::Storyboard& board) {
    board.addScene(T::kClassName, [] { return std::make_shared<T>(); });
}

}  // namespace

void registerSettingStoryboard() {
    auto board = ui::Storyboard::define("TQSetting");
    scene<TQSettingViewController>(*board);
    scene<TQSettingNicknameViewController>(*board);
    scene<TQSettingPhoneViewController>(*board);
    scene<TQSettingBlacklistViewController>(*board);
    scene<TQSettingFeedbackViewController>(*board);
    scene<TQSettingAboutViewController>(*board);
    scene<TQSettingUserAgreementViewController>(*board);
    // Names a scene registered above; the segues below refer to these scenes in the same way.
    board->setInitialScene(TQSettingViewController::kClassName);
    using Kind = ui::StoryboardSegue::Kind;
    const char* table = TQSettingViewController::kClassName;
    board->addSegue(table, TQSettingViewController::kNicknameSegue, TQSettingNicknameViewController::kClassName, Kind::Push);
    board->addSegue(table, TQSettingViewController::kBindPhoneSegue, TQSettingPhoneViewController::kClassName, Kind::Push);
    board->addSegue(table, TQSettingViewController::kBlacklistSegue, TQSettingBlacklistViewController::kClassName, Kind::Push);
    board->addSegue(table, TQSettingViewController::kAgreementSegue, TQSettingUserAgreementViewController::kClassName,
                    Kind::Push);
    board->addSegue(table, TQSettingViewController::kAboutSegue, TQSettingAboutViewController::kClassName, Kind::Push);
    board->addSegue(table, TQSettingViewController::kFeedbackSegue, TQSettingFeedbackViewController::kClassName, Kind::Push);
}
