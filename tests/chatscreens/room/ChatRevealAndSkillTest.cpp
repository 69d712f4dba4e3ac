/*
 * Drives a chat screen as one user while a second client plays the partner, and checks how a
 * shapeshifted chat is revealed, how a skill is cast, how the auto-reply plays and how the
 * first-use guide advances. A test sets conversation attributes or user records, opens the screen,
 * acts on it or through the partner's conversation, and lets the loop run. Results are read from
 * the screen, from the partner's inbox and from attributes fetched anew from the service. Server
 * clock and card catalogue must be ready before a chat opens, since skills depend on both.
 */
#include <gtest/gtest.h>

#include "app/chat/TQChatAttributes.h"
#include "app/chatkit/TQChatSpecialChooseView.h"
#include "app/chatkit/XHMessageBubbleView.h"
#include "app/chatkit/XHMessageTableViewCell.h"
#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "app/service/YVTimeSystem.h"
#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/OnlineParameters.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/media/sounds/SoundBundle.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/widgets/Label.h"
#include "tests/app/skill/SkillCards.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"

namespace {

namespace A = TQChatAttributes;

using skilltest::card;
using skilltest::kPassed;
using skilltest::kRunning;

// The chat with the server clock running and a card catalogue: "me" and "other" hold card 7,
// a headwear card.
class ChatRevealTest : public chatroom::ChatRoomTest {
protected:
    void SetUp() override {
        ChatRoomTest::SetUp();
        // Both parameters are set before the fetch below, which is what carries them to the app.
        // 86400 seconds is the day that a cast headwear is later expected to last.
        ASSERT_FALSE(service->setParameter("CDOfCard1", 600));
        ASSERT_FALSE(service->setParameter("ActiveTimeOfCard1", 86400));
        bool fetched = false;
        backend::OnlineParameters::fetchAllInBackground([&](fnd::Dictionary, fnd::MaybeError) { fetched = true; });
        ASSERT_TRUE(runUntil([&] { return fetched; }));
        auto clock = YVTimeSystem::sharedInstance();
        // Effect and cool-down ends are compared with the server's time, so no test starts until
        // the clock has a date.
        ASSERT_TRUE(runUntil([&] { return clock->curDateStr().has_value(); }, 5));
        auto functions = TQShareFunction::defaultFunc();
        // A card fetch still under way could finish later and replace the array set next, so it is
        // waited out first.
        runUntil([&] { return !functions->isFetchingCardConfig(); });
        TQShareParam::shareInstance()->setCardConfigArray({card(7, 2, "hat")});
        // The same card goes to the app's own array and to the service, so either source gives the
        // same card 7.
        skilltest::intoCatalogue(*service, {card(7, 2, "hat")});
    }

    // A shapeshifted chat about other's activity, started by me.
    fnd::Dictionary shapeshifted() {
        // It is special = 1 without showSpecial that makes the chat count as shapeshifted. The
        // other keys supply the borrowed name, figure and activity; tests change single keys on a
        // copy.
        return fnd::Dictionary{{"type", fnd::Value(int64_t(0))},
                               {"special", fnd::Value(int64_t(1))},
                               {"aId", fnd::Value("act1")},
                               {"aImage", fnd::Value("theme_dynamic_1.jpg")},
                               {"aContent", fnd::Value("夜里的猫")},
                               {"aName", fnd::Value("卡7#0420")},
                               {"avatarStr", fnd::Value("card_figure_7")},
                               {"creatorId", fnd::Value(other.id())},
                               {"specialConvId", fnd::Value(fnd::Array{fnd::Value("act1"), fnd::Value(me->objectId()),
                                                                       fnd::Value(other.id())})},
                               {"aTitle", fnd::Value("夜行者")},
                               {"isNew", fnd::Value(true)}};
    }

