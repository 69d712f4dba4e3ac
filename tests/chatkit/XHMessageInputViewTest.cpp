/*
 * Drives the chat input bar through its buttons, keyboard and touches, and checks both its views
 * and what it tells its delegate. makeBar builds a configured bar in the fixture's window, and
 * BarEvents writes each callback into one list, so the order of calls is tested along with their
 * presence. BarEvents also keeps the recorder's completion, which lets a test decide when
 * recording becomes ready, even after the finger has lifted or the bar is gone. Separate tests
 * cover the text helpers for placeholders and line counts, on whose thresholds the field's layout
 * tests rest.
 */
#include <gtest/gtest.h>

#include "app/chatkit/XHMessageInputView.h"
#include "app/chatkit/XHMessageInputViewText.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatkit/ChatKitFixture.h"

namespace {

using chatkittest::ChatKitTest;
using XHMessageInputViewTest = ChatKitTest;

// Records what the bar reports; the recorder's completion is kept for the test to call.
struct BarEvents : XHMessageInputViewDelegate {
    std::vector<std::string> events;
    // Calling it plays the part of a recorder that has become ready; its result tells whether the
    // bar went on to start recording.
    PrepareCompletion completion;
    void inputTextViewWillBeginEditing(XHMessageTextView&) override { events.push_back("willBegin"); }
    void inputTextViewDidBeginEditing(XHMessageTextView&) override { events.push_back("didBegin"); }
    void didChangeSendVoiceAction(bool on) override { events.push_back(on ? "voice on" : "voice off"); }
    void didSendTextAction(const std::string& text) override { events.push_back("send " + text); }
    void didSelectedMultipleMediaAction() override { events.push_back("more"); }
    void prepareRecordingVoiceActionWithCompletion(PrepareCompletion c) override {
        // The completion is stored and not called, so nothing starts until the test says so.
        events.push_back("prepare");
        completion = std::move(c);
    }
    void didStartRecordingVoiceAction() override { events.push_back("start"); }
    void didCancelRecordingVoiceAction() override { events.push_back("cancel"); }
    void didFinishRecoingVoiceAction() override { events.push_back("finish"); }
    void didDragOutsideAction() override { events.push_back("out"); }
    void didDragInsideAction() override { events.push_back("in"); }
    void didSendFaceAction(bool on) override { events.push_back(on ? "face on" : "face off"); }
};

// The allowed buttons and the style are set before the bar joins the window, so they are in place
// when it is attached. The frame ends at 523 + 45 = 568, the bottom of the screen. Callers keep
// their own reference to the events object, which they read afterwards.
std::shared_ptr<XHMessageInputView> makeBar(const std::shared_ptr<ui::Window>& window,
                                            const std::shared_ptr<BarEvents>& events, bool voice = true,
                                            bool more = true, bool face = true, int64_t style = 1) {
    auto bar = XHMessageInputView::initWithFrame(ui::Rect(0, 523, 320, 45));
    bar->setAllowsSendVoice(voice);
    bar->setAllowsSendMultiMedia(more);
    bar->setAllowsSendFace(face);
    bar->setMessageInputViewStyle(style);
    bar->setDelegate(events);
    window->addSubview(bar);
    return bar;
}

TEST_F(XHMessageInputViewTest, LaysOutItsButtonsAndFieldByWhatIsAllowed) {
    struct Case {
        const char* name;
        bool voice, more, face;
        int64_t style;
        ui::Rect field;
    };
    // With all buttons in the flat style, voice ends at 8 + 36 = 44 and the field starts 6 points
    // later at 50. It ends at 50 + 184 = 234, again 6 points before the emotion button at 240.
    // Without voice the field starts at 6 and still ends at 234. The classic style shifts it 2
    // points left and 1.5 up.
    const std::vector<Case> cases = {
        {"all, flat", true, true, true, 1, {50, 4.5, 184, 36}},
        {"all, classic", true, true, true, 0, {48, 3, 184, 36}},
        {"no voice", false, true, true, 1, {6, 4.5, 228, 36}},
        {"voice only", true, false, false, 1, {50, 4.5, 276, 36}},
        {"no button", false, false, false, 1, {6, 4.5, 308, 36}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto events = std::make_shared<BarEvents>();
        auto bar = makeBar(window, events, c.voice, c.more, c.face, c.style);
        EXPECT_EQ(bar->inputTextView()->frame(), c.field);
        // A button that is not allowed is never created, so its getter returns null and must be
        // checked before use.
        EXPECT_EQ(static_cast<bool>(bar->voiceChangeButton()), c.voice);
        EXPECT_EQ(static_cast<bool>(bar->holdDownButton()), c.voice);
        EXPECT_EQ(static_cast<bool>(bar->multiMediaSendButton()), c.more);
        EXPECT_EQ(static_cast<bool>(bar->faceSendButton()), c.face);
        if (c.voice) {
            EXPECT_EQ(bar->voiceChangeButton()->frame(), ui::Rect(8, 5, 36, 36));
            // The hold button lies exactly over the field and starts transparent, so switching to
            // voice is a matter of fading one out and the other in.
            EXPECT_EQ(bar->holdDownButton()->frame(), c.field);
            EXPECT_EQ(bar->holdDownButton()->alpha(), 0);
        }
        if (c.more) {
            EXPECT_EQ(bar->multiMediaSendButton()->frame(), ui::Rect(276, 5, 36, 36));
        }
        if (c.face) {
            EXPECT_EQ(bar->faceSendButton()->frame().origin.x, c.more ? 240 : 8);
        }
        bar->removeFromSuperview();
    }
    auto events = std::make_shared<BarEvents>();
    auto bar = makeBar(window, events);
    EXPECT_EQ(bar->voiceChangeButton()->tag(), 0);
    EXPECT_EQ(bar->faceSendButton()->tag(), 1);
    EXPECT_EQ(bar->multiMediaSendButton()->tag(), 2);
    EXPECT_EQ(bar->inputTextView()->placeHolder(), "发送新消息");
    EXPECT_EQ(bar->inputTextView()->returnKeyType(), ui::ReturnKeyType::Send);
    EXPECT_TRUE(bar->inputTextView()->enablesReturnKeyAutomatically());
    EXPECT_EQ(bar->holdDownButton()->titleForState(ui::ControlState::Normal), "按住 说话");
    EXPECT_EQ(bar->holdDownButton()->titleForState(ui::ControlState::Highlighted), "松开 结束");
    EXPECT_EQ(XHMessageInputView::maxHeight(), 144);
}

TEST_F(XHMessageInputViewTest, BuildsItsSubviewsOnce) {
    auto events = std::make_shared<BarEvents>();
    auto bar = makeBar(window, events);
    size_t count = bar->subviews().size();
    auto field = bar->inputTextView();
    auto other = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 568));
    window->addSubview(other);
    // Adding the bar to another view gives it a new superview. Building must not be repeated on
    // such a move, or the buttons would double and the typed text would be lost with the old
    // field.
    other->addSubview(bar);
    EXPECT_EQ(bar->subviews().size(), count);
    EXPECT_EQ(bar->inputTextView(), field);
}

