/*
 * Builds a two-scene storyboard named "Main" before each test, then drives it by identifier:
 * lookups that fail, a modal segue and its unwind, a push, and views loaded from a registered nib.
 * A segue goes from performSegueWithIdentifier on the source controller to that controller's
 * prepareForSegue, which hands the sender's text to the destination. The way back runs an action
 * that the root registered when its view loaded. The controllers record what reached them, and the
 * tests read those records after giving the run loop time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Nib.h"
#include "platform/ui/controller/NibAwakable.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

class ChatScreen : public ui::ViewController {
public:
    // Serves as the scene identifier in SetUp and as the value of className(), so a controller can
    // be matched to the scene it came from.
    static constexpr const char* kClassName = "ChatScreen";
    std::string className() const override { return kClassName; }
    std::string conversation;
};

class ActivityRoot : public ui::ViewController {
public:
    static constexpr const char* kClassName = "ActivityRoot";
    std::string className() const override { return kClassName; }
    std::vector<std::string> prepared;
    int unwound = 0;
    void viewDidLoad() override {
        // The name must equal the target of the "back" segue in SetUp letter for letter. The
        // action exists only once this view has loaded, and it captures this, so it must not be
        // called after the controller is gone.
        addUnwindAction("unwindToActivityRootVeiw", [this](const ui::StoryboardSegue&) { ++unwound; });
    }
    void prepareForSegue(const ui::StoryboardSegue& segue, const fnd::Value& sender) override {
        prepared.push_back(segue.identifier());
        // The cast leaves destinations of other classes alone; only a ChatScreen takes the sender
        // as its conversation.
        if (auto chat = std::dynamic_pointer_cast<ChatScreen>(segue.destinationViewController()))
            chat->conversation = sender.asString();
    }
};

class StoryboardTest : public testenv::Test {
protected:
    void SetUp() override {
        auto board = ui::Storyboard::define("Main");
        board->addScene(ActivityRoot::kClassName, [] { return std::make_shared<ActivityRoot>(); });
        board->addScene(ChatScreen::kClassName, [] { return std::make_shared<ChatScreen>(); });
        board->setInitialScene(ActivityRoot::kClassName);
        board->addSegue(ActivityRoot::kClassName, "showChatViewFromActivity", ChatScreen::kClassName,
                        ui::StoryboardSegue::Kind::Modal);
        board->addSegue(ActivityRoot::kClassName, "pushChat", ChatScreen::kClassName, ui::StoryboardSegue::Kind::Push);
        // For an unwind segue the third argument names an action, not a scene as in the two segues
        // above.
        board->addSegue(ChatScreen::kClassName, "back", "unwindToActivityRootVeiw", ui::StoryboardSegue::Kind::Unwind);
    }
};

TEST_F(StoryboardTest, MissingStoryboardsAndIdentifiersAreErrors) {
    auto none = ui::Storyboard::named("Nowhere");
    EXPECT_FALSE(none);
    ASSERT_TRUE(none.error);
    // The error text must name the storyboard that was asked for.
    EXPECT_NE(none.error->description.find("Nowhere"), std::string::npos);

    auto board = ui::Storyboard::named("Main");
    ASSERT_TRUE(board);
    auto missing = board->instantiateViewControllerWithIdentifier("NoSuchController");
    EXPECT_FALSE(missing);
    ASSERT_TRUE(missing.error);

    auto root = board->instantiateInitialViewController();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->className(), ActivityRoot::kClassName);
    EXPECT_TRUE(board->instantiate<ChatScreen>());  // by class name
    // performSegueWithIdentifier returns an optional error, so a value means failure. That is why
    // successful segues are checked with EXPECT_FALSE in the tests below.
    EXPECT_TRUE(root->performSegueWithIdentifier("noSuchSegue").has_value());
}

TEST_F(StoryboardTest, ModalSegueRunsPrepareWithTheSenderThenUnwinds) {
    auto root = std::dynamic_pointer_cast<ActivityRoot>(ui::Storyboard::named("Main")->instantiateInitialViewController().value);
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    runFor(0.1);
    EXPECT_FALSE(root->performSegueWithIdentifier("showChatViewFromActivity", fnd::Value("conv-1")));
    // Gives the presentation time to run before the presented controller and its visibility are
    // read.
    runFor(1);
    EXPECT_EQ(root->prepared, std::vector<std::string>{"showChatViewFromActivity"});
    auto chat = std::dynamic_pointer_cast<ChatScreen>(root->presentedViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->conversation, "conv-1");
    EXPECT_TRUE(chat->isVisible());

    // The segue is performed on the chat screen but its action lives on the root. A count of
    // exactly 1 shows that the action was found there and ran once.
    EXPECT_FALSE(chat->performSegueWithIdentifier("back"));
    runFor(1);
    EXPECT_EQ(root->unwound, 1);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(root->isVisible());
}

TEST_F(StoryboardTest, PushSegueNeedsANavigationController) {
    auto root = std::dynamic_pointer_cast<ActivityRoot>(ui::Storyboard::named("Main")->instantiateInitialViewController().value);
    // With no navigation controller around the root the push reports an error; the same root and
    // segue succeed once it is wrapped below.
    EXPECT_TRUE(root->performSegueWithIdentifier("pushChat").has_value());
    auto nav = ui::NavigationController::withRoot(root);
    nav->view();
    EXPECT_FALSE(root->performSegueWithIdentifier("pushChat", fnd::Value("conv-2")));
    // An ASSERT, because the next line dereferences the cast of the top controller without a
    // check.
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<ChatScreen>(nav->topViewController())->conversation, "conv-2");
}

TEST_F(StoryboardTest, NibsMakeViewsThatWakeUp) {
    struct Row : ui::View, ui::NibAwakable {
        bool awake = false;
        void awakeFromNib() override { awake = true; }
    };
    ui::Nib::registerNib("Row", [](const std::shared_ptr<void>&) {
        return std::vector<std::shared_ptr<ui::View>>{std::make_shared<Row>()};
    });
    auto view = ui::Nib::loadFirstView("Row");
    ASSERT_TRUE(view);
    // The flag starts false and the test never calls awakeFromNib itself, so true means that
    // loading the nib did.
    EXPECT_TRUE(std::dynamic_pointer_cast<Row>(view.value)->awake);
    auto missing = ui::Nib::loadFirstView("NoRow");
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.error);
}

}  // namespace
