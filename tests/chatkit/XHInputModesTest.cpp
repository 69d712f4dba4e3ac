/*
 * Checks how the chat's input bar, keyboard, emotion panel, share menu and message list move
 * together. A test opens a chat of twenty messages, changes the input mode through touches or
 * direct calls, and compares the settled positions with expected numbers. On the 568-point screen
 * the bar rests at 523 and is raised to 307 by the keyboard or a panel, and the list's bottom
 * inset follows it. Sent messages and other callbacks are collected by RecordingChat. Movement is
 * checked by running less time than an animation takes, so runFor must come before settled values
 * are read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/chatkit/XHMessageBubbleView.h"
#include "app/chatkit/XHMessageTableViewCell.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/input/MenuController.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatkit/MessageListFixture.h"

namespace {

using chatkittest::MessageListTest;
using chatkittest::RecordingChat;

// Adds one shared way to state and check the whole bottom area, so a step that moves the right
// part but leaves another behind is caught as well.
class XHInputModesTest : public MessageListTest {
protected:
    // A panel is either raised, with its top at 352, or lowered to 568 just below the screen.
    // Alpha is kept apart from position because a panel under the keyboard is faded out without
    // being moved.
    struct Layout {
        uint64_t mode;
        double barY;
        double emotionY, emotionAlpha;
        double shareY, shareAlpha;
        bool keyboard;
    };

    void expectLayout(const std::shared_ptr<RecordingChat>& chat, const Layout& want) {
        EXPECT_EQ(chat->textViewInputViewType(), want.mode);
        EXPECT_EQ(chat->messageInputView()->frame().origin.y, want.barY);
        // The inset covers what lies from the bar's top down to the screen's bottom: 45 with the
        // bar at 523 and 261 with it at 307.
        EXPECT_EQ(chat->messageTableView()->contentInset().bottom, 568 - want.barY);
        // Reading a panel makes it if it does not exist yet, below the screen and with alpha 0.
        // Steps that have not opened a panel can therefore expect 568 and 0 for it.
        EXPECT_EQ(chat->emotionManagerView()->frame().origin.y, want.emotionY);
        EXPECT_EQ(chat->emotionManagerView()->alpha(), want.emotionAlpha);
        EXPECT_EQ(chat->shareMenuView()->frame().origin.y, want.shareY);
        EXPECT_EQ(chat->shareMenuView()->alpha(), want.shareAlpha);
        EXPECT_EQ(ui::Keyboard::shared()->isVisible(), want.keyboard);
    }

    std::shared_ptr<RecordingChat> chatWithMessages() {
        // The share items are set in the callback passed to showChat, before the first read of the
        // share menu creates it.
        auto chat = showChat([](RecordingChat& c) {
            c.setShareMenuItems({XHShareMenuItem::initWithNormalIconImage(nullptr, "照片"),
                                 XHShareMenuItem::initWithNormalIconImage(nullptr, "拍摄")});
        });
        XHMessageList list;
        for (int i = 0; i < 20; ++i) list.push_back(at("第" + std::to_string(i) + "条消息", i * 400.0, i % 2));
        chat->setMessages(list);
        chat->messageTableView()->reloadData();
        // The list starts at its end, so row 19 is on screen and has a cell that tests can press.
        chat->scrollToBottomAnimated(false);
        return chat;
    }
};

TEST_F(XHInputModesTest, PanelsAreMadeBelowTheScreenOnFirstRead) {
    auto chat = chatWithMessages();
    auto share = chat->shareMenuView();
    EXPECT_EQ(share->frame(), ui::Rect(0, 568, 320, 216));
    EXPECT_EQ(share->alpha(), 0);
    EXPECT_EQ(share->shareMenuItems().size(), 2u);
    EXPECT_EQ(share->backgroundColor(), ui::Color::white(0.961));
    auto emotion = chat->emotionManagerView();
    EXPECT_EQ(emotion->frame(), ui::Rect(0, 568, 320, 216));
    // The emotion panel was read last, so it is the front view until the share menu is read again.
    EXPECT_EQ(chat->view()->subviews().back(), std::static_pointer_cast<ui::View>(emotion));
    chat->shareMenuView();  // reading brings it to the front
    EXPECT_EQ(chat->view()->subviews().back(), std::static_pointer_cast<ui::View>(share));
}

TEST_F(XHInputModesTest, KeyboardMovesTheBarAndTheList) {
    auto chat = chatWithMessages();
    auto field = chat->messageInputView()->inputTextView();
    // The touch gives the text view the focus, and that is what sets the text mode and brings up
    // the keyboard.
    ASSERT_TRUE(ui::TouchSimulator::tap(field));
    EXPECT_EQ(chat->textViewInputViewType(), XHInputViewTypeText);
    runFor(0.1);
    // The frame holds the final value as soon as the animation starts. The presentation frame is
    // where the bar is drawn at this moment.
    double mid = chat->messageInputView()->presentationFrame().origin.y;
    EXPECT_GT(mid, 307);  // still on its way with the keyboard
    EXPECT_LT(mid, 523);
    runFor(0.3);
    expectLayout(chat, {XHInputViewTypeText, 307, 568, 0, 568, 0, true});
    // The last message sits right above the bar.
    auto table = chat->messageTableView();
    ui::Rect last = table->rectForRowAtIndexPath({0, 19});
    // A row's bottom minus the scroll offset is its place on screen, which must equal the top of
    // the raised bar.
    EXPECT_NEAR(last.maxY() - table->contentOffset().y, 307, 0.5);

    // Putting the keyboard away lowers the bar but leaves the text mode set; what the user sees
    // follows from the keyboard, not from the mode alone.
    field->resignFirstResponder();
    runFor(0.5);
    expectLayout(chat, {XHInputViewTypeText, 523, 568, 0, 568, 0, false});
}

TEST_F(XHInputModesTest, ModeTransitions) {
    auto chat = chatWithMessages();
    auto bar = chat->messageInputView();
    struct Step {
        const char* action;
        Layout after;
    };
    // The steps run in one chat, so each starts from the layout the one before it left. A second
    // tap on more keeps the share menu open. Turning emotions off leaves that panel at 352 with
    // alpha 0, under the keyboard. Switching voice on lowers everything but keeps the mode as it
    // was, 3 the first time and 1 the second; switching it off brings the keyboard back in text
    // mode. A drag lowers the panel and keeps mode 2.
    const std::vector<Step> steps = {
        {"tap field", {1, 307, 568, 0, 568, 0, true}},
        {"emotion on", {2, 307, 352, 1, 568, 0, false}},
        {"more", {3, 307, 568, 0, 352, 1, false}},
        {"more", {3, 307, 568, 0, 352, 1, false}},
        {"emotion on", {2, 307, 352, 1, 568, 0, false}},
        {"emotion off", {1, 307, 352, 0, 568, 0, true}},
        {"more", {3, 307, 568, 0, 352, 1, false}},
        {"voice on", {3, 523, 568, 0, 568, 0, false}},
        {"voice off", {1, 307, 568, 0, 568, 0, true}},
        {"voice on", {1, 523, 568, 0, 568, 0, false}},
        {"emotion on", {2, 307, 352, 1, 568, 0, false}},
        {"drag", {2, 523, 568, 0, 568, 0, false}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        std::string a = step.action;
        bool tapped = true;
        if (a == "tap field") tapped = ui::TouchSimulator::tap(bar->inputTextView());
        if (a == "emotion on" || a == "emotion off") {
            // One button serves both actions, so its state before the tap decides which of them
            // happens. This stops the test if the step would do the opposite of its name.
            ASSERT_EQ(bar->faceSendButton()->isSelected(), a == "emotion off");
            tapped = ui::TouchSimulator::tap(bar->faceSendButton());
        }
        if (a == "more") tapped = ui::TouchSimulator::tap(bar->multiMediaSendButton());
        if (a == "voice on" || a == "voice off") tapped = ui::TouchSimulator::tap(bar->voiceChangeButton());
        ASSERT_TRUE(tapped);
        if (a == "drag") {
            // The finger starts at y 200, in the list above the raised bar, and moves down.
            ASSERT_TRUE(ui::TouchSimulator::drag(window, {{160, 200}, {160, 260}, {160, 320}}, 0.2));
        }
        // This outlasts both the panel slide and the keyboard's movement, so the layout is
        // compared at rest.
        runFor(0.6);
        expectLayout(chat, step.after);
    }
}

// The keyboard opened over an open panel fades the panel; when a drag or a long press on a
// row then puts the keyboard away, the panel goes down with it rather than staying in its
// place over the lowered bar.
TEST_F(XHInputModesTest, APanelUnderTheKeyboardGoesDownWithIt) {
    struct Case {
        const char* what;
        const char* panel;
        bool drag;  // else a long press on the newest row's bubble
    };
    // Both panels are paired with both ways of dismissing the keyboard, since each pair has to
    // lower a different panel by a different route.
    for (const Case& c : {Case{"share menu, drag", "more", true}, Case{"share menu, long press", "more", false},
                          Case{"emotions, drag", "emotion", true}, Case{"emotions, long press", "emotion", false}}) {
        SCOPED_TRACE(c.what);
        auto chat = chatWithMessages();
        auto bar = chat->messageInputView();
        const bool share = std::string(c.panel) == "more";
        // The panel is opened first and the text view tapped second. The other order would close
        // the keyboard instead of laying it over the panel.
        ASSERT_TRUE(ui::TouchSimulator::tap(share ? bar->multiMediaSendButton() : bar->faceSendButton()));
        runFor(0.6);
        ASSERT_TRUE(ui::TouchSimulator::tap(bar->inputTextView()));
        runFor(0.6);
        ASSERT_TRUE(ui::Keyboard::shared()->isVisible());
        if (c.drag) {
            ASSERT_TRUE(ui::TouchSimulator::drag(window, {{160, 120}, {160, 180}, {160, 240}}, 0.2));
        } else {
            auto table = chat->messageTableView();
            auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath({0, 19}));
            // A row that is off screen has no cell, and the cast then gives null. The press needs
            // the newest row to be visible.
            ASSERT_TRUE(cell);
            ASSERT_TRUE(ui::TouchSimulator::longPress(cell->messageBubbleView()->bubbleImageView(), 1.0));
        }
        runFor(0.6);
        // The four cases share one expected result: both panels at 568 with alpha 0 and the bar at
        // rest.
        expectLayout(chat, {XHInputViewTypeText, 523, 568, 0, 568, 0, false});
        // What lies under the bar is the bar.
        auto hit = window->hitTest({160, 545}, nullptr);
        ASSERT_TRUE(hit);
        // The point at y 545 lies inside the lowered bar, which spans 523 to 568. A touch may land
        // on one of the bar's own subviews, hence the test for a descendant. A panel left at 352
        // would cover the same point.
        EXPECT_TRUE(hit->isDescendantOfView(bar));
        ui::TouchSimulator::tap(window, {160, 300});  // the copy menu away
        runFor(0.5);
    }
}

// Every way the keyboard or a panel goes down shrinks the list's bottom inset. The list then
// ends on the lowered bar, newest message last, with no blank band above the bar, also when
// the user never touches the list afterwards; a list the user had scrolled up stays put.
TEST_F(XHInputModesTest, WhenTheBottomGoesDownTheListEndsOnTheBar) {
    struct Case {
        const char* name;
        const char* open;  // "keyboard", "share", "emotion", "share+keyboard"
        const char* down;  // "long press", "voice", "drag"
        bool scrolledUp;   // the list shown from its top before going down
    };
    // The cases combine what is open with what closes it, because the keyboard and the panels go
    // down by different routes. The scrolled-up case guards the opposite demand: a list away from
    // its end must not be pulled down.
    const Case cases[] = {
        {"keyboard, long press on a bubble", "keyboard", "long press", false},
        {"keyboard, voice toggle", "keyboard", "voice", false},
        {"keyboard over the share panel, long press", "share+keyboard", "long press", false},
        {"keyboard, long press, list scrolled up", "keyboard", "long press", true},
        {"share panel, voice toggle", "share", "voice", false},
        {"share panel, drag on the list", "share", "drag", false},
        {"emotion panel, voice toggle", "emotion", "voice", false},
        {"emotion panel, drag on the list", "emotion", "drag", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chat = chatWithMessages();
        auto bar = chat->messageInputView();
        auto table = chat->messageTableView();
        const std::string open = c.open, down = c.down;
        // For the combined case the share menu opens here and the keyboard goes over it
        // afterwards, so the menu is still in place beneath.
        if (open == "share" || open == "share+keyboard") {
            ASSERT_TRUE(ui::TouchSimulator::tap(bar->multiMediaSendButton()));
        } else if (open == "emotion") {
            ASSERT_TRUE(ui::TouchSimulator::tap(bar->faceSendButton()));
        }
        runFor(0.6);
        if (open == "keyboard" || open == "share+keyboard") {
            ASSERT_TRUE(ui::TouchSimulator::tap(bar->inputTextView()));
            runFor(0.6);
            ASSERT_TRUE(ui::Keyboard::shared()->isVisible());
        }
        // Whatever was opened, the bar has to stand at 307, so each case starts with the same drop
        // of 216 points ahead of it.
        ASSERT_EQ(bar->frame().origin.y, 307);
        // The list is moved after the keyboard is up, because opening the keyboard scrolls it to
        // the end.
        if (c.scrolledUp) table->setContentOffset(table->minimumContentOffset());
        const ui::Point before = table->contentOffset();

        if (down == "long press") {
            // The row must be on screen to have a cell: row 2 when the list is at its top, row 19
            // when it is at its end.
            const long row = c.scrolledUp ? 2 : 19;
            auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath({0, row}));
            ASSERT_TRUE(cell);
            auto bubble = cell->messageBubbleView();
            ASSERT_TRUE(ui::TouchSimulator::longPress(bubble->bubbleImageView(), 1.0));
            runFor(0.6);
            auto menu = ui::MenuController::sharedMenuController();
            ASSERT_TRUE(menu->isMenuVisible());
            // The copy menu stays right over (or under) the bubble it belongs to, wherever
            // the bubble went.
            ui::Rect target = bubble->convertRectToView(bubble->bubbleFrame(), nullptr).insetBy(0, 4);
            ui::Rect shown = menu->menuView()->frame();
            // The menu keeps 6 points from the inset bubble. With a bubble top at 200 the menu's
            // bottom is at 194; if it is placed below instead, its top is 6 under the bubble's
            // bottom.
            EXPECT_TRUE(std::abs(shown.maxY() + 6 - target.minY()) < 0.5 || std::abs(shown.minY() - 6 - target.maxY()) < 0.5)
                << "menu " << shown.minY() << "…" << shown.maxY() << ", bubble " << target.minY() << "…" << target.maxY();
            ui::TouchSimulator::tap(window, {160, 40});  // the menu away
        } else if (down == "voice") {
            ASSERT_TRUE(ui::TouchSimulator::tap(bar->voiceChangeButton()));
        } else {
            ASSERT_TRUE(ui::TouchSimulator::drag(window, {{160, 150}, {160, 170}, {160, 190}}, 0.2));
        }
        // The long wait has no touches in it, so the list has to come to its final place by
        // itself.
        runFor(3);
        ASSERT_FALSE(ui::MenuController::sharedMenuController()->isMenuVisible());
        ASSERT_FALSE(ui::Keyboard::shared()->isVisible());
        ASSERT_EQ(bar->frame().origin.y, 523);
        ASSERT_EQ(table->contentInset().bottom, 45);
        const ui::Point now = table->contentOffset();
        // An offset beyond the maximum would mean the list had kept the scroll position that
        // suited the larger inset.
        EXPECT_LE(now.y, table->maximumContentOffset().y) << "a blank band above the bar";
        EXPECT_GE(now.y, table->minimumContentOffset().y);
        if (c.scrolledUp) {
            EXPECT_EQ(now, before) << "a list scrolled up stays where it was";
        } else if (down != "drag") {
            ui::Rect last = table->rectForRowAtIndexPath({0, 19});
            EXPECT_NEAR(last.maxY() - now.y, 523, 0.5) << "the newest message sits on the bar";
        }
        // What the screen shows agrees: no table background between the last row and the bar.
        EXPECT_EQ(table->presentation().bounds.origin.y, now.y);
    }
}

TEST_F(XHInputModesTest, PanelsSlideInOneFifthOfASecond) {
    auto chat = chatWithMessages();
    auto bar = chat->messageInputView();
    ui::TouchSimulator::tap(bar->faceSendButton());
    // A quarter of the slide's time has passed, so the panel is drawn somewhere between 568 and
    // 352.
    runFor(0.05);
    double y = chat->emotionManagerView()->presentationFrame().origin.y;
    EXPECT_GT(y, 352);
    EXPECT_LT(y, 568);
    EXPECT_TRUE(bar->hasRunningAnimations());
    // The steps add up to 0.15 s here, still inside the slide, and to 0.21 s after the next run,
    // just past its end.
    runFor(0.1);
    EXPECT_TRUE(bar->hasRunningAnimations());
    runFor(0.06);
    EXPECT_FALSE(bar->hasRunningAnimations());
    EXPECT_EQ(bar->presentationFrame().origin.y, 307);
    // The more button slides the emotions down and the share menu up in one animation.
    ui::TouchSimulator::tap(bar->multiMediaSendButton());
    // Both panels are caught in mid-slide at the same moment: the emotions have left 352 while the
    // share menu has already risen above 568.
    runFor(0.05);
    EXPECT_GT(chat->emotionManagerView()->presentationFrame().origin.y, 352);
    EXPECT_LT(chat->shareMenuView()->presentationFrame().origin.y, 568);
    runFor(0.2);
    EXPECT_EQ(chat->shareMenuView()->presentationFrame().origin.y, 352);
    // The bar is at 307 before and after the switch, as the two panels have the same height.
    EXPECT_EQ(bar->presentationFrame().origin.y, 307);
}

TEST_F(XHInputModesTest, InPanelModesTheBarIgnoresTheKeyboard) {
    auto chat = chatWithMessages();
    chat->didSelectedMultipleMediaAction();
    runFor(0.3);
    // A keyboard coming up for another field leaves the bar on the share menu.
    auto other = std::make_shared<ui::TextView>(ui::Rect(0, 100, 100, 30));
    // The other text view goes straight into the window, outside the chat, so its focus does not
    // put the chat into text mode.
    window->addSubview(other);
    other->becomeFirstResponder();
    runFor(0.4);
    EXPECT_EQ(chat->messageInputView()->frame().origin.y, 307);
    // The bar would stand at 307 over a keyboard too. The share menu's full alpha is what shows
    // that the chat stayed in its panel mode.
    EXPECT_EQ(chat->shareMenuView()->alpha(), 1);
}

TEST_F(XHInputModesTest, TheBarGrowsWithItsTextUpToTheMaximum) {
    auto chat = chatWithMessages();
    auto bar = chat->messageInputView();
    auto field = bar->inputTextView();
    ui::TouchSimulator::tap(field);
    runFor(0.4);
    // The height is read once editing has begun, as the base from which later growth is measured.
    double start = chat->previousTextViewContentHeight();
    EXPECT_GT(start, 0);
    // The bottom edge is kept beside the height, because the bar must grow upwards and leave
    // whatever lies below it uncovered.
    double barHeight = bar->frame().height(), barBottom = bar->frame().maxY();
    ui::KeyboardTester::type(std::string(8, 'a'));
    runFor(0.3);
    EXPECT_EQ(bar->frame().height(), barHeight);  // one line: no growth

    // Growing lines: the bar grows by what the text needs, over 0.25 s, its bottom fixed.
    field->insertText(" 第二行的文字会让输入框变高一些");
    // The remembered height is already the new one right after the insert, while the bar's drawn
    // size is still on its way.
    double grown = chat->previousTextViewContentHeight();
    EXPECT_GT(grown, start);
    runFor(0.12);
    EXPECT_TRUE(bar->hasRunningAnimations());
    runFor(0.15);
    // Bar and text view grow by the same amount. If the text needed 20 points more, a 45-point bar
    // would become 65 and a 36-point text view 56.
    EXPECT_EQ(bar->frame().height(), barHeight + grown - start);
    EXPECT_EQ(bar->frame().maxY(), barBottom);
    EXPECT_EQ(field->frame().height(), 36 + grown - start);

    // Far more text stops at the maximum; the field then shows its last line.
    for (int i = 0; i < 8; ++i) field->insertText(" 一行又一行的文字不停地写下去");
    runFor(0.4);
    // The remembered height is capped too. Without the cap, later changes would be measured from a
    // height the bar does not have.
    EXPECT_EQ(chat->previousTextViewContentHeight(), XHMessageInputView::maxHeight());
    EXPECT_EQ(bar->frame().height(), barHeight + XHMessageInputView::maxHeight() - start);
    // The text view is scrolled so that the end of its content meets its lower edge; the tolerance
    // allows for rounding.
    EXPECT_NEAR(field->contentOffset().y, field->contentSize().height - field->frame().height(), 1.5);

    // Deleting everything shrinks it back.
    field->setText("");
    runFor(0.4);
    // The shrink goes straight from the maximum to the starting height, so growth and shrinking
    // must use the same base.
    EXPECT_EQ(bar->frame().height(), barHeight);
    EXPECT_EQ(bar->frame().maxY(), barBottom);
}

TEST_F(XHInputModesTest, TextPutInBeforeAnyEditDoesNotGrowTheBarForOneLine) {
    auto chat = chatWithMessages();
    auto bar = chat->messageInputView();
    // The emotion panel opens without the text view having had the focus, so no height has been
    // recorded by the start of an edit.
    ui::TouchSimulator::tap(bar->faceSendButton());
    runFor(0.4);
    bar->inputTextView()->insertText("😀");  // what the chat room does with a tapped emotion
    runFor(0.4);
    // 45 is the bar's height for one line. Measuring the first insert against an unset height of 0
    // would count that whole line as growth.
    EXPECT_EQ(bar->frame().height(), 45);
    EXPECT_EQ(bar->frame().origin.y, 307);
}

TEST_F(XHInputModesTest, SendingTextAndTheReturnKey) {
    auto chat = chatWithMessages();
    auto field = chat->messageInputView()->inputTextView();
    ui::TouchSimulator::tap(field);
    runFor(0.4);
    ui::KeyboardTester::type("明天见");
    ui::KeyboardTester::pressSend();
    ASSERT_EQ(chat->sent.size(), 1u);
    EXPECT_EQ(chat->sent[0].kind, "text");
    EXPECT_EQ(chat->sent[0].content, "明天见");
    EXPECT_EQ(chat->sent[0].sender, "小鱼");
    // The exact match needs a clock that stands still between the send and this line; time moves
    // on in runFor.
    EXPECT_EQ(chat->sent[0].date, fnd::Clock::shared().now());

    chat->finishSendMessageWithBubbleMessageType(XHMessageMediaTypePhoto);  // keeps the text
    EXPECT_EQ(field->text(), "明天见");
    chat->finishSendMessageWithBubbleMessageType(XHMessageMediaTypeEmotion);
    EXPECT_EQ(field->text(), "明天见");
    // The text is still in the field after the send itself. Clearing it waits for the finish call
    // and happens for the text type alone out of the three tried here.
    chat->finishSendMessageWithBubbleMessageType(XHMessageMediaTypeText);
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->enablesReturnKeyAutomatically());
    runFor(0.05);
    // The return key's automatic disabling goes off together with the clearing and comes back
    // after a delay, somewhere between 0.05 and 0.15 s later.
    EXPECT_FALSE(field->enablesReturnKeyAutomatically());
    runFor(0.1);
    EXPECT_TRUE(field->enablesReturnKeyAutomatically());
}

TEST_F(XHInputModesTest, PanelTaps) {
    auto chat = chatWithMessages();
    auto field = chat->messageInputView()->inputTextView();
    chat->didSelectEmotionStoreButton(nullptr);  // the send button with nothing typed
    // The send button passes on what the field holds at that moment, an empty string the first
    // time and this text the second.
    field->setText("带上表情");
    chat->didSelectEmotionStoreButton(nullptr);
    auto smile = std::make_shared<XHEmotion>();
    smile->emotionPath = ":smile:";
    chat->didSelecteEmotion(smile, {0, 0});
    chat->didSelecteEmotion(std::make_shared<XHEmotion>(), {0, 1});  // no path: nothing
    // The three entries are the empty text, the typed text and the smile. The emotion without a
    // path adds none.
    ASSERT_EQ(chat->sent.size(), 3u);
    EXPECT_EQ(chat->sent[0].content, "");
    EXPECT_EQ(chat->sent[1].content, "带上表情");
    EXPECT_EQ(chat->sent[2].kind, "emotion");
    EXPECT_EQ(chat->sent[2].content, ":smile:");

    // Four taps produce one skill call and one reveal call in total, so the remaining indexes must
    // cause neither.
    for (int64_t index : {2, 3, 4, 7}) chat->didSelecteShareMenuItem(nullptr, index);
    EXPECT_EQ(chat->skillCalls, 1);
    EXPECT_EQ(chat->revealCalls, 1);
    // The share menu stays open after a tap.
    chat->didSelectedMultipleMediaAction();
    // The menu is opened and given time to settle before the tap, so an alpha of 1 afterwards
    // means that the tap did not start to close it.
    runFor(0.3);
    chat->didSelecteShareMenuItem(nullptr, 2);
    runFor(0.3);
    EXPECT_EQ(chat->shareMenuView()->alpha(), 1);
}

TEST_F(XHInputModesTest, APlainControllerSendsNothing) {
    // The base controller is used as it is, without the overrides that record calls, to show that
    // its own handlers can be reached without any effect.
    auto plain = std::make_shared<XHMessageTableViewController>();
    show(plain);
    auto field = plain->messageInputView()->inputTextView();
    ui::TouchSimulator::tap(field);
    runFor(0.4);
    ui::KeyboardTester::type("没人听");
    ui::KeyboardTester::pressSend();
    plain->didSelecteShareMenuItem(nullptr, 2);
    plain->didSelecteShareMenuItem(nullptr, 3);
    // The text is still there after the return key, since nothing reported the message as sent and
    // cleared the field.
    EXPECT_EQ(field->text(), "没人听");
}

TEST_F(XHInputModesTest, ScrollRuleWhileDragging) {
    auto chat = chatWithMessages();
    auto table = chat->messageTableView();
    // The list is moved to its top, far from the end, so a scroll to the bottom would change the
    // offset visibly.
    table->setContentOffset({0, 0});
    auto touch = ui::TouchSimulator::touchDown(window, {160, 300});
    for (double y : {310.0, 330.0, 360.0}) {
        // Time passes between the moves as it would between frames, so the table sees a drag with
        // a speed and not one jump.
        runFor(1.0 / 60);
        ui::TouchSimulator::touchMove(window, touch, {160, y});
    }
    EXPECT_TRUE(chat->isUserScrolling());
    EXPECT_FALSE(chat->shouldAllowScroll());
    // The offset is kept while the finger is down. The request to scroll to the bottom must leave
    // it untouched, or the list would slip away under the finger.
    ui::Point during = table->contentOffset();
    chat->scrollToBottomAnimated(false);
    EXPECT_EQ(table->contentOffset(), during);
    // Flicked: the finger is up while the table still glides; scrolling works again.
    runFor(1.0 / 60);
    // Sixty points within one frame is a fast movement, so the table is still gliding when the
    // finger lifts.
    ui::TouchSimulator::touchMove(window, touch, {160, 420});
    ui::TouchSimulator::touchUp(window, touch);
    EXPECT_FALSE(chat->isUserScrolling());
    EXPECT_TRUE(chat->shouldAllowScroll());
    chat->scrollToBottomAnimated(false);
    EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y);
}

TEST_F(XHInputModesTest, LoadMoreBand) {
    auto chat = chatWithMessages();
    auto table = chat->messageTableView();
    struct Case {
        double y;
        bool loading;
        int calls;
    };
    // Offsets from 0 to 44 ask for more, while 45 and -1 fall just outside the band. The case at
    // 10 lies inside it but must stay quiet because a load is already running.
    const std::vector<Case> cases = {{0, false, 1}, {44, false, 1}, {20, false, 1}, {45, false, 0},
                                     {-1, false, 0}, {10, true, 0}, {200, false, 0}};
    for (const auto& c : cases) {
        chat->setLoadingMoreMessage(c.loading);
        // The offset first moves out of the band, so the next assignment is a real change even for
        // a case at the same place. The counter is cleared after this move, so that only the
        // second one counts.
        table->setContentOffset({0, 300});
        chat->loadMoreCalls = 0;
        table->setContentOffset({0, c.y});
        EXPECT_EQ(chat->loadMoreCalls, c.calls) << c.y << (c.loading ? " loading" : "");
    }
    chat->setLoadingMoreMessage(false);
    chat->loadMoreCalls = 0;
    table->setContentOffset({0, 10});
    table->setContentOffset({0, 11});  // each scroll event in the band asks again
    // Both moves stay inside the band with the loading flag off. Holding back repeated requests is
    // the flag's job, and nothing in this test turns it on after the first call.
    EXPECT_EQ(chat->loadMoreCalls, 2);
}

}  // namespace