TEST_F(XHMessageInputViewTest, PlaceholderIsCutToALine) {
    struct Case {
        std::string given, shown;
    };
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyz!@#$";
    // Up to 33 units are kept whole; from 34 on the first 25 stay, are trimmed and get three dots.
    // Three spaces and 31 letters lose the spaces after the cut, leaving 25 - 3 = 22 letters.
    // Forty emoji take 80 units, and a cut at 25 would split the thirteenth, so all 13 are kept,
    // 26 units in all.
    const std::vector<Case> cases = {
        {forty, "0123456789abcdefghijklmno..."},
        {std::string(33, 'a'), std::string(33, 'a')},
        {std::string(34, 'a'), std::string(25, 'a') + "..."},
        {std::string(3, ' ').append(31, 'b'), std::string(22, 'b') + "..."},  // cut, then trimmed
        {std::string(24, 'a').append(" ").append(9, 'a'), std::string(24, 'a') + "..."},
        {"说点什么吧", "说点什么吧"},
        // Never cut inside a character that takes two UTF-16 units.
        {[] { std::string s; for (int i = 0; i < 40; ++i) s += "😀"; return s; }(),
         [] { std::string s; for (int i = 0; i < 13; ++i) s += "😀"; return s + "..."; }()},
    };
    for (const auto& c : cases) {
        auto field = XHMessageTextView::initWithFrame(ui::Rect(0, 0, 200, 36));
        field->setPlaceHolder(c.given);
        EXPECT_EQ(field->placeHolder(), c.shown) << c.given;
    }
}

