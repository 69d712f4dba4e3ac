// A stranger's chat on a served backend: user "other" speaks the protocol himself and sends
// pictures, voice and an avatar whose URLs name a host outside the backend; "me" opens the
// chat in the app. The chat opens at once, nothing reaches the outside host, and only the
// backend's own files come into the attachment folder, each within its size cap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/chat/room/CDChatRoomVC.h"
#include "app/service/chat/CDAttachmentFetcher.h"
#include "app/service/chat/CDAttachmentPaths.h"
#include "app/service/chat/CDFileUrls.h"
#include "platform/backend/messaging/AudioMessage.h"
#include "platform/backend/messaging/ImageMessage.h"
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/server/Server.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/render/Renderer.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"
#include "tests/support/CountingHost.h"
#include "tests/support/PictureServer.h"
#include "tests/support/ServedApp.h"

namespace {

class ServedAttachmentsTest : public chatroom::ChatRoomTest {
protected:
    void SetUp() override {
        // The served backend comes first, so every client of the test reaches it over the
        // network and its file URLs carry its own address, as `backend serve` makes them.
        server = testenv::bindLoopback();
        ASSERT_TRUE(server);
        served = testenv::serveApp(*server, fnd::paths::join(env.root(), "served.sqlite"), server->url());
        ASSERT_TRUE(served);
        ChatRoomTest::SetUp();
        ASSERT_EQ(CDFileUrls::filesPrefix(), server->url() + "/files/");
    }
    void TearDown() override {
        ChatRoomTest::TearDown();
        server.reset();
        if (served) served->stop();
    }

