/*
 * Looks up a storyboard and then a scene in it, turning a failure of either step into a log line
 * and a null result; the typed template also returns null, without a log line, for a scene of
 * another class.
 */
#include "app/shell/StoryBoardUtilities.h"

#include "platform/foundation/Log.h"

std::shared_ptr<ui::ViewController> StoryBoardUtilities::viewControllerForStoryboardName(const std::string& storyboard,
                                                                                        const std::string& identifier) {
    auto board = ui::Storyboard::named(storyboard);
    if (!board.value) {
        fnd::Log::line("no storyboard named " + storyboard);
        return nullptr;
    }
    auto scene = board.value->instantiateViewControllerWithIdentifier(identifier);
    if (!scene.value) fnd::Log::line("storyboard " + storyboard + " has no scene " + identifier);
    return scene.value;
}