TEST_F(XHMessageInputViewTest, LineMeasures) {
    struct Case {
        std::string text;
        long linesForMessage, lineFeeds;
    };
    // The first count is length / 33 rounded down, plus 1: 32 gives 1, 33 gives 2 and 66 gives 3,
    // and line feeds do not affect it. The second is the number of line feeds plus 2, so empty
    // text gives 2 and five short lines give 6.
    const std::vector<Case> cases = {
        {"", 1, 2},
        {std::string(32, 'x'), 1, 2},
        {std::string(33, 'x'), 2, 2},
        {std::string(66, 'x'), 3, 2},
        {"a\nb", 1, 3},
        {"1\n2\n3\n4\n5", 1, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XHMessageTextView::numberOfLinesForMessage(c.text), c.linesForMessage) << c.text;
        EXPECT_EQ(XHMessageInputViewText::numberOfLines(c.text), c.lineFeeds) << c.text;
    }
    EXPECT_EQ(XHMessageInputViewText::stringByTrimingWhitespace(" \n hi there\t\n"), "hi there");
    // The device object is shared by all tests, so the idiom is put back at the end. The checks
    // between are EXPECT, which carry on after a failure, so the reset is still reached. On this
    // idiom a line takes 109 units in place of 33.
    ui::Device::currentDevice()->setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
    EXPECT_EQ(XHMessageTextView::numberOfLinesForMessage(std::string(108, 'x')), 1);
    EXPECT_EQ(XHMessageTextView::numberOfLinesForMessage(std::string(109, 'x')), 2);
    EXPECT_EQ(XHMessageInputView::maxHeight(), 324);
    ui::Device::currentDevice()->setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
}

TEST_F(XHMessageInputViewTest, VoiceModePutsTheTextAsideAndBringsItBack) {
    // The empty text is tried too, because text put aside must be told apart from no text put
    // aside.
    for (const std::string typed : {"你好 world", ""}) {
        auto events = std::make_shared<BarEvents>();
        auto bar = makeBar(window, events);
        auto field = bar->inputTextView();
        ASSERT_TRUE(field->becomeFirstResponder());
        ui::KeyboardTester::type(typed);
        auto voice = bar->voiceChangeButton();
        bar->messageStyleButtonClicked(voice);
        EXPECT_TRUE(voice->isSelected());
        EXPECT_EQ(field->text(), "");
        // Holds the typed text while voice mode is on. For the empty case it contains an empty
        // string, whereas after switching back it contains no value at all.
        EXPECT_EQ(bar->inputedText(), typed);
        EXPECT_FALSE(field->isFirstResponder());
        runFor(0.1);
        EXPECT_GT(bar->holdDownButton()->presentationAlpha(), 0.2);  // mid-way through 0.2 s
        EXPECT_LT(bar->holdDownButton()->presentationAlpha(), 0.8);
        // 0.1 + 0.15 = 0.25 s have now passed, beyond the 0.2 s fade, so the final alphas can be
        // compared exactly.
        runFor(0.15);
        EXPECT_EQ(bar->holdDownButton()->alpha(), 1);
        EXPECT_EQ(field->alpha(), 0);

        bar->messageStyleButtonClicked(voice);
        EXPECT_EQ(field->text(), typed);
        EXPECT_FALSE(bar->inputedText());
        EXPECT_TRUE(field->isFirstResponder());
        runFor(0.3);
        EXPECT_EQ(bar->holdDownButton()->alpha(), 0);
        EXPECT_EQ(field->alpha(), 1);
        EXPECT_EQ(events->events.back(), "voice off");
        // The keyboard is dismissed and given time to leave, so that the next round starts without
        // a field that still has the focus.
        field->resignFirstResponder();
        runFor(0.5);
        bar->removeFromSuperview();
    }
}

