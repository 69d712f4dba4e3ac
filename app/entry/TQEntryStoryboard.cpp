/*
 * Describes the entry flow as a graph of scenes and push segues. Each scene is a factory stored
 * under its class name, and each segue ties a source scene and an identifier to a destination
 * scene. The navigation controller is the initial scene, and its factory builds the menu as its
 * root.
 */
#include "app/entry/TQEntryStoryboard.h"

#include "app/entry/TQEntryLoginErrorTableViewController.h"
#include "app/entry/TQEntryLoginNavController.h"
#include "app/entry/TQEntryLoginViewController.h"
#include "app/entry/TQEntryQuickViewController.h"
#include "app/entry/TQEntryResetPWDViewController.h"
#include "app/entry/TQEntryUserAgreementViewController.h"
#include "app/entry/TQEntryViewController.h"
#include "platform/ui/controller/Storyboard.h"

namespace {

// Registers T under its own kClassName with a factory that makes a new object on each call, so T
// needs a default constructor and carries no state over from an earlier instance.
template <class T>
void scene(ui::Storyboard& board) {
    board.addScene(T::kClassName, [] { return std::make_shared<T>(); });
}

}  // namespace

void registerEntryStoryboard() {
    auto board = ui::Storyboard::define("TQEntry");
    // The board keeps the factory below, so capturing the board strongly would make it own itself
    // and never be freed.
    std::weak_ptr<ui::Storyboard> weak = board;
    board->addScene(TQEntryLoginNavController::kClassName, [weak] {
        auto nav = std::make_shared<TQEntryLoginNavController>();
        auto menu = std::make_shared<TQEntryViewController>();
        // The root belongs to this storyboard too, so its segues are found.
        if (auto b = weak.lock()) menu->setStoryboard(b, TQEntryViewController::kClassName);
        nav->setViewControllers({menu}, false);
        return nav;
    });
    scene<TQEntryViewController>(*board);
    scene<TQEntryQuickViewController>(*board);
    scene<TQEntryUserAgreementViewController>(*board);
    scene<TQEntryLoginViewController>(*board);
    scene<TQEntryResetPWDViewController>(*board);
    scene<TQEntryLoginErrorTableViewController>(*board);
    board->setInitialScene(TQEntryLoginNavController::kClassName);

    using Kind = ui::StoryboardSegue::Kind;
    // The identifiers are the ones the source screens perform. From the menu, kLoginSegue leads to
    // the login, and from there kResetSegue leads on to the password reset.
    board->addSegue(TQEntryViewController::kClassName, TQEntryViewController::kQuickStartSegue,
                    TQEntryQuickViewController::kClassName, Kind::Push);
    board->addSegue(TQEntryViewController::kClassName, TQEntryViewController::kLoginSegue,
                    TQEntryLoginViewController::kClassName, Kind::Push);
    board->addSegue(TQEntryQuickViewController::kClassName, TQEntryQuickViewController::kAgreementSegue,
                    TQEntryUserAgreementViewController::kClassName, Kind::Push);
    board->addSegue(TQEntryLoginViewController::kClassName, TQEntryLoginViewController::kResetSegue,
                    TQEntryResetPWDViewController::kClassName, Kind::Push);
    board->addSegue(TQEntryLoginViewController::kClassName, TQEntryLoginViewController::kHelpSegue,
                    TQEntryLoginErrorTableViewController::kClassName, Kind::Push);
}