    // A picture or voice message from "other" whose file is at `url`.
    void sendFile(backend::MediaType kind, const std::string& url) {
        auto msg = backend::TypedMessage::withMediaType(kind);
        fnd::Dictionary meta;
        if (kind == backend::MediaType::Audio) meta = fnd::Dictionary{{"duration", fnd::Value(3.0)}};
        msg->setFile(fnd::Dictionary{{"url", fnd::Value(url)}, {"metaData", fnd::Value(meta)}});
        bool done = false;
        peerConv->sendMessage(msg, backend::ImConversation::kMessageSendOptionRequestReceipt, [&](bool ok, fnd::MaybeError e) {
            EXPECT_TRUE(ok) << (e ? e->description : "");
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }

    // A file "other" uploads to the backend, by its URL.
    std::string upload(const std::string& name, size_t bytes) {
        auto file = backend::BackendFile::fileWithName(name, fnd::Data(bytes, 7), other.client);
        EXPECT_TRUE(file->save().ok());
        return file->url();
    }

    // Real sockets: runs the loop until `done`, waiting (boundedly) for what the network brings.
    static bool arrives(const std::function<bool()>& done) {
        auto& loop = fnd::RunLoop::main();
        loop.beginExternalWork();
        bool ok = loop.runUntil(done, 10);
        loop.endExternalWork();
        return ok;
    }

    size_t storedCount(const backend::ImConversationPtr& conv) {
        auto read = CDStorage::sharedInstance()->getNewestMsgsWithConvid(conv->conversationId(), 100);
        return read ? read->size() : 0;
    }

    // Bytes in the attachment folder.
    static uintmax_t attachmentBytes() {
        uintmax_t total = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(CDAttachmentPaths::filesPath(), ec))
            if (entry.is_regular_file(ec)) total += entry.file_size(ec);
        return total;
    }

    // Presents the chat and answers whether its page was shown within `seconds` on the clock.
    std::shared_ptr<TQChatFromListViewController> present(const backend::ImConversationPtr& conv, size_t rows,
                                                          bool& openedInTime, double seconds = 1) {
        auto board = ui::Storyboard::named("TQChat").value;
        nav = std::dynamic_pointer_cast<ui::NavigationController>(board->instantiateInitialViewController().value);
        auto screen = std::dynamic_pointer_cast<TQChatFromListViewController>(nav->topViewController());
        screen->setConv(conv);
        root->presentViewController(nav, false);
        openedInTime = runUntil([&] { return screen->pendingLoads() == 0 && screen->messages().size() == rows; }, seconds);
        return screen;
    }

    std::unique_ptr<backend::Server> server;
    std::shared_ptr<backend::Service> served;
    testenv::CountingHost outside;
};

TEST_F(ServedAttachmentsTest, OutsideURLsAreNeverFetchedAndTheChatOpensAtOnce) {
    // His avatar names the outside host too, as an older store may hold it (a client's save of
    // such a file is refused now): written as the operator.
    auto avatar = served->handleAsOperator(
        "records.save",
        {{"className", "_User"},
         {"objectId", other.user->objectId()},
         {"changes",
          {{"avatar", {{"__type", "File"}, {"name", "a.png"}, {"url", outside.url("/avatar.png")}, {"id", "x1"}}}}}});
    ASSERT_TRUE(avatar.ok()) << avatar.message;
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    for (int i = 0; i < 6; ++i) sendFile(backend::MediaType::Audio, outside.url("/voice-" + std::to_string(i)));
    for (int i = 0; i < 2; ++i) sendFile(backend::MediaType::Image, outside.url("/picture-" + std::to_string(i) + ".png"));
    ASSERT_TRUE(arrives([&] { return storedCount(conv) == 8; }));

    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit == 0 ? "first visit" : "second visit");
        bool openedInTime = false;
        auto screen = present(conv, 8, openedInTime);
        EXPECT_TRUE(openedInTime) << "the chat opens within a second of the tap";
        ASSERT_FALSE(screen->messages().empty());
        EXPECT_EQ(screen->messages().front()->avatorUrl(), outside.url("/avatar.png")) << "his avatar reached the chat";
        runFor(3);  // scrolling and the pictures' loads
        screen->messageTableView()->setContentOffset({0, 0}, false);
        runFor(1);
        EXPECT_EQ(outside.connections(), 0) << "nothing is asked of the outside host";
        EXPECT_EQ(attachmentBytes(), 0u);
        for (const auto& m : screen->messages()) {
            if (m->messageMediaType() != XHMessageMediaTypeVoice) continue;
            EXPECT_FALSE(fnd::paths::fileExists(m->voicePath()));
        }
        if (visit == 1) {
            // A tap on his voice asks nothing of the outside host either: it says it failed.
            screen->scrollToBottomAnimated(false);
            runFor(0.5);
            auto table = screen->messageTableView();
            auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath(ui::IndexPath{0, 5}));
            ASSERT_TRUE(cell);
            screen->multiMediaMessageDidSelectedOnMessage(screen->messages()[5], ui::IndexPath{0, 5}, *cell);
            runFor(0.3);
            EXPECT_EQ(toastText(screen), CDChatRoomVC::kVoiceFetchFailedText);
            EXPECT_FALSE(XHAudioPlayerHelper::shareInstance()->isPlaying());
            EXPECT_EQ(outside.connections(), 0);
            window->layoutIfNeeded();
            auto shot = ui::Renderer::renderScreen(2);
            ASSERT_TRUE(shot);
            const char* dir = std::getenv("CHATROOM_SHOTS");
            EXPECT_TRUE(shot->writePNG((dir ? std::string(dir) : env.root()) + "/stranger_outside_files.png"));
        }
        root->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

TEST_F(ServedAttachmentsTest, BackendFilesComeBesideThePageWithinTheirCaps) {
    fnd::Settings::shared()->set("remote_voice_max_bytes", "4000");
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    const std::string small = upload("small.m4a", 3000), big = upload("big.m4a", 9000);
    ASSERT_TRUE(CDFileUrls::isBackendFileUrl(small) && CDFileUrls::isBackendFileUrl(big));
    sendFile(backend::MediaType::Audio, big);
    sendFile(backend::MediaType::Audio, small);
    ASSERT_TRUE(arrives([&] { return storedCount(conv) == 2; }));

    bool openedInTime = false;
    auto screen = present(conv, 2, openedInTime);
    EXPECT_TRUE(openedInTime);
    auto fetcher = CDAttachmentFetcher::shared();
    auto bigMsg = screen->msgs()[0], smallMsg = screen->msgs()[1];
    ASSERT_TRUE(runUntil([&] { return !fetcher->isFetching(bigMsg->messageId()) && !fetcher->isFetching(smallMsg->messageId()); }));
    EXPECT_TRUE(fnd::paths::fileExists(*CDAttachmentPaths::pathByObjectId(smallMsg->messageId())));
    EXPECT_FALSE(fnd::paths::fileExists(*CDAttachmentPaths::pathByObjectId(bigMsg->messageId())));
    EXPECT_TRUE(fetcher->hasFailed(bigMsg));
    EXPECT_EQ(attachmentBytes(), 3000u) << "nothing past the cap is written";

    // A later page does not try again; the user's tap on the voice does.
    screen->loadMsgsWithLoadMore(false);
    settle(screen);
    EXPECT_FALSE(fetcher->isFetching(bigMsg->messageId()));
    fnd::Settings::shared()->set("remote_voice_max_bytes", "10000");
    auto table = screen->messageTableView();
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath(ui::IndexPath{0, 0}));
    ASSERT_TRUE(cell);
    screen->multiMediaMessageDidSelectedOnMessage(screen->messages()[0], ui::IndexPath{0, 0}, *cell);
    EXPECT_TRUE(fetcher->isFetching(bigMsg->messageId()));
    ASSERT_TRUE(runUntil([&] { return fnd::paths::fileExists(*CDAttachmentPaths::pathByObjectId(bigMsg->messageId())); }));
    EXPECT_FALSE(fetcher->hasFailed(bigMsg));
}

}  // namespace