TEST_F(XHMessageInputViewTest, EmotionAndMoreTogglesAndEditingClearThem) {
    auto events = std::make_shared<BarEvents>();
    auto bar = makeBar(window, events);
    auto face = bar->faceSendButton(), voice = bar->voiceChangeButton();
    bar->messageStyleButtonClicked(face);
    EXPECT_TRUE(face->isSelected());
    EXPECT_FALSE(voice->isSelected());
    // The media button releases the emotion toggle without a "face off" event, as the list at the
    // end shows.
    bar->messageStyleButtonClicked(bar->multiMediaSendButton());
    EXPECT_FALSE(face->isSelected());
    bar->messageStyleButtonClicked(face);
    bar->messageStyleButtonClicked(face);  // off: the voice toggle shows the opposite until editing begins
    EXPECT_TRUE(voice->isSelected());
    // Starting to edit resets both toggles, including the voice toggle that the emotion button had
    // flipped. No voice event is reported for either change.
    bar->inputTextView()->becomeFirstResponder();
    EXPECT_FALSE(voice->isSelected());
    EXPECT_FALSE(face->isSelected());
    EXPECT_EQ(events->events, (std::vector<std::string>{"face on", "more", "face on", "face off", "willBegin", "didBegin"}));
}

TEST_F(XHMessageInputViewTest, VoiceThenEmotionKeepsTheTypedText) {
    auto events = std::make_shared<BarEvents>();
    auto bar = makeBar(window, events);
    bar->inputTextView()->setText("draft");
    bar->messageStyleButtonClicked(bar->voiceChangeButton());
    // Leaving voice mode through the emotion button must bring back the text put aside, just as
    // the voice button does.
    bar->messageStyleButtonClicked(bar->faceSendButton());
    EXPECT_EQ(bar->inputTextView()->text(), "draft");
    bar->messageStyleButtonClicked(bar->faceSendButton());
    // The second check covers the way back to the keyboard: beginning to edit must not restore an
    // old text or clear the present one.
    bar->inputTextView()->becomeFirstResponder();
    EXPECT_EQ(bar->inputTextView()->text(), "draft");
}

TEST_F(XHMessageInputViewTest, ReturnSendsAndNeverEntersTheText) {
    auto events = std::make_shared<BarEvents>();
    auto bar = makeBar(window, events);
    auto field = bar->inputTextView();
    field->becomeFirstResponder();
    ui::KeyboardTester::type("晚上见");
    ui::KeyboardTester::pressSend();
    // Sending leaves the field as it is; the bar only hands the text to its delegate. Return is
    // taken as the send command, while a line feed inside inserted text is kept.
    EXPECT_EQ(field->text(), "晚上见");
    EXPECT_EQ(events->events.back(), "send 晚上见");
    field->insertText("a\nb");  // pasted text keeps its line feed
    EXPECT_EQ(field->text(), "晚上见a\nb");
}

