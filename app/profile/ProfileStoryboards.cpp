/*
 * Makes the two profile screens available by class name, one as a scene of "Main", the other as
 * the opening scene of a storyboard of its own.
 */
#include "app/profile/ProfileStoryboards.h"

#include "app/profile/TQProfileRootViewController.h"
#include "app/profile/TQProfileViewController.h"
#include "platform/ui/controller/Storyboard.h"

void registerProfileStoryboards() {
    auto main = ui::Storyboard::define("Main");
    main->addScene(TQProfileViewController::kClassName, [] { return std::make_shared<TQProfileViewController>(); });
    // An existing storyboard of this name is left as it is, including its initial scene.
    if (!ui::Storyboard::named(TQProfileScreen::kStoryboard).value) {
        auto profile = ui::Storyboard::define(TQProfileScreen::kStoryboard);
        profile->addScene(TQProfileRootViewController::kClassName,
                          [] { return std::make_shared<TQProfileRootViewController>(); });
        profile->setInitialScene(TQProfileRootViewController::kClassName);
    }
}
