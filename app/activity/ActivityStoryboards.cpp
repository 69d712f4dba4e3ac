/*
 * Registers factories and segues for the activity tab under string names, so a controller is
 * created when its scene is instantiated, not here. The tab root leads to the chat through a modal
 * segue, and an unwind segue names the root's action as the way back. The detail page gets a
 * storyboard of its own with one initial scene.
 */
#include "app/activity/ActivityStoryboards.h"

#include "app/activity/TQActivityRootViewController.h"
#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "app/shell/StoryBoardUtilities.h"
#include "app/shell/TQChat.h"
#include "platform/ui/controller/Storyboard.h"

namespace {
constexpr const char* kChatNavigationScene = "TQChatNavigationController";
}

void registerActivityStoryboards() {
    auto main = ui::Storyboard::define("Main");
    main->addScene(TQActivityRootViewController::kClassName,
                   [] { return std::make_shared<TQActivityRootViewController>(); });
    // The chat opened from the tab comes from the chat storyboard.
    main->addScene(kChatNavigationScene, [] {
        // Looked up when the scene is made, not at registration, so the chat storyboard may be
        // registered later; without it the factory returns nullptr.
        auto chat = ui::Storyboard::named(TQChat::kStoryboard).value;
        return chat ? chat->instantiateInitialViewController().value : nullptr;
    });
    main->addSegue(TQActivityRootViewController::kClassName, TQActivityRootViewController::kChatSegue,
                   kChatNavigationScene, ui::StoryboardSegue::Kind::Modal);
    main->addSegue(TQActivityRootViewController::kClassName, "unwindToActivityRootVeiw",
                   TQActivityRootViewController::kUnwindAction, ui::StoryboardSegue::Kind::Unwind);

    if (!ui::Storyboard::named(TQActivityViewController::kDetailStoryboard).value) {
        auto detail = ui::Storyboard::define(TQActivityViewController::kDetailStoryboard);
        detail->addScene(TQActivityDetailsViewController::kClassName,
                         [] { return std::make_shared<TQActivityDetailsViewController>(); });
        detail->setInitialScene(TQActivityDetailsViewController::kClassName);
    }
}