    void peerSends(const std::string& text, fnd::Dictionary attrs) {
        auto message = backend::TextMessage::messageWithText(text, attrs);
        bool done = false;
        // This waits for the send callback and ignores its result. The screen may not have the
        // message yet, so callers settle it before looking.
        peerConv->sendMessage(message, 0, [&](bool, fnd::MaybeError) { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
    }
    void peerUpdates(const std::string& key, fnd::Value value) {
        bool fetched = false;
        // The update sends the whole "attr" dictionary, not one key. Without fetching first, the
        // partner's old copy would write back values changed since by the other side.
        peerConv->fetchWithCallback([&](bool, fnd::MaybeError) { fetched = true; });
        EXPECT_TRUE(runUntil([&] { return fetched; }));
        fnd::Dictionary changes;
        changes.set("attr", fnd::Value(A::withValue(peerConv->attributes(), key, std::move(value))));
        bool done = false;
        peerConv->update(changes, [&](bool ok, fnd::MaybeError e) {
            EXPECT_TRUE(ok) << (e ? e->description : "");
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
    }
    fnd::Dictionary serverAttributes() {
        bool fetched = false;
        // Reading through the partner's conversation after a fetch shows what the service stored,
        // whatever the screen under test believes.
        peerConv->fetchWithCallback([&](bool, fnd::MaybeError) { fetched = true; });
        EXPECT_TRUE(runUntil([&] { return fetched; }));
        return peerConv->attributes();
    }
    std::string pillName(const std::shared_ptr<TQChatFromListViewController>& screen) {
        // A missing view gives an empty name, so a comparison fails with a readable message
        // instead of a crash.
        auto title = screen->chatTitleView();
        auto info = title ? title->userInfoView() : nullptr;
        auto label = info ? info->userNameLabel() : nullptr;
        return label ? label->text() : std::string();
    }
    std::shared_ptr<backend::TypedMessage> lastReceivedByPeer() {
        // Null when the partner has received nothing; otherwise the newest message, which is the
        // one just sent if the screen was settled first.
        return inbox->received.empty() ? nullptr : inbox->received.back();
    }
    void giveOther(const std::optional<std::string>& tag, const std::optional<std::string>& voice,
                   const std::optional<std::string>& end) {
        // Each call builds a new record and points the user at it, so effects given by an earlier
        // call or won by a cast are gone. Passing nullopt for both clears them.
        auto p = std::make_shared<TQSkillProperty>();
        p->setClient(other.client);
        p->setAvatarTag(tag);
        // An end date is stored only along with its effect, so a record can't carry a date for an
        // effect it lacks.
        p->setAvatarTagEndDate(tag ? end : std::nullopt);
        p->setAutoMessageSkill(voice);
        p->setAutoMessageEndDate(voice ? end : std::nullopt);
        // The record is saved before the user refers to it. A failing ASSERT leaves this helper
        // only; the calling test goes on.
        ASSERT_TRUE(p->save().ok());
        TQCustomUser(other.user).setSkillProperty(p);
        ASSERT_TRUE(other.user->save().ok());
    }
};

// Covers the side that asks: the screen sends a request, stays shapeshifted, and drops the
// disguise when the partner's change and answer come in.
TEST_F(ChatRevealTest, AskingSideRequestsAndTurnsNormalWhenThePartnerAccepts) {
    auto screen = open(conversation(shapeshifted()));
    ASSERT_TRUE(screen->isSpecial());
    ASSERT_EQ(screen->shareMenuItems().size(), 4u);
    EXPECT_EQ(screen->shareMenuItems()[3]->title, "请现身");
    EXPECT_EQ(pillName(screen), "卡7#0420") << "the author as the activity showed him";
    EXPECT_EQ(screen->title(), "卡7#0420") << "the partner's own name appears nowhere";
    EXPECT_TRUE(screen->isObservingReveal());

    screen->didSelecteShareMenuItem(screen->shareMenuItems()[3], 3);
    auto alert = ui::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "当前为变身，是否请求现身？");
    // The request goes out on this confirmation; choosing the menu item just raises the alert.
    alert->tapButtonWithTitle("确定");
    settle(screen, 1);
    auto request = lastReceivedByPeer();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->text(), A::kRevealRequestText);
    // A missing key also reads as false, so its presence is checked apart from its value. The key
    // marks the message as a question, and false means it is still open.
    EXPECT_TRUE(request->attributes().contains("hasChoosed"));
    EXPECT_FALSE(request->attributes()["hasChoosed"].asBool());

    // The partner accepts on his device: the conversation first, then the answer.
    peerUpdates(A::kShowSpecial, fnd::Value(true));
    peerSends(A::kRevealAcceptText, A::revealAnswerAttributes(true));
    settle(screen, 2);
    EXPECT_FALSE(screen->isSpecial());
    EXPECT_EQ(pillName(screen), "other的昵称");
    EXPECT_EQ(screen->title(), "other的昵称");
    // The request was sent while the chat was shapeshifted, so this loop also proves that messages
    // already on screen are turned back, not just later ones.
    for (const auto& m : screen->messages()) {
        EXPECT_FALSE(m->isSpecial());
        EXPECT_FALSE(m->avator()) << "no card figure once revealed";
    }
}

// Covers the side that is asked. Accepting has to merge one key into the stored attributes first
// and send the answer text after that.
TEST_F(ChatRevealTest, AnsweringSideAcceptsOnlyAfterTheUpdateAndKeepsOtherKeys) {
    auto screen = open(conversation(shapeshifted()));
    peerSends(A::kRevealRequestText, A::revealRequestAttributes());
    settle(screen, 1);
    ASSERT_EQ(screen->messages().size(), 1u);
    auto request = screen->messages()[0];
    EXPECT_TRUE(request->hasAttribute("hasChoosed"));
    // Meanwhile the partner's list wrote another key: the accept must not undo it.
    peerUpdates(A::kIsNew, fnd::Value(false));

    // The handler takes a bubble as its sender, so a loose one is enough here; the tap tests
    // further down go through real table cells.
    XHMessageBubbleView bubble(ui::Rect(0, 0, 200, 40));
    screen->bubbleViewSelectSpecialViewFirstButoon(bubble, request, nullptr);
    settle(screen, 2);
    auto attrs = serverAttributes();
    EXPECT_TRUE(attrs["showSpecial"].asBool());
    EXPECT_FALSE(attrs["isNew"].asBool()) << "the partner's write stands";
    EXPECT_EQ(attrs["aName"].asString(), "卡7#0420");
    auto answer = lastReceivedByPeer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text(), "我已现身");
    EXPECT_TRUE(answer->attributes()["choosedResult"].asBool());
    EXPECT_FALSE(screen->isSpecial());
    EXPECT_EQ(pillName(screen), "other的昵称");
}

TEST_F(ChatRevealTest, AFailedUpdateShowsTheErrorAndSendsNoAcceptance) {
    auto screen = open(conversation(shapeshifted()));
    peerSends(A::kRevealRequestText, A::revealRequestAttributes());
    settle(screen, 1);
    ASSERT_EQ(screen->messages().size(), 1u);
    // Taken after the request has settled, so any later growth comes from the button press.
    const size_t before = inbox->received.size();
    // The fault hits the next conversation update alone. It is armed after the partner's message
    // and right before the press, so that the accept is the call that meets it.
    service->faults().failNext(backend::ImClient::kErrorConnectionLost, "messaging.updateConversation");
    XHMessageBubbleView bubble(ui::Rect(0, 0, 200, 40));
    screen->bubbleViewSelectSpecialViewFirstButoon(bubble, screen->messages()[0], nullptr);
    settle(screen, 2);
    auto alert = ui::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "未能连接聊天服务");
    EXPECT_EQ(inbox->received.size(), before) << "no \"我已现身\" while still shapeshifted";
    EXPECT_TRUE(screen->isSpecial());
    EXPECT_FALSE(serverAttributes()["showSpecial"].asBool());
}

TEST_F(ChatRevealTest, RefusingSendsOnlyTheRefusalOwnRequestsCannotBeAnswered) {
    auto screen = open(conversation(shapeshifted()));
    peerSends(A::kRevealRequestText, A::revealRequestAttributes());
    settle(screen, 1);
    XHMessageBubbleView bubble(ui::Rect(0, 0, 200, 40));
    // The second button refuses. It sends a text with choosedResult false and leaves the
    // conversation's attributes alone, so the chat stays shapeshifted.
    screen->bubbleViewSelectSpecialViewSecondButoon(bubble, screen->messages()[0], nullptr);
    settle(screen, 1);
    auto refusal = lastReceivedByPeer();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text(), "我不现身");
    EXPECT_FALSE(refusal->attributes()["choosedResult"].asBool());
    EXPECT_TRUE(screen->isSpecial());

