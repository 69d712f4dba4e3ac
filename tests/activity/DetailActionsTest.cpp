/*
 * Runs the activity page against an embedded backend: replying, commenting, liking, chatting,
 * deleting, reporting and leaving, and how the header is drawn. A test stores its records through
 * one of three clients, opens the page, drives it by simulated touches and keys, and lets time
 * pass with runFor so that answers, toasts and animations can come and go. It then compares what
 * the page shows with what is stored and with the pushes in the inboxes. Faults are set right
 * before the action they are meant for, since failNext hits the next call of that name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/activity/TQActivityCommentTableViewCell.h"
#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "app/model/TQCodes.h"
#include "app/service/TQNetworkAction.h"
#include "app/service/TQPushActivityNotification.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/viewmodel/TQProfileViewModel.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/kinds/banner/BannerNotification.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/alert/ActionSheet.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/app/AppTest.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace {

using ui::KeyboardTester;
using ui::TouchSimulator;

// Three devices: the author's, a commenter's and this one ("me", the default client). Each
// installation is owned by its user and collects the pushes it receives. The page is
// presented over a root screen in a key window, so taps and the keyboard reach it.
class DetailActionsTest : public apptest::AppTest {
protected:
    // The users are signed up before own() runs, as it writes them into the installations. The
    // window is key and has its root before a test opens a page, because open() presents over that
    // root.
    void SetUp() override {
        AppTest::SetUp();
        authorClient = backend::makeEmbeddedClient("author.json");
        commenterClient = backend::makeEmbeddedClient("commenter.json");
        author = signUp("author", authorClient);
        commenter = signUp("commenter", commenterClient);
        me = signUp("me");
        own(authorClient, author, authorInbox);
        own(commenterClient, commenter, commenterInbox);
        own(backend::Client::defaultClient(), me, myInbox);
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        runFor(0.5);
    }

    // The handler keeps a reference to `inbox`, so the vector has to live as long as the client
    // may deliver; the fixture's members serve for that. A failed ASSERT leaves this helper but
    // not the test.
    void own(const std::shared_ptr<backend::Client>& client, const std::shared_ptr<backend::BackendUser>& user,
             std::vector<fnd::Dictionary>& inbox) {
        auto installation = client->currentInstallation();
        installation->set("owner", fnd::Value(std::static_pointer_cast<backend::BackendObject>(user)));
        ASSERT_TRUE(installation->save().ok());
        client->setRemoteNotificationHandler([&inbox](const fnd::Dictionary& payload) { inbox.push_back(payload); });
    }

    std::shared_ptr<TQActivity> post(const std::shared_ptr<backend::Client>& client,
                                     const std::shared_ptr<backend::BackendUser>& creator, const std::string& text) {
        auto activity = TQActivity::object();
        activity->setClient(client);
        activity->setCreator(creator);
        activity->setCreatorNickname(creator->username() + "的昵称");
        activity->setActivityContent(text);
        activity->setImageType(3);
        activity->setIsDel(0);
        // EXPECT, since ASSERT needs a function that returns void. After a failed save the
        // activity is still returned, without having been stored.
        EXPECT_TRUE(activity->save().ok());
        return activity;
    }

    // The activity as `client` loads it, with its related records.
    std::shared_ptr<TQActivity> load(const std::shared_ptr<backend::Client>& client, const std::string& id) {
        std::shared_ptr<TQActivity> out;
        bool done = false;
        // The callback writes into locals by reference, so the function waits for it before it
        // returns. The result may be null when the load failed.
        TQNetworkAction(client).refreshActivityById(id, [&](std::shared_ptr<TQActivity> a, fnd::MaybeError) {
            out = std::move(a);
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return out;
    }

    void commentAs(const std::shared_ptr<backend::Client>& client, const std::string& activityId,
                   const std::string& text) {
        // Loaded through the commenter's own client, so that the comment is made on his copy and
        // the object the test holds stays as it was.
        auto activity = load(client, activityId);
        ASSERT_TRUE(activity);
        bool done = false;
        TQNetworkAction(client).commentToUser(nullptr, std::nullopt, activity, text,
                                              [&](std::shared_ptr<TQComment> c, fnd::MaybeError) {
                                                  EXPECT_TRUE(c);
                                                  done = true;
                                              });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }

    std::shared_ptr<TQActivityDetailsViewController> open(std::shared_ptr<TQActivity> activity,
                                                          std::optional<std::string> id = std::nullopt,
                                                          backend::ObjectList rows = {}) {
        // The page takes either the activity itself or an id to load it by; everything is set
        // before it is presented. The second that follows gives the first load time to arrive.
        auto page = std::make_shared<TQActivityDetailsViewController>();
        if (activity) page->setThisActivity(std::move(activity));
        page->setActivityId(std::move(id));
        page->setNotificationArray(std::move(rows));
        root->presentViewController(page, false);
        runFor(1);
        return page;
    }

    std::string toast(const std::shared_ptr<TQActivityDetailsViewController>& page) {
        // An empty text stands for no toast on show, so a comparison with "" tests that none is
        // there.
        auto hud = kinds::ProgressHud::top(page->view());
        return hud && hud->isShowing() ? hud->labelText() : std::string();
    }

    // The banners on the page, by subtitle.
    std::vector<std::shared_ptr<kinds::BannerNotification>> banners(const std::shared_ptr<ui::View>& view) {
        std::vector<std::shared_ptr<kinds::BannerNotification>> out;
        // Looks through the direct subviews alone, in their order; a banner deeper in the view
        // tree would not be found.
        for (const auto& v : view->subviews())
            if (auto b = std::dynamic_pointer_cast<kinds::BannerNotification>(v)) out.push_back(b);
        return out;
    }

    std::shared_ptr<TQActivityCommentTableViewCell> otherCell(const std::shared_ptr<TQActivityDetailsViewController>& page,
                                                              long row) {
        // Laid out first, so that the cells are there to be asked for. The cast gives null for a
        // row of another class, such as the user's own comment.
        page->view()->layoutIfNeeded();
        return std::dynamic_pointer_cast<TQActivityCommentTableViewCell>(
            page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
    }

    // Types into the comment bar and presses send.
    void send(const std::string& text) {
        ASSERT_TRUE(KeyboardTester::type(text));
        ASSERT_TRUE(KeyboardTester::pressSend());
    }

    backend::ObjectList myPushLog() {
        // The query names no client and so runs for the default one, "me". A failed query is
        // recorded and gives an empty list.
        backend::BackendQuery query("_Notification");
        auto rows = query.findObjects();
        EXPECT_TRUE(rows.ok());
        return rows.ok() ? rows.value : backend::ObjectList{};
    }

    std::shared_ptr<backend::Client> authorClient, commenterClient;
    std::shared_ptr<backend::BackendUser> author, commenter, me;
    // Payloads are added and never cleared within a test, so the sizes the tests compare are
    // running totals.
    std::vector<fnd::Dictionary> authorInbox, commenterInbox, myInbox;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 568));
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
};

// The reply button sets the page's addressee, sending leaves it in place, and the comment button
// takes it away. The test follows that in the placeholder, the inboxes and the stored comments.
TEST_F(DetailActionsTest, ReplyAddressesTheCommenterUntilCommentIsPressed) {
    auto activity = post(authorClient, author, "今天天气不错");
    commentAs(commenterClient, activity->objectId(), "沙发");
    auto page = open(activity);
    ASSERT_EQ(page->commentViewModels().size(), 1u);
    auto cell = otherCell(page, 0);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(TouchSimulator::tap(cell->commentReplay()));
    ASSERT_TRUE(page->key());
    EXPECT_EQ(page->key()->placeholdString(), "回复commenter的昵称...");
    EXPECT_EQ(page->key()->placeholderLabel()->text(), "回复commenter的昵称...");
    ASSERT_TRUE(page->commentToUser());
    EXPECT_EQ(page->commentToUser()->objectId(), commenter->objectId());

    // The inbox sizes are totals. The comment made by commentAs leaves the author's at 0; two
    // replies bring the commenter's to 1 and 2, and the plain comment then brings the author's to
    // 1 and leaves the commenter's at 2.
    struct Step {
        const char* text;
        bool pressCommentFirst;
        size_t toAuthor, toCommenter;  // inboxes after the step
    } steps[] = {
        {"收到", false, 0, 1},
        {"再说一句", false, 0, 2},  // the same bar still replies to the same user
        {"普通评论", true, 1, 2},    // the comment button makes it a plain comment
    };
    for (const auto& s : steps) {
        if (s.pressCommentFirst) {
            ASSERT_TRUE(TouchSimulator::tap(page->commentButton()));
            EXPECT_EQ(page->key()->placeholdString(), "");
        } else if (!page->key()->textView()->isFirstResponder()) {
            // Tapped again only when the keyboard has gone down: on the first step the bar is
            // still open from the tap before the loop.
            ASSERT_TRUE(TouchSimulator::tap(cell->commentReplay()));
        }
        runFor(0.5);
        send(s.text);
        runFor(2);
        EXPECT_EQ(authorInbox.size(), s.toAuthor) << s.text;
        EXPECT_EQ(commenterInbox.size(), s.toCommenter) << s.text;
        ASSERT_FALSE(page->commentViewModels().empty());
        EXPECT_TRUE(page->commentViewModels().back().isSelf()) << s.text;
        // A reply's row names its addressee.
        EXPECT_EQ(page->commentViewModels().back().commentContent(),
                  (s.pressCommentFirst ? "" : "回复commenter的昵称：") + std::string(s.text));
        EXPECT_EQ(page->key()->textView()->text(), "") << s.text;
    }
    EXPECT_EQ(page->commentViewModels().size(), 4u);
    EXPECT_EQ(page->commentNumLabel()->text(), "4");
    // The replies are stored addressed to the commenter, the plain comment to nobody.
    auto stored = load(backend::Client::defaultClient(), activity->objectId());
    ASSERT_EQ(stored->comments().size(), 4u);
    // Comment 0 is the commenter's own and is left out. 1 and 2 are the replies, so they name him;
    // 3 is the plain one, whose missing addressee is compared as an empty id.
    for (size_t i = 1; i < 4; ++i) {
        auto c = stored->comments()[i].as<TQComment>();
        ASSERT_TRUE(c);
        auto to = c->toUser();
        EXPECT_EQ(to ? to->objectId() : std::string(), i < 3 ? commenter->objectId() : std::string()) << i;
    }
}

// A touch on the page itself (the header, not a button) puts the comment keyboard away and the
// bar goes with it; a touch in the bar keeps it.
TEST_F(DetailActionsTest, ATouchOnThePagePutsTheCommentKeyboardAway) {
    auto activity = post(authorClient, author, "今天天气不错");
    auto page = open(activity);
    ASSERT_TRUE(TouchSimulator::tap(page->commentButton()));
    runFor(1);
    auto bar = page->key();
    ASSERT_TRUE(bar && bar->superview());
    ASSERT_TRUE(bar->textView()->isFirstResponder());
    ASSERT_TRUE(KeyboardTester::type("写了一半"));
    // The first touch goes to the bar itself: without it, a page that puts the keyboard away on
    // any touch would pass as well.
    ASSERT_TRUE(TouchSimulator::tap(bar->textView()));
    runFor(1);
    EXPECT_TRUE(bar->textView()->isFirstResponder()) << "a touch in the bar keeps it";

    // The header's empty part: below the author's line, beside the badge.
    const ui::Point onHeader(220, 80);
    // The point is fixed in the window's coordinates. Should a control come to lie there, the tap
    // would press it and prove nothing about the page, so the hit is looked at first.
    auto hit = window->hitTest(onHeader, nullptr);
    ASSERT_TRUE(hit);
    ASSERT_FALSE(std::dynamic_pointer_cast<ui::Control>(hit)) << "a plain part of the page";
    ASSERT_TRUE(TouchSimulator::tap(window, onHeader));
    runFor(1);
    EXPECT_FALSE(bar->textView()->isFirstResponder());
    EXPECT_FALSE(bar->superview()) << "the bar leaves with the keyboard";
    EXPECT_TRUE(page->commentViewModels().empty()) << "nothing sent";
    EXPECT_TRUE(authorInbox.empty());
}

// Control characters are not sent (they would be drawn as boxes), nor blank ends; a text of
// invisible characters alone is refused like one of spaces.
TEST_F(DetailActionsTest, CommentsLoseControlCharactersBlankOnesRefused) {
    auto activity = post(authorClient, author, "今天天气不错");
    auto page = open(activity);
    // Three kinds of blank: tabs, a zero-width space with an ideographic space, and bare control
    // characters.
    for (const char* blank : {"\t\t", "\u200B\u3000", "\x01\x02"}) {
        ASSERT_TRUE(TouchSimulator::tap(page->commentButton()));
        runFor(0.5);
        // Emptied by hand, so that text left from an earlier round does not mix with what is typed
        // next.
        page->key()->textView()->setText("");
        send(blank);
        EXPECT_EQ(toast(page), "请输入有效字符");
        // Long enough for the toast to leave, so that the next round does not read the old one,
        // and for a comment sent by mistake to appear.
        runFor(3);
        EXPECT_TRUE(page->commentViewModels().empty());
    }
    ASSERT_TRUE(TouchSimulator::tap(page->commentButton()));
    runFor(0.5);
    page->key()->textView()->setText("");
    // The space and the zero-width space in front go, as does the space behind; the characters 07
    // and 1B go from the middle. The "[0m" after 1B consists of ordinary characters and stays,
    // which leaves "好看[0m".
    send(" \u200B好\x07看\x1B[0m ");
    runFor(3);
    ASSERT_EQ(page->commentViewModels().size(), 1u);
    EXPECT_EQ(page->commentViewModels()[0].commentContent(), "好看[0m");
    // Loaded anew, because the row on the page could have been tidied for display while the raw
    // text was stored.
    auto stored = load(backend::Client::defaultClient(), activity->objectId());
    ASSERT_EQ(stored->comments().size(), 1u);
    EXPECT_EQ(stored->comments()[0].as<TQComment>()->commentContent(), "好看[0m");
}

TEST_F(DetailActionsTest, AllSpaceCommentIsRefusedAndNothingIsSent) {
    auto activity = post(authorClient, author, "今天天气不错");
    auto page = open(activity);
    // One space and several, so that the refusal does not depend on the length.
    for (const char* text : {" ", "    "}) {
        ASSERT_TRUE(TouchSimulator::tap(page->commentButton()));
        runFor(0.5);
        page->key()->textView()->setText("");
        send(text);
        EXPECT_EQ(toast(page), "请输入有效字符") << '"' << text << '"';
        runFor(3);
        EXPECT_TRUE(page->commentViewModels().empty());
        // The picture for a page without comments has to stay, as the list is still empty.
        EXPECT_FALSE(page->noticeImageView()->isHidden());
        EXPECT_TRUE(authorInbox.empty());
    }
    // Read back from the service: the page alone could hide a comment that was stored all the
    // same.
    EXPECT_TRUE(load(backend::Client::defaultClient(), activity->objectId())->comments().empty());
}

// The answer may come before or after the keyboard has gone down: the text survives both.
TEST_F(DetailActionsTest, AFailedCommentKeepsItsTextAndSendsNoPush) {
    auto activity = post(authorClient, author, "今天天气不错");
    auto page = open(activity);
    // With no latency the failure arrives while the keyboard is still going down, with one second
    // after it is gone.
    for (double latency : {0.0, 1.0}) {
        service->faults().setLatency(latency);
        service->faults().failNext(backend::errc::kInternal, "records.save");
        ASSERT_TRUE(TouchSimulator::tap(page->commentButton()));
        runFor(0.5);
        // In the second round the text of the first is still in the bar; typing it again would
        // double it and break the comparisons below.
        if (page->key()->textView()->text().empty()) {
            ASSERT_TRUE(KeyboardTester::type("没发出去"));
        }
        ASSERT_TRUE(KeyboardTester::pressSend());
        bool sawFailure = false;
        // A toast is on show for a short while only, so it is looked for every tenth of a second,
        // for up to 4 seconds, instead of once at a guessed moment.
        for (int i = 0; i < 40 && !sawFailure; ++i) {
            runFor(0.1);
            sawFailure = toast(page) == "评论失败";
        }
        EXPECT_TRUE(sawFailure) << latency;
        runFor(3);
        EXPECT_EQ(page->key()->textView()->text(), "没发出去") << latency;
        EXPECT_TRUE(page->commentViewModels().empty()) << latency;
        EXPECT_EQ(page->commentNumLabel()->text(), "评论");
        EXPECT_TRUE(authorInbox.empty()) << latency;
        // Opening the bar again shows the text, ready to resend.
        ASSERT_TRUE(TouchSimulator::tap(page->commentButton()));
        runFor(0.5);
        EXPECT_EQ(page->key()->textView()->text(), "没发出去") << latency;
    }
    // The resend goes through after the keyboard is down: the bar is emptied all the same.
    ASSERT_TRUE(KeyboardTester::pressSend());
    runFor(4);
    EXPECT_EQ(toast(page), "");
    service->faults().setLatency(0);
    ASSERT_EQ(page->commentViewModels().size(), 1u);
    EXPECT_EQ(page->commentViewModels().back().commentContent(), "没发出去");
    // One push for three sends: the two that failed gave none.
    EXPECT_EQ(authorInbox.size(), 1u);
    EXPECT_EQ(page->key()->textView()->text(), "");
}

TEST_F(DetailActionsTest, LikeAndUnlikeSendOnePushBetweenThem) {
    auto activity = post(authorClient, author, "今天天气不错");
    auto page = open(activity);
    // Each step starts from the state the one before left, so the order counts. The pushes are
    // totals: the like brings 1, unliking and the failed like add nothing, and the second like
    // brings 2.
    struct Step {
        const char* what;
        bool fail;
        const char* label;
        const char* image;
        size_t pushes;
    } steps[] = {
        {"like", false, "1", TQActivityDetailsViewController::kLikeSelectedImage, 1},
        {"unlike", false, "点赞", TQActivityDetailsViewController::kLikeDefaultImage, 1},
        {"failed like", true, "点赞", TQActivityDetailsViewController::kLikeDefaultImage, 1},
        {"like again", false, "1", TQActivityDetailsViewController::kLikeSelectedImage, 2},
    };
    for (const auto& s : steps) {
        // The failure is set for this tap alone; the page has to go back to the unliked label and
        // picture by itself.
        if (s.fail) service->faults().failNext(backend::errc::kInternal, "records.save");
        ASSERT_TRUE(TouchSimulator::tap(page->likeButton())) << s.what;
        runFor(2);
        EXPECT_EQ(page->likeNumLabel()->text(), s.label) << s.what;
        EXPECT_EQ(page->likeImage()->image(), ui::Image::named(s.image)) << s.what;
        EXPECT_EQ(authorInbox.size(), s.pushes) << s.what;
        // No toast or spinner is left on the page, after the failed like either.
        EXPECT_FALSE(kinds::ProgressHud::top(page->view()) && kinds::ProgressHud::top(page->view())->isShowing())
            << s.what;
    }
}

// The blacklist holds names as the profile showed them: a shapeshift name for a profile opened
// from a shapeshifted activity. The chat buttons compare the name the page shows, so a listed
// shapeshift name refuses, and a listed real nickname does not give a shapeshifted author away.
TEST_F(DetailActionsTest, ChatIsRefusedByTheNameThePageShows) {
    struct Case {
        const char* what;
        bool shapeshifted;
        bool withCommenter;  // the chat with the commenter, else with the author
        bool listShapeshiftName;
        bool refused;
    };
    const Case cases[] = {
        {"author shapeshifted, his shapeshift name listed", true, false, true, true},
        {"author shapeshifted, his real nickname listed", true, false, false, false},
        {"author as himself, his nickname listed", false, false, false, true},
        {"commenter shapeshifted, his shapeshift name listed", true, true, true, true},
        {"commenter shapeshifted, his real nickname listed", true, true, false, false},
        {"commenter as himself, his nickname listed", false, true, false, true},
    };
    // Shapeshift names carry the card's name: the catalogue is in before anything is listed.
    auto functions = TQShareFunction::defaultFunc();
    // The card catalogue is fetched in the background. Without it the listed name could differ
    // from the one the page shows later, and a case would fail or pass for the wrong reason.
    ASSERT_TRUE(runUntil([&] { return !functions->isFetchingCardConfig(); }));
    ASSERT_TRUE(functions->fetchCardObjectByNo(TQCustomUser(author).cardNo()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is kept in the user defaults and outlives a case; a name left from the one
        // before could refuse a chat that should be open.
        fnd::UserDefaults::standard()->remove("keyReportBlacklist");
        auto activity = post(authorClient, author, c.what);
        if (c.shapeshifted) {
            // The card's number fields are copied from the author's own user record, and the
            // activity is saved a second time so that the page loads it as shapeshifted.
            activity->setIsSpecial(1);
            activity->setCreatorCardNo(TQCustomUser(author).cardNo());
            activity->setCreatorCardNumber(TQCustomUser(author).cardNumber());
            ASSERT_TRUE(activity->save().ok());
        }
        commentAs(commenterClient, activity->objectId(), "路过");
        const auto& partner = c.withCommenter ? commenter : author;
        // The shapeshift name is made by the profile's own view model, the real one is read from
        // the user, so both are the very texts the app works with.
        const std::string listed = c.listShapeshiftName ? TQProfileViewModel::initWithUser(partner, true).profileNameStr()
                                                        : TQCustomUser(partner).nickname().value_or("");
        // An empty name would match nobody and turn a refusal case into a misleading failure, so
        // the test stops here.
        ASSERT_FALSE(listed.empty());
        TQShareFunction::reportActionWithValue(listed, 3);

        // Loaded through this device's client, after the comment was made, so that the page has
        // the commenter to chat with.
        auto page = open(load(backend::Client::defaultClient(), activity->objectId()));
        if (c.withCommenter) {
            // The chat with the commenter is entered by calling the page's handler with a button
            // made here; the chat with the author goes through a real tap.
            auto button = std::make_shared<ui::Button>();
            button->setTag(100);
            page->goChatView(button);
        } else {
            ASSERT_TRUE(TouchSimulator::tap(page->chatButton()));
        }
        // Two truth values are compared, so the one line checks both that a listed name is refused
        // and that an unlisted one is not.
        EXPECT_EQ(toast(page) == "该用户已被你加入黑名单，无法私聊", c.refused) << toast(page);
        runFor(3);
        // A chat that was allowed may lie over the page; it is taken down first, then the page, so
        // that the next case starts from the bare root.
        if (page->presentedViewController()) page->dismissViewControllerAnimated(false);
        root->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

TEST_F(DetailActionsTest, ChatWithOneselfIsRefused) {
    auto page = open(post(backend::Client::defaultClient(), me, "我自己的"));
    ASSERT_TRUE(TouchSimulator::tap(page->chatButton()));
    // Read right after the tap, with no time given: the refusal needs no answer from the service.
    // Three seconds later the toast has to be gone.
    EXPECT_EQ(toast(page), "无法与自己私聊");
    runFor(1);
    EXPECT_FALSE(page->presentedViewController());
    runFor(2);
    EXPECT_EQ(toast(page), "");
}

TEST_F(DetailActionsTest, AuthorsSheetDeletesWithBannersAndReloadsTheFeed) {
    // Three ways out of the sheet. Cancel changes nothing, a failed save shows a banner and leaves
    // the page open with the flag back at 0, and a save that succeeds stores 1 and closes the
    // page.
    struct Case {
        const char* what;
        long button;
        bool failSave;
        const char* banner;  // empty: none
        int style;
        int64_t storedIsDel;
        bool closed;
    } cases[] = {
        {"cancel", 1, false, "", 0, 0, false},
        {"failed save", 0, true, "删除失败", kinds::BannerNotification::Failure, 0, false},
        {"deleted", 0, false, "删除成功", kinds::BannerNotification::Success, 1, true},
    };
    for (const auto& c : cases) {
        auto activity = post(backend::Client::defaultClient(), me, std::string("要删的") + c.what);
        auto page = open(activity);
        int reloads = 0;
        // Starts as true, so that the check below cannot pass unless the notification came and
        // found the page gone.
        bool presentedAtReload = true;
        auto center = fnd::NotificationCenter::defaultCenter();
        // The block refers to this round's locals, so the observer is removed at the end of the
        // round, before they go.
        center->addObserver(this, TQActivityDetailsViewController::kDoubleClickNotification,
                            [&](const fnd::Notification&) {
                                ++reloads;
                                presentedAtReload = root->presentedViewController() != nullptr;
                            });
        ASSERT_TRUE(TouchSimulator::tap(page->more())) << c.what;
        auto sheet = page->activityReportActionSheet();
        ASSERT_TRUE(sheet) << c.what;
        ASSERT_EQ(sheet->numberOfButtons(), 2);
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), "删除该动态");
        EXPECT_EQ(sheet->buttonTitleAtIndex(1), "取消");
        // Set after the sheet is up, so that no earlier save uses the fault up. Deleting here
        // means saving "isDel" as 1, hence "records.save" and not a delete call.
        if (c.failSave) service->faults().failNext(backend::errc::kInternal, "records.save");
        sheet->dismissWithClickedButtonIndex(c.button, false);
        runFor(0.1);
        auto shown = banners(page->view());
        if (std::string(c.banner).empty()) {
            EXPECT_TRUE(shown.empty()) << c.what;
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.what;
            EXPECT_EQ(shown[0]->title(), "NOTICE");
            EXPECT_EQ(shown[0]->subtitle(), c.banner);
            EXPECT_EQ(shown[0]->style(), c.style) << c.what;
        }
        EXPECT_EQ(page->thisActivity()->isDel(), c.storedIsDel) << c.what;
        // Still open just before the second is over; closed (and the feed told) after.
        runFor(0.8);
        EXPECT_EQ(root->presentedViewController(), page) << c.what;
        EXPECT_EQ(reloads, 0) << c.what;
        runFor(2);
        EXPECT_EQ(root->presentedViewController() == nullptr, c.closed) << c.what;
        EXPECT_EQ(reloads, c.closed ? 1 : 0) << c.what;
        if (c.closed) {
            EXPECT_FALSE(presentedAtReload) << "posted only once the page is gone";
        }
        // Another user's client asks, so the answer comes from the store and not from the object
        // the page changed. The record is still found after a delete, since only its flag has
        // changed.
        auto stored = backend::BackendQuery("TQActivity", authorClient).getObjectWithId(activity->objectId());
        ASSERT_TRUE(stored.ok() && stored.value) << c.what;
        EXPECT_EQ(stored.value->getInt("isDel"), c.storedIsDel) << c.what;
        center->removeObserver(this);
        // After cancel and after the failed save the page is still open and would be in the way of
        // the next one.
        if (root->presentedViewController()) {
            root->dismissViewControllerAnimated(false);
            runFor(0.5);
        }
    }
}

TEST_F(DetailActionsTest, ALongPressReportsAnotherUsersCommentOnce) {
    auto activity = post(authorClient, author, "今天天气不错");
    commentAs(commenterClient, activity->objectId(), "第一条");
    // A comment without text between them: the rows still act on the comments they show.
    auto blank = std::make_shared<TQComment>();
    blank->setClient(commenterClient);
    blank->setCommentCreator(commenter);
    blank->setActivity(activity);
    ASSERT_TRUE(blank->save().ok());
    auto onCommenter = load(commenterClient, activity->objectId());
    onCommenter->addObject(fnd::Value(std::static_pointer_cast<backend::BackendObject>(blank)), "comments");
    ASSERT_TRUE(onCommenter->save().ok());
    commentAs(commenterClient, activity->objectId(), "第二条");
    commentAs(backend::Client::defaultClient(), activity->objectId(), "我的");

    auto page = open(activity);
    // Four comments are stored but the blank one gets no row: the rows are 3, while the number
    // beside the button counts all 4. Row 1 is thus stored comment 2, and an index taken from the
    // rows must not be used on the stored list.
    ASSERT_EQ(page->commentViewModels().size(), 3u);
    EXPECT_EQ(page->commentNumLabel()->text(), "4");
    // The list is scrolled so that the second row is on screen and can be pressed.
    page->tableView()->setContentOffset({0, 60});
    runFor(0.5);
    auto second = otherCell(page, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->tag(), 1);

    // Cancel comes first and must leave no trace: the report after it still counts as the first.
    // The last step repeats that report and is turned down.
    struct Step {
        long button;
        const char* toast;
    } steps[] = {
        {1, ""},
        {0, "举报成功，24小时内我们进行处理"},
        {0, "请勿重复举报"},
    };
    for (const auto& s : steps) {
        // Waits for the toast of the step before to go; the cancel step expects none, and an old
        // text would be taken for a new one.
        runFor(3);
        ASSERT_TRUE(TouchSimulator::longPress(second, 1.0));
        auto sheet = page->commentReportActionSheet();
        ASSERT_TRUE(sheet);
        ASSERT_EQ(sheet->numberOfButtons(), 2);
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), "举报");
        EXPECT_EQ(sheet->buttonTitleAtIndex(1), "取消");
        sheet->dismissWithClickedButtonIndex(s.button, false);
        EXPECT_EQ(toast(page), s.toast) << s.button;
    }
    // The report named the second shown comment, not the blank one before it.
    auto reported = fnd::UserDefaults::standard()->array("keyReportComment");
    // A single entry after two tries: the repeated report was not added again.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].asString(), page->shownComments()[1]->objectId());
    // Other states of the gesture open nothing; the own row has no long press.
    auto before = page->commentReportActionSheet();
    // The call goes straight to the page's handler for the same row, in a state a moving finger
    // would give. The sheet has to be the same object as before, so none was made.
    page->goReport(1, ui::GestureRecognizerState::Changed);
    EXPECT_EQ(page->commentReportActionSheet(), before);
    page->tableView()->setContentOffset({0, 200});
    runFor(0.5);
    page->view()->layoutIfNeeded();
    auto mine = page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 2});
    ASSERT_TRUE(mine);
    // The user's own comment has a cell of another class, so the cast fails for it.
    EXPECT_FALSE(std::dynamic_pointer_cast<TQActivityCommentTableViewCell>(mine));
    EXPECT_TRUE(mine->gestureRecognizers().empty());
}

TEST_F(DetailActionsTest, LeavingDeletesThePushLogRowsAndLowersTheBadge) {
    struct Case {
        const char* what;
        size_t rows;
        int64_t badge;
        bool failDelete;
        int64_t badgeAfter;
        size_t rowsAfter;
    } cases[] = {
        {"three of five", 3, 5, false, 2, 0},
        {"three of two: not below zero", 3, 2, false, 0, 0},
        {"failed delete keeps both", 3, 5, true, 5, 3},
        {"no rows", 0, 5, false, 5, 0},
    };
    for (const auto& c : cases) {
        auto activity = post(backend::Client::defaultClient(), me, c.what);
        // Clears what the case before left; the failed delete leaves its 3 rows, which would be
        // counted with the new ones.
        for (auto& row : myPushLog()) ASSERT_TRUE(row->deleteObject().ok());
        auto onCommenter = load(commenterClient, activity->objectId());
        for (size_t i = 0; i < c.rows; ++i) {
            // Sent by the commenter about an activity of "me", so the log rows are written for
            // this device's user, one for each push.
            TQPushActivityNotification push(onCommenter, commenterClient);
            push.setUserComment("评论" + std::to_string(i));
            push.pushNotificationByType(tq::kPushTypeComment, 0);
        }
        runFor(2);
        auto rows = myPushLog();
        ASSERT_EQ(rows.size(), c.rows) << c.what;
        auto installation = backend::PushInstallation::currentInstallation();
        // The badge is set after the pushes have arrived, so that the case starts from its own
        // number whatever they did to it.
        installation->setBadge(c.badge);
        ASSERT_TRUE(installation->save().ok());

        // Opened as from a push: no activity object, just its id and the log rows, so the page has
        // to load the activity first.
        auto page = open(nullptr, activity->objectId(), rows);
        ASSERT_TRUE(page->thisActivity()) << c.what;
        if (c.failDelete) service->faults().failNext(backend::errc::kInternal, "records.delete");
        ASSERT_TRUE(TouchSimulator::tap(page->back())) << c.what;
        runFor(1);
        EXPECT_FALSE(root->presentedViewController()) << c.what;
        EXPECT_EQ(myPushLog().size(), c.rowsAfter) << c.what;
        auto fresh = backend::PushInstallation::currentInstallation();
        // Refreshed from the service, so the check is on the stored badge and not on a number kept
        // on the device.
        ASSERT_TRUE(fresh->refresh().ok());
        EXPECT_EQ(fresh->badge(), c.badgeAfter) << c.what;
        // The page lets go of its rows only once they are deleted; after a failure it still holds
        // them.
        EXPECT_EQ(page->notificationArray().size(), c.failDelete ? c.rows : 0u) << c.what;
    }
}

// A long post's text stays in the picture below the author row in every position of the
// header: after a comment (the keyboard up, then down), and from collapsed to pulled open,
// none of it is painted over the avatar, the name, the details line or the buttons.
TEST_F(DetailActionsTest, ALongPostsTextNeverCoversItsAuthor) {
    // The size counts bytes. At three for each Chinese character, 900 bytes make about 300
    // characters, more than the header can show at once.
    std::string text;
    while (text.size() < 900) text += "今天去了很远的地方，看到了很多很多的风景，想要分享给大家。";
    auto page = open(post(authorClient, author, text));
    ASSERT_TRUE(TouchSimulator::tap(page->commentButton()));
    runFor(1);
    send("好看");
    runFor(2);
    ASSERT_FALSE(page->commentViewModels().empty());
    // The page's view, which hides the fixture's `root` in this test; all frames and painted
    // pixels are measured in it.
    auto root = page->view();
    auto covered = [&](const char* where) {
        SCOPED_TRACE(where);
        root->layoutIfNeeded();
        // What counts is the pixels the text really changes, not the label's frame, which may
        // reach under the author row without painting anything there.
        const auto ink = uitest::inkOf(page->activityContentLabel(), *root);
        for (const auto& [what, view] : std::vector<std::pair<const char*, std::shared_ptr<ui::View>>>{
                 {"the avatar", page->headPhoto()},
                 {"the name", page->userName()},
                 {"the details line", page->details()},
                 {"返回", page->back()},
                 {"•••", page->more()}})
            EXPECT_EQ(ink.pixelsIn(uitest::frameIn(*view, root)), 0) << "the text is painted over " << what;
        // Handed back because a text that is not painted at all would also cover nothing; the
        // caller uses it to see that the text is there.
        return ink.change.pixels;
    };
    covered("after the comment");
    auto& table = *page->tableView();
    // From the collapsed header at 91 over the open one at 288 to pulled positions as far as 348.
    for (double top : {91.0, 120.0, 160.0, 200.0, 240.0, 288.0, 320.0, 348.0}) {
        // The header is put one point too low and the list scrolled by one, so the page's own
        // scroll handling takes the last step: 121 becomes 120. Setting the constant alone would
        // leave out what the page adjusts along with it.
        page->topConstraint()->setConstant(top + 1);
        table.setContentOffset({0, 1});
        table.setContentOffset({0, 0});
        ASSERT_DOUBLE_EQ(page->topConstraint()->constant(), top);
        const long pixels = covered(std::to_string(top).c_str());
        // From the open size on, the text has to be visible. In the smaller headers it may be
        // gone, so nothing is asked there.
        if (top >= 288) {
            EXPECT_GT(pixels, 0) << "the text shows in the open header";
        }
    }
}

// A pull on the comment list, let go: the header comes back to its size, the text to its
// font and its lines, whether the list has comments to bounce with or none, and whether the
// comment was written on the page (the list scrolled to it) or was there before.
TEST_F(DetailActionsTest, AfterAPullTheHeaderAndItsTextComeBack) {
    std::string text;
    while (text.size() < 400) text += "今天去了很远的地方，看到了很多很多的风景。";
    enum class Comments { none, before, written };
    // The three starts differ in what the list can do: nothing to scroll, a comment that was there
    // at opening, and one the page has just scrolled to.
    for (Comments comments : {Comments::none, Comments::before, Comments::written}) {
        SCOPED_TRACE(static_cast<int>(comments));
        auto activity = post(authorClient, author, text);
        if (comments == Comments::before) commentAs(commenterClient, activity->objectId(), "沙发");
        auto page = open(activity);
        runFor(1);
        if (comments == Comments::written) {
            ASSERT_TRUE(TouchSimulator::tap(page->commentButton()));
            runFor(1);
            send("好看");
            runFor(2);
        }
        ASSERT_EQ(page->commentViewModels().empty(), comments == Comments::none);
        auto root = page->view();
        // Open the header as a finger would, from wherever the comment left it.
        for (int i = 0; i < 3 && page->topConstraint()->constant() != TQActivityDetailsViewController::kExpanded; ++i) {
            ASSERT_TRUE(TouchSimulator::drag(window, {{40, 440}, {40, 560}}, 0.3));
            runFor(2);
        }
        ASSERT_DOUBLE_EQ(page->topConstraint()->constant(), TQActivityDetailsViewController::kExpanded);
        root->layoutIfNeeded();
        // Taken with the header open and at rest: these are the measures the pull has to give
        // back.
        const ui::Rect labelBounds = page->activityContentLabel()->bounds();
        const auto inkBefore = uitest::inkOf(page->activityContentLabel(), *root);
        // With no text painted, the comparisons after the pull would hold without meaning
        // anything.
        ASSERT_GT(inkBefore.change.pixels, 0);

        // From the open header the finger goes on down by 126 points, almost to the window's lower
        // edge at 568, which pulls the header past its size. The 6 seconds let it spring back and
        // come to rest.
        ASSERT_TRUE(TouchSimulator::drag(window, {{40, 440}, {40, 540}, {40, 566}}, 0.4));
        runFor(6);
        root->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(page->topConstraint()->constant(), TQActivityDetailsViewController::kExpanded);
        EXPECT_DOUBLE_EQ(page->headView()->frame().height(), TQActivityDetailsViewController::kExpanded);
        // Bounds leave out a view's transform, so a text left enlarged by the pull would slip
        // through the comparison of bounds below.
        EXPECT_TRUE(page->activityContentLabel()->transform().isIdentity());
        EXPECT_EQ(page->activityContentLabel()->bounds(), labelBounds);
        const auto inkAfter = uitest::inkOf(page->activityContentLabel(), *root);
        EXPECT_EQ(inkAfter.change.bounds, inkBefore.change.bounds) << "the text is drawn as before the pull";
        // The two whole pictures are compared too: not one pixel may differ.
        EXPECT_EQ(uitest::paintedChange(inkBefore.with, inkAfter.with).pixels, 0);
        // `this->` is needed, as the local `root` is the page's view.
        this->root->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

// Painted expanded (the theme under the header) and collapsed (the tool bar right under the
// navigation area and the notice picture moved up with it).
TEST_F(DetailActionsTest, PaintsExpandedAndCollapsed) {
    // Without the picture the last check of this test would have nothing to find, so its absence
    // is reported here.
    ASSERT_TRUE(ui::Image::named("dynamic_no_comment"));
    auto page = open(post(backend::Client::defaultClient(), me, "画一画"));
    auto& table = *page->tableView();
    // At scale 1 a point is a pixel, so colorAt takes the same coordinates as the frames. The
    // files are written at scale 2 into the test's own folder, to be looked at.
    auto expanded = ui::Renderer::render(*page->view(), 1);
    ASSERT_TRUE(ui::Renderer::writePNG(*page->view(), env.root() + "/expanded.png", 2));
    // Setting the offset is not a drag, so the page is told of one by hand. Scrolling by 300 is
    // more than the 288 - 91 = 197 points that lie between open and collapsed, and going back to 0
    // must not open the header again.
    page->scrollViewWillBeginDragging(table);
    table.setContentOffset({0, 300});
    table.setContentOffset({0, 0});
    ASSERT_DOUBLE_EQ(page->topConstraint()->constant(), TQActivityDetailsViewController::kCollapsed);
    runFor(0.5);
    page->view()->layoutIfNeeded();
    auto collapsed = ui::Renderer::render(*page->view(), 1);
    ASSERT_TRUE(ui::Renderer::writePNG(*page->view(), env.root() + "/collapsed.png", 2));

    auto isWhite = [](ui::Color c) { return c.r > 0.95 && c.g > 0.95 && c.b > 0.95; };
    // Below the header line of the collapsed page the expanded one still shows the theme.
    EXPECT_FALSE(isWhite(expanded->colorAt(20, 200)));
    EXPECT_TRUE(isWhite(collapsed->colorAt(20, 200)));
    // The theme stays behind the navigation area in both.
    EXPECT_FALSE(isWhite(expanded->colorAt(300, 80)));
    EXPECT_FALSE(isWhite(collapsed->colorAt(300, 80)));
    // The notice picture sits 371 − (288 − 91) from the top once collapsed and paints something.
    const auto notice = page->noticeImageView()->frame();
    // 371 - 197 = 174: the picture has moved up by as much as the header shrank.
    EXPECT_DOUBLE_EQ(notice.origin.y, 371 - (288 - 91));
    bool painted = false;
    // Every second pixel each way is enough: one that is not white proves that something was
    // drawn.
    for (int x = static_cast<int>(notice.minX()); x < notice.maxX(); x += 2)
        for (int y = static_cast<int>(notice.minY()); y < notice.maxY(); y += 2)
            if (!isWhite(collapsed->colorAt(x, y))) painted = true;
    EXPECT_TRUE(painted);
}

}  // namespace
