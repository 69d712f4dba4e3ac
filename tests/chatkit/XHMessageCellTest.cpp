/*
 * Checks the chat row from its measurements up to its touches. The size test calls the static
 * measuring functions and compares them with numbers worked out here, textBubble supplying those
 * for text. The layout, avatar and touch tests build a live row through the fixture's cellFor,
 * often handing the former cell back in, so that anything left over from an earlier message shows
 * up as a failure. Listener counts the delegate calls that simulated touches cause. Screen adds
 * ownership of the cells, which turns a delegate held too strongly into a leak the last test can
 * see.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/chatkit/XHMessageBubbleFactory.h"
#include "app/chatkit/XHMessageBubbleHelper.h"
#include "app/chatkit/XHMessageStatusView.h"
#include "platform/ui/input/MenuController.h"
#include "platform/ui/input/Pasteboard.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatkit/ChatKitFixture.h"

namespace {

using chatkittest::ChatKitTest;
using XHMessageCellTest = ChatKitTest;

// The text bubble size by hand: one-line width vs. wrapped width within 0.55 of the screen.
ui::Size textBubble(const std::string& t) {
    ui::Font font = ui::Font::systemFont(16);
    double w1 = std::round(ui::textSize(t, font).width);
    ui::AttributedString s = XHMessageBubbleHelper::sharedMessageBubbleHelper()->bubbleAttributtedStringWithText(t);
    // The wrapped measurement needs the same font as the one-line width above, or the two widths
    // compared at the end would not belong to the same text.
    ui::TextAttributes d;
    d.font = font;
    s.setDefaults(d);
    ui::ParagraphStyle p;
    p.lineSpacing = 3;
    s.setParagraphStyle(p);
    ui::Rect r = ui::boundingRect(s, {320 * 0.55, 0});
    // The smaller width wins: short text keeps its one-line width, long text its wrapped one. The
    // limit is 320 * 0.55 = 176 points, so with 42 points added a wrapped bubble should reach at
    // most 218.
    return {std::min(w1, std::ceil(r.width())) + 42, std::ceil(r.height()) + 16};
}

// The three heights build on each other: the bubble's height goes into the bubble view's, and that
// into the row's. A change to the first therefore moves the expected values of the other two.
TEST_F(XHMessageCellTest, BubbleSizesAndCellHeights) {
    const std::string shortText = "你好";
    const std::string longText = "今天下雪了，我们一起去西湖边走走吧，顺便拍几张照片，晚上再去吃火锅好不好？";
    ui::Size one = textBubble(shortText), several = textBubble(longText);
    EXPECT_LT(one.width, 320 * 0.55 + 42);
    EXPECT_GT(several.height, one.height + 15);  // wraps onto more lines
    EXPECT_LE(several.width, std::ceil(320 * 0.55) + 42);

    auto voice = [](const char* d) { return XHMessage::initWithVoicePath("/v.aac", "", d, "s", std::nullopt); };
    auto reveal = text(longText, XHBubbleMessageTypeReceiving);
    // A choice that is still open, with hasChoosed false, makes the measured bubble 130 points
    // taller and leaves its width alone.
    reveal->setAttribute(fnd::Dictionary{{"hasChoosed", false}});
    struct Case {
        const char* name;
        XHMessagePtr message;
        double width, height;
    };
    // Voice width grows in a straight line from 100 points at 1 s to 220 at 60 s, that is 100 +
    // 120 * (seconds - 1) / 59. At 2 s this gives about 102.03. Shorter or missing durations stay
    // at 100 instead of shrinking below it.
    const std::vector<Case> cases = {
        {"one line", text(shortText, 0), one.width, one.height},
        {"several lines", text(longText, 1), several.width, several.height},
        {"reveal request", reveal, several.width, several.height + 130},
        {"voice 1 s", voice("1"), 100, 30},
        {"voice 0.5 s", voice("0.5"), 100, 30},
        {"voice without duration", voice(""), 100, 30},
        {"voice 2 s", voice("2"), 100 + 120.0 / 59, 30},
        {"voice 60 s", voice("60"), 220, 30},
        {"photo", XHMessage::initWithPhoto(nullptr, "http://t/1", "", "s", std::nullopt), 120, 120},
        {"video", XHMessage::initWithVideoConverPhoto(nullptr, "", "", "s", std::nullopt), 120, 120},
        {"GIF", XHMessage::initWithEmotionPath("/e.gif", "s", std::nullopt), 100, 100},
        {"location", XHMessage::initWithLocalPositionPhoto(nullptr, "西湖", std::nullopt, "s", std::nullopt), 119, 119},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Size s = XHMessageBubbleView::getBubbleFrameWithMessage(*c.message);
        EXPECT_NEAR(s.width, c.width, 1e-9);
        EXPECT_NEAR(s.height, c.height, 1e-9);
        // For a voice message 30 + 10 = 40, which just meets the row's minimum of 40, so the row
        // is 106 high with a timestamp and 81 without. A photo needs 120 + 10 = 130 and gets 196
        // or 171. The timestamp always accounts for 25 points.
        double needed = c.height + 10;
        EXPECT_NEAR(XHMessageBubbleView::calculateCellHeightWithMessage(*c.message), needed, 1e-9);
        EXPECT_NEAR(XHMessageTableViewCell::calculateCellHeightWithMessage(*c.message, true), std::max(needed, 40.0) + 66, 1e-9);
        EXPECT_NEAR(XHMessageTableViewCell::calculateCellHeightWithMessage(*c.message, false), std::max(needed, 40.0) + 41, 1e-9);
    }
    // An emotion-less odd type measures like an emotion.
    auto odd = text("x", 0);
    odd->setMessageMediaType(9);
    EXPECT_EQ(XHMessageBubbleView::getBubbleFrameWithMessage(*odd), (ui::Size{100, 100}));
}

TEST_F(XHMessageCellTest, BubbleImageChoice) {
    struct Case {
        int64_t side, gender;
        bool special;
        const char* name;
    };
    // The side is decided first. On side 0 the special flag beats the gender, and any gender tried
    // other than 0 counts as female, 7 included. Side 1 ignores both other arguments, and the
    // unknown side 5 yields no name and no image.
    const std::vector<Case> cases = {
        {0, 0, false, "chat_dialog_me_male"},       {0, 1, false, "chat_dialog_me_female"},
        {0, 7, false, "chat_dialog_me_female"},     {0, 1, true, "chat_dialog_me_shapeshifting"},
        {0, 0, true, "chat_dialog_me_shapeshifting"}, {1, 0, false, "chat_dialog_others"},
        {1, 1, true, "chat_dialog_others"},         {5, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + "/" + std::to_string(c.gender) + "/" + std::to_string(c.special));
        const char* name = XHMessageBubbleFactory::bubbleImageNameForType(c.side, c.gender, c.special);
        // A null name becomes an empty string here, because building a std::string from a null
        // pointer is undefined.
        EXPECT_EQ(name ? std::string(name) : "", c.name ? std::string(c.name) : "");
        auto image = XHMessageBubbleFactory::bubbleImageViewForType(c.side, c.gender, c.special);
        EXPECT_EQ(image != nullptr, c.name != nullptr);
        if (image) {
            EXPECT_TRUE(image->isResizable());
            // The caps keep the corners of the picture unstretched, so the bubble can take every
            // size measured in the test above.
            EXPECT_EQ(image->capInsets(), (ui::EdgeInsets{30, 28, 30, 28}));
        }
    }
}

TEST_F(XHMessageCellTest, LayoutOfReceivedAndOwnRows) {
    auto received = cellFor(text("你好", XHBubbleMessageTypeReceiving), false);
    // The received row is the baseline for the own row below: avatar 8 points from the left edge,
    // bubble starting at 56, which is 8 points past the avatar's right edge at 48.
    EXPECT_EQ(received->avatorImageView()->frame(), ui::Rect(8, 15, 40, 40));
    EXPECT_EQ(received->avatarTag()->frame(), ui::Rect(3, 0, 50, 59));
    EXPECT_EQ(received->messageBubbleView()->frame().origin.x, 56);
    EXPECT_EQ(received->messageBubbleView()->frame().origin.y, 8);
    EXPECT_TRUE(received->statusView()->isHidden());
    EXPECT_EQ(received->messageBubbleView()->bubbleFrame().origin.x, 0);

    auto own = cellFor(text("你好", XHBubbleMessageTypeSending), true);
    // Mirrors the received row: 320 - 48 = 272, and 272 + 40 = 312 leaves the same 8 points at the
    // right edge. The timestamp moves the avatar from 15 to 35 and the bubble from 8 to 28, 20
    // points each.
    EXPECT_EQ(own->avatorImageView()->frame(), ui::Rect(320 - 48, 35, 40, 40));
    EXPECT_EQ(own->messageBubbleView()->frame().origin.y, 28);
    EXPECT_FALSE(own->timestampLabel()->isHidden());
    EXPECT_FALSE(own->timestampLabel()->badgeText().empty());
    auto bubble = own->messageBubbleView();
    ui::Rect r = bubble->bubbleFrame();
    EXPECT_EQ(r.origin.x + r.width(), bubble->bounds().width());  // hugs the right edge
    EXPECT_FALSE(own->statusView()->isHidden());
    // bubbleFrame is relative to the bubble view while the status view is placed in the same space
    // as that view, so the bubble view's own origin has to be added before the 43 points are taken
    // off.
    EXPECT_EQ(own->statusView()->frame().origin.x, bubble->frame().origin.x + r.origin.x - 43);

    // An own voice message with a duration: the status sits 58 left of the bubble.
    auto voice = XHMessage::initWithVoicePath("/v.aac", "", "5", "s", std::nullopt);
    // The status is set before the cell is built, since the retry button checked below is expected
    // to show from configuration alone.
    voice->setStatus(XHMessageSendStatusFailed);
    auto voiceCell = cellFor(voice, false);
    ui::Rect vr = voiceCell->messageBubbleView()->bubbleFrame();
    EXPECT_EQ(voiceCell->statusView()->frame().origin.x, voiceCell->messageBubbleView()->frame().origin.x + vr.origin.x - 58);
    EXPECT_EQ(voiceCell->messageBubbleView()->voiceDurationLabel()->text(), "5''");
    EXPECT_FALSE(voiceCell->statusView()->retryButton()->isHidden());
}

TEST_F(XHMessageCellTest, AvatarPlaceholderAndHeadwearOnlyBeforeItsEnd) {
    auto m = text("hi", XHBubbleMessageTypeReceiving, 1);
    auto cell = cellFor(m, false);
    auto shown = cell->avatorImageView()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->scale(), 1);  // the rounded copy of "mine_head-image_female"
    EXPECT_LT(shown->colorAt(0, 0).a, 0.05);

    struct Case {
        const char* tag;
        const char* end;
        bool shown;
    };
    // Headwear needs both a tag with known pictures and an end that still lies ahead. A tag
    // holding a path is refused even though its last part is a valid name. The valid row comes
    // again at the end, so clearing the view for the refused rows must not stop it from showing
    // headwear later.
    const std::vector<Case> cases = {
        {"crown", "2099-01-01 00:00:00", true},  {"crown", "2000-01-01 00:00:00", false},
        {"crown", "", false},                    {"", "2099-01-01 00:00:00", false},
        {"../images/crown", "2099-01-01 00:00:00", false}, {"no_such_headwear", "2099-01-01 00:00:00", false},
        {"crown", "2099-01-01 00:00:00", true},
    };
    // One cell, reused for every row: it never keeps an earlier row's headwear.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.end);
        auto row = text("hi", XHBubbleMessageTypeReceiving);
        row->setAvatarTag(c.tag);
        row->setAvatarTagEndDate(c.end);
        cell = cellFor(row, false, cell);
        auto headwear = cell->avatarTag();
        EXPECT_EQ(headwear->isAnimating(), c.shown);
        EXPECT_EQ(!headwear->animationImages().empty(), c.shown);
        if (c.shown) {
            // Ten pictures are shown per second, so a set of 12 would run for 1.2 s.
            EXPECT_NEAR(headwear->animationDuration(), headwear->animationImages().size() / 10.0, 1e-9);
        } else {
            // Stopping the animation is not enough: a still picture left in the view would remain
            // visible on a reused row.
            EXPECT_EQ(headwear->displayedImage(), nullptr);
        }
    }
}

TEST_F(XHMessageCellTest, StatusViewShowsTheMatchingMark) {
    auto statusView = XHMessageStatusView::initWithFrame(ui::Rect(0, 0, 40, 20));
    XHMessageStatusView& view = *statusView;
    struct Step {
        int64_t status;
        bool spinner, retry;
    };
    // The steps share one view, so each status has to undo the mark of the one before. Status 0
    // returns after the others to show that the spinner starts again, and the unknown 9 must clear
    // it rather than leave it turning.
    for (const Step& s : {Step{0, true, false}, Step{3, false, true}, Step{2, false, false}, Step{1, false, false},
                          Step{0, true, false}, Step{9, false, false}}) {
        SCOPED_TRACE(s.status);
        view.setStatus(s.status);
        EXPECT_EQ(!view.indicatorView()->isHidden(), s.spinner);
        EXPECT_EQ(view.indicatorView()->isAnimating(), s.spinner);
        EXPECT_EQ(!view.retryButton()->isHidden(), s.retry);
    }
    EXPECT_EQ(view.retryButton()->frame(), ui::Rect(15, 0, 20, 20));
}

class Listener : public XHMessageTableViewCellDelegate, public XHMessageBubbleViewDelegate {
public:
    // Only the number of calls matters for most callbacks, so the message and path are ignored;
    // the avatar callback alone also stores the row.
    void multiMediaMessageDidSelectedOnMessage(const XHMessagePtr&, const ui::IndexPath&, XHMessageTableViewCell&) override {
        ++media;
    }
    void didDoubleSelectedOnTextMessage(const XHMessagePtr&, const ui::IndexPath&) override { ++doubleTaps; }
    void didSelectedAvatorOnMessage(const XHMessagePtr&, const ui::IndexPath& p) override {
        ++avatars;
        row = p.row;
    }
    void didRetrySendMessage(const XHMessagePtr&, const ui::IndexPath&) override { ++retries; }
    void bubbleViewSelectSpecialViewFirstButoon(XHMessageBubbleView&, const XHMessagePtr&,
                                                const std::shared_ptr<ui::Button>&) override {
        ++accepts;
    }
    void bubbleViewSelectSpecialViewSecondButoon(XHMessageBubbleView&, const XHMessagePtr&,
                                                 const std::shared_ptr<ui::Button>&) override {
        ++refusals;
    }
    int media = 0, doubleTaps = 0, avatars = 0, retries = 0, accepts = 0, refusals = 0;
    // Starts at -1, which no index path uses, so a call that never came cannot be mistaken for row
    // 0.
    long row = -1;
};

TEST_F(XHMessageCellTest, TouchesReachTheDelegateAndReuseAddsNoRecognisers) {
    auto listener = std::make_shared<Listener>();
    auto m = text("双击我", XHBubbleMessageTypeReceiving);
    auto cell = cellFor(m, false);
    cell->setDelegate(listener);
    cell->setIndexPath(ui::IndexPath::forRow(4, 0));
    // Taken before any reuse, as the reference for the five rounds below. A recogniser added on
    // every configuration would make one touch report several times.
    size_t recognisers = cell->gestureRecognizers().size();
    for (int i = 0; i < 5; ++i) cell = cellFor(m, false, cell);
    EXPECT_EQ(cell->gestureRecognizers().size(), recognisers);
    EXPECT_EQ(cell->messageBubbleView()->bubbleImageView()->gestureRecognizers().size(), 2u);  // double tap + press

    ASSERT_TRUE(ui::TouchSimulator::tap(cell->avatorButton()));
    EXPECT_EQ(listener->avatars, 1);
    EXPECT_EQ(listener->row, 4);
    ASSERT_TRUE(ui::TouchSimulator::doubleTap(cell->messageBubbleView()->bubbleImageView()));
    runFor(1);
    EXPECT_EQ(listener->doubleTaps, 1);

    auto failed = text("失败了", XHBubbleMessageTypeSending);
    failed->setStatus(XHMessageSendStatusFailed);
    // The delegate is not set again after this reuse, so the retry tap also depends on the cell
    // keeping the one given at the start.
    cell = cellFor(failed, false, cell);
    ASSERT_TRUE(ui::TouchSimulator::tap(cell->statusView()->retryButton()));
    EXPECT_EQ(listener->retries, 1);

    auto voice = XHMessage::initWithVoicePath("/v.aac", "", "3", "s", std::nullopt);
    voice->setBubbleMessageType(XHBubbleMessageTypeReceiving);
    cell = cellFor(voice, false, cell);
    ASSERT_TRUE(ui::TouchSimulator::tap(cell->messageBubbleView()->bubbleImageView()));
    runFor(1);
    // Counted over the whole test: the double tap on the text bubble must not have been reported
    // as a media selection as well.
    EXPECT_EQ(listener->media, 1);
}

TEST_F(XHMessageCellTest, LongPressOpensTheMenuAndCopyTakesTheText) {
    auto cell = cellFor(text("复制这段话 http://a.test", XHBubbleMessageTypeReceiving), false);
    // A known value, so that choosing an item other than copy can be seen to leave the pasteboard
    // alone.
    ui::Pasteboard::generalPasteboard()->setString("before");
    ASSERT_TRUE(ui::TouchSimulator::longPress(cell->messageBubbleView()->bubbleImageView(), 0.6));
    auto menu = ui::MenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    std::vector<std::string> titles;
    for (const auto& item : menu->menuItems()) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"复制", "转发", "收藏", "更多"}));
    EXPECT_TRUE(menu->tapItemWithTitle("更多"));
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "before");
    ASSERT_TRUE(ui::TouchSimulator::longPress(cell->messageBubbleView()->bubbleImageView(), 0.6));
    EXPECT_TRUE(menu->tapItemWithTitle("复制"));
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "复制这段话 http://a.test");

    // A photo bubble opens the same menu; copy leaves the pasteboard as it was.
    auto photo = XHMessage::initWithPhoto(ui::Image::filled({60, 60}, 2, ui::Color::red()), "", "", "s", std::nullopt);
    cell = cellFor(photo, false, cell);
    ASSERT_TRUE(ui::TouchSimulator::longPress(cell->messageBubbleView()->bubblePhotoImageView(), 0.6));
    EXPECT_EQ(menu->menuItems().size(), 4u);
    EXPECT_TRUE(menu->tapItemWithTitle("复制"));
    // The text copied from the previous bubble is still there, which shows that copying a photo
    // neither replaces nor empties it.
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "复制这段话 http://a.test");
}

TEST_F(XHMessageCellTest, RevealChoiceButtonsAndTheirPlace) {
    // One listener serves all three cases. The first case has enabled buttons and brings both
    // counters to 1; the two later ones tap disabled buttons and must leave them there, so the
    // order of the cases matters.
    auto listener = std::make_shared<Listener>();
    struct Case {
        int64_t side;
        bool special;
        bool enabled;
    };
    // The buttons work only when the message is both received and special; failing either
    // condition disables them, yet the choice view stays visible.
    for (const Case& c : {Case{1, true, true}, Case{1, false, false}, Case{0, true, false}}) {
        auto m = text("跟你聊的很开心，想要更了解你，可以请你现身吗？", c.side);
        m->setIsSpecial(c.special);
        m->setAttribute(fnd::Dictionary{{"hasChoosed", false}});
        auto cell = cellFor(m, false);
        auto bubble = cell->messageBubbleView();
        // Set after cellFor, because configuring a reused cell drops the bubble's delegate, as the
        // last test shows.
        bubble->setBubbleViewDelegate(listener);
        bubble->layoutIfNeeded();
        auto choice = bubble->specialView();
        ASSERT_TRUE(choice);
        EXPECT_FALSE(choice->isHidden());
        ui::Rect r = bubble->bubbleFrame();
        // With a text bubble of height h the drawn bubble is h + 10, then come a gap of 10 and 110
        // for the choice view, together h + 130. That is the height the size test expects for such
        // a message.
        EXPECT_EQ(choice->frame(), ui::Rect(r.origin.x, r.origin.y + r.height() + 10, r.width(), 110));
        EXPECT_EQ(r.height(), std::ceil(textBubble(m->text()).height + 10));  // the bubble does not grow
        EXPECT_EQ(choice->showButton()->isEnabled(), c.enabled);
        EXPECT_EQ(choice->hidenButton()->isEnabled(), c.enabled);
        window->layoutIfNeeded();
        ui::TouchSimulator::tap(choice->showButton());
        ui::TouchSimulator::tap(choice->hidenButton());
        EXPECT_EQ(listener->accepts, c.enabled ? 1 : 1);
        EXPECT_EQ(listener->refusals, c.enabled ? 1 : 1);

        // The same cell with a plain message hides the choice view.
        cell = cellFor(text("普通消息", c.side), false, cell);
        EXPECT_TRUE(cell->messageBubbleView()->specialView()->isHidden());
    }
}

// Stands for a chat screen: it is every bubble's delegate and owns the cells through its table.
class Screen : public Listener {
public:
    // These strong references close the loop screen, cell, bubble, delegate. The screen can be
    // freed only if the bubble does not own its delegate.
    std::vector<std::shared_ptr<XHMessageTableViewCell>> cells;
};

TEST_F(XHMessageCellTest, AClosedChatScreenIsFreed) {
    std::weak_ptr<Screen> gone;
    {
        auto screen = std::make_shared<Screen>();
        gone = screen;
        auto m = text("现身吗？", XHBubbleMessageTypeReceiving);
        m->setAttribute(fnd::Dictionary{{"hasChoosed", false}});
        auto cell = cellFor(m, false);
        cell->messageBubbleView()->setBubbleViewDelegate(screen);
        screen->cells.push_back(cell);
        EXPECT_EQ(cell->messageBubbleView()->bubbleViewDelegate(), screen);
        // A reused cell lets go of it too.
        auto reused = cellFor(m, false, cell);
        EXPECT_EQ(reused->messageBubbleView()->bubbleViewDelegate(), nullptr);
        // Reuse has just cleared the delegate, so it is set once more; otherwise the scope would
        // end without the link whose ownership is being tested.
        reused->messageBubbleView()->setBubbleViewDelegate(screen);
        // The view tree holds the cell as well, so it has to leave its superview before the scope
        // drops the remaining references.
        cell->removeFromSuperview();  // the screen goes away
    }
    // Gives delayed work that may still hold a reference time to run before the check.
    runFor(1);
    EXPECT_TRUE(gone.expired());
}

}  // namespace