    // My own request shows the buttons too; pressing them answers nothing.
    screen->sendSpecialMessageForChoose(A::kRevealRequestText);
    settle(screen, 1);
    // The own request has already reached the partner and is part of this count, so equality
    // afterwards means that neither press sent anything.
    const size_t sent = inbox->received.size();
    auto own = screen->messages().back();
    // Makes sure that the last message is the own request; pressing the partner's earlier one
    // would test something else.
    ASSERT_EQ(own->bubbleMessageType(), XHBubbleMessageTypeSending);
    screen->bubbleViewSelectSpecialViewFirstButoon(bubble, own, nullptr);
    screen->bubbleViewSelectSpecialViewSecondButoon(bubble, own, nullptr);
    settle(screen, 1);
    EXPECT_EQ(inbox->received.size(), sent);
    EXPECT_FALSE(serverAttributes()["showSpecial"].asBool());
}

// The chat reads the appearance by the same rule as the list: only 0 (or nothing) is normal,
// only YES reveals.
TEST_F(ChatRevealTest, MalformedAppearanceValuesKeepThePartnerHidden) {
    // An empty optional means the key is absent, which differs from a present value of the wrong
    // type. The text "0", for instance, isn't the number 0, so that chat stays shapeshifted.
    struct Case {
        const char* what;
        std::optional<fnd::Value> special;
        std::optional<fnd::Value> showSpecial;
        bool shapeshifted;
    };
    const Case cases[] = {
        {"no special", std::nullopt, std::nullopt, false},
        {"special 0", fnd::Value(int64_t(0)), std::nullopt, false},
        {"special 1", fnd::Value(int64_t(1)), std::nullopt, true},
        {"special 1, revealed", fnd::Value(int64_t(1)), fnd::Value(true), false},
        {"special 2", fnd::Value(int64_t(2)), std::nullopt, true},
        {"special text 0", fnd::Value("0"), std::nullopt, true},
        {"special NO", fnd::Value(false), std::nullopt, true},
        {"showSpecial as text", fnd::Value(int64_t(1)), fnd::Value("yes"), true},
        {"showSpecial 2", fnd::Value(int64_t(1)), fnd::Value(int64_t(2)), true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto attrs = shapeshifted();
        // The base attributes carry special = 1, which would otherwise remain in the case that
        // needs no such key.
        attrs.erase("special");
        // A new aId per case (odd1, odd2, ...) keeps the cases in separate conversations, so one
        // can't pick up the attributes of another.
        attrs.set("aId", fnd::Value("odd" + std::to_string(++n)));
        if (c.special) attrs.set("special", *c.special);
        if (c.showSpecial) attrs.set("showSpecial", *c.showSpecial);
        // The rule is checked alone and then through the screen, so a failure tells whether the
        // rule or its use went wrong.
        EXPECT_EQ(A::isShownShapeshifted(attrs), c.shapeshifted);
        auto screen = open(conversation(attrs));
        EXPECT_EQ(screen->isSpecial(), c.shapeshifted);
        // Both directions are tested at once: the partner's own name must show when the chat is
        // normal and must not show when it is shapeshifted.
        EXPECT_EQ(screen->title() != "other的昵称", c.shapeshifted) << screen->title();
        root->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

// The choice buttons answer through the real table after every kind of reload: the cells are
// reused, and a reused cell's bubble must still reach the screen.
enum class Refresh { OwnSend, Received, ReloadOnly };

struct RevealRefreshCase {
    const char* name;
    Refresh refresh;
    bool accept;
    // GoogleTest uses this to print a failing parameter by name; without it the output would be
    // the raw bytes of the struct.
    friend void PrintTo(const RevealRefreshCase& c, std::ostream* os) { *os << c.name; }
};

class ChatRevealTapTest : public ChatRevealTest, public ::testing::WithParamInterface<RevealRefreshCase> {
protected:
    // The visible choice view under the message at `row`.
    std::shared_ptr<TQChatSpecialChooseView> choiceViewAt(const std::shared_ptr<TQChatFromListViewController>& screen,
                                                         long row) {
        auto table = screen->messageTableView();
        if (!table) return nullptr;
        // A row that has no cell at the moment gives null, so the request must be in view when
        // this is called.
        auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath(ui::IndexPath{0, row}));
        if (!cell || !cell->messageBubbleView()) return nullptr;
        auto choice = cell->messageBubbleView()->specialView();
        // A hidden choice view counts as none, because a user could not press it either.
        return choice && !choice->isHidden() ? choice : nullptr;
    }
};

TEST_P(ChatRevealTapTest, AnswersAfterReload) {
    const auto& c = GetParam();
    auto screen = open(conversation(shapeshifted()));
    peerSends(A::kRevealRequestText, A::revealRequestAttributes());
    settle(screen, 1);
    // Each way changes the table differently before the tap: an own message, a partner's message,
    // or no new message at all.
    switch (c.refresh) {
    case Refresh::OwnSend:
        screen->didSendText("先聊聊", "me", fnd::Date{});
        break;
    case Refresh::Received:
        peerSends("还在吗", {});
        break;
    case Refresh::ReloadOnly:
        break;
    }
    settle(screen, 1);
    // This reload runs in every case, so ReloadOnly still rebuilds the cells once after the
    // request was shown.
    if (auto table = screen->messageTableView()) table->reloadData();
    runFor(0.3);
    // The request's row is searched by text because the added messages differ per case; -1 stays
    // if it is gone, and the assertion below stops the test.
    long row = -1;
    for (size_t i = 0; i < screen->messages().size(); ++i)
        if (screen->messages()[i]->text() == A::kRevealRequestText) row = static_cast<long>(i);
    ASSERT_GE(row, 0);
    auto choice = choiceViewAt(screen, row);
    ASSERT_TRUE(choice) << "the request shows its choice";
    const size_t before = inbox->received.size();
    // A simulated touch must find the button on screen and travel through the cell to the screen's
    // handler. Calling the handler directly would miss a reused bubble that lost its link.
    ASSERT_TRUE(ui::TouchSimulator::tap(c.accept ? choice->showButton() : choice->hidenButton()));
    settle(screen, 2);
    ASSERT_EQ(inbox->received.size(), before + 1) << "the answer went out";
    // Accepting gives the accept text, showSpecial true and a normal chat; refusing gives the
    // refusal text, showSpecial still false and a shapeshifted chat.
    EXPECT_EQ(lastReceivedByPeer()->text(), A::revealAnswerText(c.accept));
    EXPECT_EQ(serverAttributes()["showSpecial"].asBool(), c.accept);
    EXPECT_EQ(screen->isSpecial(), !c.accept);
}

// A message that comes in while the finger rests on "现身" reloads the table, which scrolls to
// the newest message: the button must stay under the finger, or the lift misses it.
TEST_F(ChatRevealTapTest, TheTableStaysPutUnderAFingerWhileAMessageArrives) {
    auto screen = open(conversation(shapeshifted()));
    peerSends(A::kRevealRequestText, A::revealRequestAttributes());
    // Six more messages make the list long enough to scroll. If everything fitted on the screen, a
    // jump to the newest would not move the table and the test would prove nothing.
    for (int i = 1; i <= 6; ++i) peerSends("第" + std::to_string(i) + "条", {});
    settle(screen, 1);
    auto table = screen->messageTableView();
    ASSERT_TRUE(table);
    // Back up to the request, as a reader does.
    table->setContentOffset({0, -table->contentInset().top}, false);
    runFor(0.3);
    auto choice = choiceViewAt(screen, 0);
    ASSERT_TRUE(choice);
    std::shared_ptr<ui::Window> window;
    ui::Point point;
    // The point is found before the touch and used for the press, so the test stands for a finger
    // that doesn't follow a moving button.
    ASSERT_TRUE(ui::TouchSimulator::locate(choice->showButton(), window, point));
    const double offsetBefore = table->contentOffset().y;

    // The finger stays down from here until touchUp, across the arrival and the reload it causes.
    auto finger = ui::TouchSimulator::touchDown(window, point);
    peerSends("又来一条", {});
    settle(screen, 1);
    EXPECT_EQ(table->contentOffset().y, offsetBefore) << "the table moved under the finger";
    // Counted after the partner's message has settled, so the one extra message expected below is
    // the answer.
    const size_t before = inbox->received.size();
    ui::TouchSimulator::touchUp(window, finger);
    settle(screen, 2);
    ASSERT_EQ(inbox->received.size(), before + 1) << "the answer went out";
    EXPECT_EQ(lastReceivedByPeer()->text(), A::revealAnswerText(true));
    EXPECT_TRUE(serverAttributes()["showSpecial"].asBool());
    // With the finger gone, the next message scrolls to the newest again.
    peerSends("最后一条", {});
    settle(screen, 1);
    // The table was at its very top before, so a scroll to the newest message must give a larger
    // offset.
    EXPECT_GT(table->contentOffset().y, offsetBefore);
}

// The last argument names each test after its case. GoogleTest accepts only letters, digits and
// underscores there and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(, ChatRevealTapTest,
                         ::testing::Values(RevealRefreshCase{"AcceptAfterOwnSend", Refresh::OwnSend, true},
                                           RevealRefreshCase{"AcceptAfterReceived", Refresh::Received, true},
                                           RevealRefreshCase{"RefuseAfterReceived", Refresh::Received, false},
                                           RevealRefreshCase{"AcceptAfterPlainReload", Refresh::ReloadOnly, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatRevealTest, TheRevealObserverFollowsTheScreenBeingShown) {
    auto screen = open(conversation(shapeshifted()));
    EXPECT_TRUE(screen->isObservingReveal());
    // A controller presented over the chat hides it without closing it, which must end the
    // observing; dismissing it must start the observing again.
    screen->presentViewController(std::make_shared<ui::ViewController>(), false);
    runFor(0.5);
    EXPECT_FALSE(screen->isObservingReveal());
    nav->dismissViewControllerAnimated(false);
    runFor(0.5);
    EXPECT_TRUE(screen->isObservingReveal()) << "back after the modal";
    // The reveal announced while shown reaches it.
    fnd::NotificationCenter::defaultCenter()->post(TQChatFromListViewController::kShowSpecialNotification);
    // This closes the chat itself. The test's own pointer keeps the screen alive, so it can still
    // be asked whether it observes.
    root->dismissViewControllerAnimated(false);
    runFor(0.5);
    EXPECT_FALSE(screen->isObservingReveal());
}

TEST_F(ChatRevealTest, SkillCastFromTheShareMenuWithItsRefusals) {
    struct Case {
        const char* what;
        int64_t uses;
        std::optional<std::string> cooldownEnd;
        bool otherWearsHeadwear;
        const char* toast;
        bool confirms;
    };
    // The order of checks shows in the rows: no uses wins over a running cool-down, and both
    // refuse before the alert. The partner's headwear is looked at after confirming, so that row
    // has an alert and still a refusal.
    const Case cases[] = {
        {"no uses left, whatever the cool-down", 0, kRunning, false, "技能可用次数为0", false},
        {"cool-down running", 2, kRunning, false, "技能CD中...", false},
        {"the partner already wears headwear", 2, kPassed, true, "技能不能施放，对方已经有头饰啦", true},
        {"cast", 2, std::nullopt, false, "技能施放成功", true},
    };
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The wrapper writes into the user it was given, which is why saving me stores these
        // fields.
        TQCustomUser fields(me);
        fields.setSkillNum(c.uses);
        fields.setSkillCDDate(c.cooldownEnd);
        ASSERT_TRUE(me->save().ok());
        // Each case gives the partner a new record. With nullopt the crown of the case before is
        // gone and the cast can land.
        giveOther(c.otherWearsHeadwear ? std::optional<std::string>("crown") : std::nullopt, std::nullopt, kRunning);
        auto screen = open(conv);
        const size_t before = inbox->received.size();
        screen->didSelecteShareMenuItem(screen->shareMenuItems()[2], 2);
        if (c.confirms) {
            auto alert = ui::AlertView::topAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), "说明7");
            alert->tapButtonWithTitle("确定");
            runFor(1);
        } else {
            EXPECT_FALSE(ui::AlertView::topAlert());
        }
        EXPECT_EQ(toastText(screen), c.toast);
        settle(screen, 1);
        // Success is read from the expected toast, so a refused case also checks that no notice
        // reached the partner.
        const bool cast = std::string(c.toast) == "技能施放成功";
        EXPECT_EQ(inbox->received.size(), before + (cast ? 1 : 0));
        if (cast) {
            auto notice = lastReceivedByPeer();
            EXPECT_EQ(notice->text(), "我已对你释放技能［技能7］：说明7");
            EXPECT_TRUE(notice->attributes()["isSkillMessage"].asBool());
            // One cast costs one use, 2 - 1 = 1, read from the current user because the cast
            // changes that account.
            EXPECT_EQ(TQCustomUser(backend::BackendUser::currentUser()).skillNum(), 1);
        }
        root->dismissViewControllerAnimated(false);
        runFor(2.5);
    }
}

