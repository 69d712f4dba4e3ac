// What a message's file URL may make the device fetch: only the backend's own files, each
// once at a time, and a failure is kept until the user asks again.
#include <gtest/gtest.h>

#include "app/service/chat/CDAttachmentFetcher.h"
#include "app/service/chat/CDAttachmentPaths.h"
#include "app/service/chat/CDFileUrls.h"
#include "platform/backend/messaging/TypedMessage.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "tests/app/AppTest.h"
#include "tests/support/PictureServer.h"

namespace {

// Two picture servers stand in for the network, one under the backend's files address and one for
// outside hosts. Their request counters show whether a URL led to a request, which the fetch
// result alone can't tell.
class AttachmentFetchTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The case URLs below are written out by hand, so a backend with another files address
        // would turn the accepted ones into refusals. The check stops the test before it can
        // mislead.
        ASSERT_EQ(CDFileUrls::filesPrefix(), std::string(kFiles) + "/");
        files.install();
        outside.install();
    }
    void TearDown() override {
        // Answers still held back are let go and given a moment to arrive while the fixture's
        // members exist, since fetch callbacks capture test locals by reference.
        files.release();
        outside.release();
        runFor(1);
    }

    // A received message decoded from its content text, as the messaging client gets it.
    static backend::TypedMessagePtr received(const std::string& content, const std::string& id) {
        // Content that can't be decoded gives null and passes through without an id; a caller must
        // check before using the message.
        auto msg = backend::TypedMessage::fromContent(content);
        if (msg) msg->setMessageId(id);
        return msg;
    }
    // Fetches and answers the outcome.
    bool fetch(const backend::TypedMessagePtr& msg, bool retry) {
        // The callback writes into these locals, so the function must not return before it ran. If
        // the wait runs out, the expectation fails and the answer is false.
        bool done = false, ok = false;
        CDAttachmentFetcher::shared()->fetch(msg, retry, [&](bool result) {
            ok = result;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return ok;
    }

    static constexpr const char* kFiles = "https://backend.local/files";
    testenv::PictureServer files{kFiles};
    testenv::PictureServer outside;
};

TEST_F(AttachmentFetchTest, OnlyTheBackendsFilesAreFetched) {
    struct Case {
        const char* name;
        std::string content;
        bool fetched;
    };
    // The prefix stops right after "url": so that a case can supply a value of any JSON type. Each
    // case closes the braces itself: two for file and message, three when it also opened metaData.
    const std::string voice = R"({"_qztype":-3,"_qzfile":{"url":)";
    const std::vector<Case> cases = {
        {"a backend file", voice + R"("https://backend.local/files/red.png","metaData":{"duration":2}}})", true},
        {"a picture of the backend", R"({"_qztype":-2,"_qzfile":{"url":"https://backend.local/files/blue.png"}})", true},
        {"an outside host", voice + R"("https://img.test/red.png"}})", false},
        {"a file on the device", voice + R"("file:///etc/passwd"}})", false},
        {"a host that starts like the backend", voice + R"("https://backend.local.img.test/files/red.png"}})", false},
        {"the backend outside its files", voice + R"("https://backend.local/red.png"}})", false},
        {"the files folder itself", voice + R"("https://backend.local/files/"}})", false},
        {"a space in the name", voice + R"("https://backend.local/files/a b"}})", false},
        {"a URL of another type", voice + R"(12345678901234567890}})", false},
        {"a huge duration", voice + R"("https://backend.local/files/red.png","metaData":{"duration":1e308}}})", true},
        {"file data of another type", R"({"_qztype":-3,"_qzfile":"https://backend.local/files/red.png"})", false},
        {"a kind without files", R"({"_qztype":-1,"_qzfile":{"url":"https://backend.local/files/red.png"}})", false},
        {"an unknown kind", R"({"_qztype":-6,"_qzfile":{"url":"https://backend.local/files/red.png"}})", false},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files.requests = 0;
        // Stored files are found by message id. A fresh id per case (m1, m2, ...) keeps the second
        // use of red.png, under the huge duration, from finding the file of the first case.
        auto msg = received(c.content, "m" + std::to_string(++id));
        ASSERT_TRUE(msg);
        EXPECT_EQ(fetch(msg, false), c.fetched);
        EXPECT_EQ(fnd::paths::fileExists(*CDAttachmentPaths::pathByObjectId(msg->messageId())), c.fetched);
        // A refused URL must not reach the server at all; a request whose answer is thrown away
        // would fail here.
        EXPECT_EQ(files.requests.load(), c.fetched ? 1 : 0);
        // A picture or voice that may not be fetched counts as failed; other kinds have no file.
        const bool attached = msg->mediaType() == backend::MediaType::Image || msg->mediaType() == backend::MediaType::Audio;
        // For example, the -1 message answers false but isn't marked failed, while the -3 message
        // with text for file data is.
        EXPECT_EQ(CDAttachmentFetcher::shared()->hasFailed(msg), attached && !c.fetched);
        if (c.fetched) {
            EXPECT_TRUE(fetch(msg, false)) << "a file that is there is not fetched again";
            EXPECT_EQ(files.requests.load(), 1);
        }
    }
    // This counter isn't reset between cases, so one check covers the whole table.
    EXPECT_EQ(outside.requests.load(), 0);
}

// One message asked for by several rows at once is fetched once; a failure (a body past the
// cap, a missing file) is kept: pages do not ask again, the user's retry does.
TEST_F(AttachmentFetchTest, OneFetchPerMessageAndFailuresWaitForTheUser) {
    auto slow = received(R"({"_qztype":-2,"_qzfile":{"url":"https://backend.local/files/slow.png"}})", "slow1");
    int answers = 0;
    // Adding ok counts successes alone: reaching 3 means that three callers were each told true,
    // not merely answered.
    for (int i = 0; i < 3; ++i) CDAttachmentFetcher::shared()->fetch(slow, false, [&](bool ok) { answers += ok; });
    // The server still holds the picture back here, so the three calls overlap. Releasing it
    // earlier would let later calls find the stored file and prove nothing about sharing.
    EXPECT_TRUE(CDAttachmentFetcher::shared()->isFetching("slow1"));
    files.release();
    ASSERT_TRUE(runUntil([&] { return answers == 3; }));
    EXPECT_EQ(files.requests.load(), 1);

    // The cap is lowered after the slow picture has arrived, so it applies to the failure cases
    // alone.
    fnd::Settings::shared()->set("remote_image_max_bytes", "1000");
    struct Case {
        const char* name;
        const char* file;
        const char* id;
    };
    for (const Case& c : {Case{"past the cap", "big.png", "big1"}, Case{"missing", "none.png", "none1"}}) {
        SCOPED_TRACE(c.name);
        auto msg = received(std::string(R"({"_qztype":-2,"_qzfile":{"url":"https://backend.local/files/)") + c.file + "\"}}", c.id);
        files.requests = 0;
        EXPECT_FALSE(fetch(msg, false));
        // The second ask gets the kept failure without a request, so the count stays at 1; the ask
        // with retry set goes out again and makes it 2.
        EXPECT_FALSE(fetch(msg, false));
        EXPECT_EQ(files.requests.load(), 1) << "a page after the failure does not ask again";
        EXPECT_FALSE(fetch(msg, true));
        EXPECT_EQ(files.requests.load(), 2) << "the user's retry does";
        // A body cut off at the cap must leave nothing under the final path, or a later fetch
        // would take the remains for a finished file.
        EXPECT_FALSE(fnd::paths::fileExists(*CDAttachmentPaths::pathByObjectId(c.id)));
    }
}

}  // namespace