TEST_F(XHMessageInputViewTest, HoldToTalkSequences) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "down", "ready", "out", "in", "up in", "up out"
        std::vector<std::string> events;
        // What the completion must return: true if the finger is still down when the recorder gets
        // ready, false if it was lifted before.
        bool startAnswer;
    };
    // Until recording has started, only "prepare" is reported. A release before that brings
    // neither finish nor cancel, and dragging out early stays silent too, since there is no
    // recording to act on.
    const std::vector<Case> cases = {
        {"press and release inside", {"down", "ready", "up in"}, {"prepare", "start", "finish"}, true},
        {"release outside cancels", {"down", "ready", "out", "up out"}, {"prepare", "start", "out", "cancel"}, true},
        {"out and back, then inside", {"down", "ready", "out", "in", "up in"}, {"prepare", "start", "out", "in", "finish"}, true},
        {"released before ready, inside", {"down", "up in", "ready"}, {"prepare"}, false},
        {"released before ready, outside", {"down", "out", "up out", "ready"}, {"prepare"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto events = std::make_shared<BarEvents>();
        auto bar = makeBar(window, events);
        // Voice mode is needed first, because the hold button is transparent until then. The wait
        // outlasts the fade, and clearing the list removes the "voice on" event that the switch
        // produced.
        bar->messageStyleButtonClicked(bar->voiceChangeButton());
        runFor(0.3);
        events->events.clear();
        auto hold = bar->holdDownButton();
        // Touches are sent to the window, so the middle of the button is converted out of its own
        // coordinates; 18 is half its height of 36.
        ui::Point centre = hold->convertPointToView({hold->bounds().width() / 2, 18}, nullptr);
        ui::Point far{centre.x, centre.y - 200};
        std::shared_ptr<ui::Touch> touch;
        std::optional<bool> answer;
        for (const auto& step : c.steps) {
            if (step == "down") touch = ui::TouchSimulator::touchDown(window, centre);
            // The completion exists only once "down" has caused the prepare call, so "ready" must
            // come later in a step list.
            if (step == "ready") answer = events->completion();
            if (step == "out") ui::TouchSimulator::touchMove(window, touch, far);
            if (step == "in") ui::TouchSimulator::touchMove(window, touch, centre);
            // Both names do the same thing. Whether the release counts as inside depends on where
            // the last move left the touch.
            if (step == "up in" || step == "up out") ui::TouchSimulator::touchUp(window, touch);
            runFor(0.05);
        }
        EXPECT_EQ(events->events, c.events);
        EXPECT_EQ(answer, std::optional<bool>(c.startAnswer));
        bar->removeFromSuperview();
    }
}

TEST_F(XHMessageInputViewTest, ACompletionAfterTheBarIsGoneStartsNothing) {
    auto events = std::make_shared<BarEvents>();
    {
        auto bar = makeBar(window, events);
        bar->holdDownButtonTouchDown();
        // Leaving the window and ending the scope drop the references this test knows of, while
        // the completion lives on in the events object.
        bar->removeFromSuperview();
    }
    ASSERT_TRUE(events->completion);
    // The completion must cope with a bar that no longer exists: it answers false and reports no
    // start.
    EXPECT_FALSE(events->completion());
    EXPECT_EQ(events->events, (std::vector<std::string>{"prepare"}));
}

TEST_F(XHMessageInputViewTest, SixLinesOrMoreGetInsetsAndScrollToTheEnd) {
    auto events = std::make_shared<BarEvents>();
    auto bar = makeBar(window, events);
    auto field = bar->inputTextView();
    // Four line feeds plus 2 make 6 by XHMessageInputViewText::numberOfLines, the smallest count
    // that gets insets.
    field->setText("1\n2\n3\n4\n5");
    bar->adjustTextViewHeightBy(20);
    EXPECT_EQ(field->frame().height(), 56);
    EXPECT_EQ(field->contentInset(), (ui::EdgeInsets{4, 0, 4, 0}));
    // The scroll to the end needs time to run, so the offset is read only after this wait.
    runFor(0.5);
    EXPECT_GT(field->contentOffset().y, 0);
    // One line feed counts as 3, below the limit, so the insets must go back to zero while the
    // height returns from 56 to 36.
    field->setText("1\n2");
    bar->adjustTextViewHeightBy(-20);
    EXPECT_EQ(field->frame().height(), 36);
    EXPECT_EQ(field->contentInset(), ui::EdgeInsets{});
}

}  // namespace