// The operator's welcome account never runs the app, yet a skill cast on it lands like on
// any partner: the account carries its effects record from the start.
TEST_F(ChatRevealTest, SkillCastOnTheWelcomeAccountLands) {
    const std::string welcome = fnd::Settings::shared()->get("welcome_account_id");
    ASSERT_FALSE(welcome.empty());
    TQCustomUser fields(me);
    // Two uses are given so that the second attempt at the end still has one left and isn't
    // refused for lack of uses.
    fields.setSkillNum(2);
    fields.setSkillCDDate(std::nullopt);
    ASSERT_TRUE(me->save().ok());
    auto conv = findOrCreate(welcome, std::nullopt).conv;
    ASSERT_TRUE(conv);
    auto screen = open(conv);
    screen->didSelecteShareMenuItem(screen->shareMenuItems()[2], 2);
    auto alert = ui::AlertView::topAlert();
    ASSERT_TRUE(alert);
    alert->tapButtonWithTitle("确定");
    runFor(1);
    EXPECT_EQ(toastText(screen), "技能施放成功");
    settle(screen, 1);
    EXPECT_EQ(TQCustomUser(backend::BackendUser::currentUser()).skillNum(), 1);

    auto query = backend::BackendQuery::userQuery();
    query.whereKeyEqualTo("objectId", fnd::Value(welcome));
    // Asks the query to load the linked effects record together with the user; the checks below
    // read its fields.
    query.includeKey("skillProperty");
    auto account = std::dynamic_pointer_cast<backend::BackendUser>(query.getFirstObject().value);
    ASSERT_TRUE(account);
    auto effects = TQCustomUser(account).skillProperty();
    ASSERT_TRUE(effects);
    EXPECT_EQ(effects->avatarTag(), "hat");
    // The end is the cast time plus the 86400 seconds set in SetUp.
    EXPECT_EQ(effects->avatarTagEndDate(), "2015-12-14 16:00:00") << "a day on the server clock";

    // A second headwear while the first runs is the refusal, not a failure.
    root->dismissViewControllerAnimated(false);
    runFor(2.5);
    fields = TQCustomUser(backend::BackendUser::currentUser());
    // The first cast started a cool-down, which would refuse before the partner is looked at.
    // Clearing it lets the second attempt get as far as the headwear check.
    fields.setSkillCDDate(std::nullopt);
    ASSERT_TRUE(backend::BackendUser::currentUser()->save().ok());
    screen = open(conv);
    screen->didSelecteShareMenuItem(screen->shareMenuItems()[2], 2);
    alert = ui::AlertView::topAlert();
    ASSERT_TRUE(alert);
    alert->tapButtonWithTitle("确定");
    runFor(1);
    EXPECT_EQ(toastText(screen), "技能不能施放，对方已经有头饰啦");
}

