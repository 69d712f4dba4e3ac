/*
 * Registers factories that build the two channel screens by class name. The channel root joins
 * "Main", while the details page gets a storyboard of its own and is its initial scene.
 */
#include "app/channel/ChannelStoryboards.h"

#include "app/channel/detail/TQChannelDetailsViewController.h"
#include "app/channel/root/TQChannelViewController.h"
#include "platform/ui/controller/Storyboard.h"

void registerChannelStoryboards() {
    ui::Storyboard::define("Main")->addScene(TQChannelViewController::kClassName,
                                             [] { return std::make_shared<TQChannelViewController>(); });
    // Once the details storyboard is known, a further call leaves it as it is.
    if (!ui::Storyboard::named(TQChannelDetailsViewController::kClassName).value) {
        auto page = ui::Storyboard::define(TQChannelDetailsViewController::kClassName);
        page->addScene(TQChannelDetailsViewController::kClassName,
                       [] { return std::make_shared<TQChannelDetailsViewController>(); });
        page->setInitialScene(TQChannelDetailsViewController::kClassName);
    }
}
