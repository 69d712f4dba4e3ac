#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/activity/ActivityStoryboards.h"
#include "app/channel/ChannelStoryboards.h"
#include "app/model/TQActivity.h"
#include "app/model/TQChannel.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/view/Window.h"
#include "tests/app/AppTest.h"

namespace channeltest {

// The embedded backend with "me" signed in on this device, an author on another device, and
// a key window whose root screen presents the screens under test.
class ChannelTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        registerActivityStoryboards();
        registerChannelStoryboards();
        authorClient = backend::makeEmbeddedClient("author.json");
        author = signUp("author", authorClient);
        me = signUp("me");
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        runFor(0.5);
    }

    // A stored channel of the author's; each is saved a second after the one before.
    std::shared_ptr<TQChannel> storeChannel(const std::string& name, int64_t theme = 3, int64_t special = 0) {
        fnd::Clock::shared().advance(1);
        auto channel = TQChannel::object();
        channel->setClient(authorClient);
        channel->setChannelName(name);
        channel->setIsSpecial(special);
        channel->setChannelContentSum(0);
        channel->setChannelThemeNo(theme);
        channel->setCreator(author);
        channel->setCreatorNickname(std::string("author的昵称"));
        EXPECT_TRUE(channel->save().ok());
        return channel;
    }

    // Activities posted into the channel, one a second, with the given hot numbers (as a
    // store holds them); the channel's count is raised by their number. Newest last.
    std::vector<std::shared_ptr<TQActivity>> post(const std::shared_ptr<TQChannel>& channel,
                                                  const std::vector<int64_t>& hotNums) {
        std::vector<std::shared_ptr<TQActivity>> out;
        for (size_t i = 0; i < hotNums.size(); ++i) {
            fnd::Clock::shared().advance(1);
            auto a = TQActivity::object();
            a->setClient(authorClient);
            a->setCreator(author);
            a->setCreatorNickname(std::string("author的昵称"));
            a->setActivityContent("第" + std::to_string(i) + "条");
            a->setImageType(1 + static_cast<int64_t>(i % 5));
            a->setIsDel(0);
            a->setChannel(channel);
            EXPECT_TRUE(a->save().ok());
            setAsOperator(a, {{"hotNum", hotNums[i]}});
            out.push_back(a);
        }
        channel->incrementKey("channelContentSum", static_cast<int64_t>(hotNums.size()));
        EXPECT_TRUE(channel->save().ok());
        return out;
    }

    void present(const std::shared_ptr<ui::ViewController>& screen) {
        root->presentViewController(screen, false);
        runFor(1);
    }

    std::shared_ptr<backend::Client> authorClient;
    std::shared_ptr<backend::BackendUser> author, me;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 568));
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
};

}  // namespace channeltest