TEST_F(ChatRevealTest, TheAutoReplyPlaysOncePerConversation) {
    std::string clip;
    for (const auto& name : media::SoundBundle::list())
        if (clip.empty() && name.size() > 4 && name.substr(name.size() - 4) == ".mp3") clip = name.substr(0, name.size() - 4);
    ASSERT_FALSE(clip.empty()) << "a bundled auto-reply clip";
    giveOther(std::nullopt, clip, kRunning);
    auto first = conversation({{"type", fnd::Value(int64_t(0))}, {"isNew", fnd::Value(true)}});
    auto screen = open(first);
    // The lookup runs after opening. Sending while it is still under way would test the timing and
    // not the rule.
    runUntil([&] { return screen->autoReplyState() != CDChatRoomVC::AutoReply::Looking; });
    EXPECT_EQ(screen->autoReplyState(), CDChatRoomVC::AutoReply::Playable) << "looked up once, on opening";
    screen->didSendText("一", "me", fnd::Date{});
    screen->didSendText("二", "me", fnd::Date{});
    settle(screen, 1);
    // Two texts went out and one play is counted, so the first send used up the reply while the
    // second still reached the partner.
    EXPECT_EQ(screen->autoReplyPlays(), 1);
    EXPECT_TRUE(screen->autoReplyAnimation());
    EXPECT_EQ(inbox->received.size(), 2u) << "both texts went out";
    root->dismissViewControllerAnimated(false);
    runFor(4);

    // The conversation is opened again with isNew still true and the effect still running, so what
    // stops a second play is the memory of the first.
    auto again = open(first);
    again->didSendText("三", "me", fnd::Date{});
    settle(again, 1);
    EXPECT_EQ(again->autoReplyPlays(), 0) << "once per conversation on this device";
    root->dismissViewControllerAnimated(false);
    runFor(1);

    // Another new conversation plays it again; one not marked new, or whose effect ran out, not.
    struct Case {
        const char* what;
        bool isNew;
        const char* end;
        int plays;
    };
    // Each row changes one thing. The first proves that the memory belongs to one conversation and
    // not to the device as a whole; the others each drop one condition.
    const Case cases[] = {
        {"another new conversation", true, kRunning, 1},
        {"not new", false, kRunning, 0},
        {"effect ran out", true, kPassed, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        giveOther(std::nullopt, clip, c.end);
        // A different aId per case makes a conversation that hasn't played yet, so a count of 0
        // comes from the case's own condition.
        auto conv = conversation({{"type", fnd::Value(int64_t(0))},
                                  {"aId", fnd::Value("a" + std::to_string(++n))},
                                  {"isNew", fnd::Value(c.isNew)}});
        auto s = open(conv);
        s->didSendText("你好", "me", fnd::Date{});
        settle(s, 1);
        EXPECT_EQ(s->autoReplyPlays(), c.plays);
        root->dismissViewControllerAnimated(false);
        runFor(4);
    }
}

}  // namespace

namespace {

// The first-use guide: the share panel's button, then the skill item; stored as seen only
// after the second step, so a user who leaves after the first sees it again.
TEST_F(ChatRevealTest, TheGuideShowsUntilItsSecondStepWasTapped) {
    // With the key removed the guide counts as unseen, whatever was stored before this test.
    fnd::UserDefaults::standard()->remove(TQChatFromListViewController::kGuideDefaultsKey);
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    auto screen = open(conv);
    ASSERT_TRUE(screen->guide());
    EXPECT_TRUE(screen->isFirstStep());
    // The hole covers the lower right corner of a 320 by 568 screen: it starts at (276, 523) and
    // its centre is (298, 545.5), which is why the taps go to (298, 545).
    EXPECT_EQ(screen->guide()->holeButton()->frame(), ui::Rect(320 - 44, 568 - 45, 44, 45));
    ui::TouchSimulator::tap(window, {298, 545});
    runFor(1);
    EXPECT_FALSE(screen->isFirstStep());
    EXPECT_EQ(screen->textViewInputViewType(), XHInputViewTypeShareMenu) << "the share panel opened";
    EXPECT_FALSE(fnd::UserDefaults::standard()->boolValue(TQChatFromListViewController::kGuideDefaultsKey));

    // Left after the first step: the guide comes back next time.
    root->dismissViewControllerAnimated(false);
    runFor(1);
    screen = open(conv);
    ASSERT_TRUE(screen->guide());
    ui::TouchSimulator::tap(window, {298, 545});
    runFor(1);
    ASSERT_TRUE(screen->guide());
    // The hole has moved to the skill item by now. Its frame is read after the first step, and the
    // tap goes to its centre.
    auto hole = screen->guide()->holeButton()->frame();
    ui::TouchSimulator::tap(window, {hole.x() + hole.width() / 2, hole.y() + hole.height() / 2});
    runFor(1);
    EXPECT_TRUE(fnd::UserDefaults::standard()->boolValue(TQChatFromListViewController::kGuideDefaultsKey));
    // The user has no uses in this test, so the refusal toast proves that the tap was passed on to
    // the skill item and not just swallowed by the guide.
    EXPECT_EQ(toastText(screen), "技能可用次数为0") << "the skill item was pressed for the user";
    root->dismissViewControllerAnimated(false);
    runFor(3);
    // Opened a third time, after the second step stored the key, the chat must come up without a
    // guide.
    screen = open(conv);
    EXPECT_FALSE(screen->guide());
}

}  // namespace
