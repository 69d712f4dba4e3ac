// Uploads through the served backend are bounded twice: per account, the files and bytes of a
// window (past them 223, nothing stored, and other accounts upload as before, the app's own
// photo through the SDK among them); and in memory, the request bodies the server holds at once
// (past them a big body is answered 503 before it is read, while small requests still are).
#include <algorithm>
#include <thread>

#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/RawConnection.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

constexpr int kFiles = 3;
constexpr int64_t kBytes = 64 * 1024;

class UploadQuotaTest : public ServedTest {
protected:
    void SetUp() override {
        auto settings = fnd::Settings::shared();
        settings->set("upload_files_per_account", std::to_string(kFiles));
        settings->set("upload_bytes_per_account", std::to_string(kBytes));
        settings->set("upload_window_seconds", "86400");
        ServedTest::SetUp();
    }
    static std::string bytes(size_t n) {
        fnd::Data data(n);
        for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 7);
        return fnd::base64::encode(data);
    }
    static backend::Answer upload(const std::shared_ptr<backend::Client>& client, size_t size) {
        return client->send(client->makeRequest("files.upload", {{"name", "photo.jpg"}, {"data", bytes(size)}}));
    }
    // The app's own upload: a photo through the SDK, then read back at its URL.
    void appUploads(const std::shared_ptr<backend::Client>& client, size_t size) {
        auto file = backend::BackendFile::fileWithName("avatar.jpg", fnd::Data(size, 0x5a), client);
        auto saved = file->save();
        ASSERT_TRUE(saved.ok()) << (saved.error ? saved.error->description : "");
        EXPECT_FALSE(file->url().empty());
        EXPECT_EQ(rowCount(*service(), "files") > 0, true);
    }
};

struct QuotaCase {
    const char* name;
    std::vector<size_t> sizes;  // uploaded in turn; the last one is refused
};

TEST_F(UploadQuotaTest, AnAccountPastItsQuotaStoresNothingOthersStillUpload) {
    const QuotaCase cases[] = {
        {"one file more than the files", {100, 100, 100, 100}},
        {"bytes past the sum", {40 * 1024, 30 * 1024}},
        {"one file past the bytes", {kBytes + 1}},
        {"many small, then one that overflows", {20 * 1024, 20 * 1024, 30 * 1024}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto uploader = remote("uploader" + std::to_string(++n));
        signUp(uploader, "uploader" + std::to_string(n));
        for (size_t i = 0; i + 1 < c.sizes.size(); ++i) ASSERT_TRUE(upload(uploader, c.sizes[i]).ok()) << i;
        const auto before = databaseSnapshot(*service());
        auto refused = upload(uploader, c.sizes.back());
        EXPECT_EQ(refused.code, errc::kUploadQuotaExceeded) << refused.message;
        EXPECT_NE(refused.message.find("uploads at most"), std::string::npos) << refused.message;
        // Data that is not even base64 is refused by the quota before it is decoded.
        auto garbage = uploader->send(
            uploader->makeRequest("files.upload", {{"name", "x.jpg"}, {"data", std::string(kBytes * 2, '!')}}));
        EXPECT_EQ(garbage.code, errc::kUploadQuotaExceeded) << garbage.message;
        EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused upload stored something";
    }
    // Another account uploads as the app does; the first one's quota comes back a window later.
    auto other = remote("other");
    signUp(other, "other");
    appUploads(other, 30 * 1024);
    auto first = remote("uploader1");
    EXPECT_EQ(upload(first, 100).code, errc::kUploadQuotaExceeded);
    fnd::Clock::shared().advance(86401);
    EXPECT_TRUE(upload(first, 100).ok());
}

class BodiesInFlightTest : public ServedTest {
protected:
    void SetUp() override {}
    static constexpr size_t kBudget = 4 << 20;  // big bodies (past 64 KB) share 3 MB of it
};

TEST_F(BodiesInFlightTest, ABigBodyPastTheBudgetIsRefusedSmallRequestsAreNot) {
    auto options = loopback();
    options.maxBodiesInFlightBytes = kBudget;
    options.requestSeconds = 30;
    serve(options);
    auto uploader = remote("uploader");
    auto user = signUp(uploader, "uploader");
    backend::Request request = uploader->makeRequest("files.upload", {{"name", "big.jpg"}, {"data", std::string()}});

    auto bigRequest = [&](size_t size) {
        request.body["data"] = fnd::base64::encode(fnd::Data(size * 3 / 4, 1));
        return post("/api", request.toJson().dump());
    };
    // A body of 2 MB, three quarters of it sent: the server holds what has arrived.
    const std::string held = bigRequest(2 << 20);
    const size_t heldPart = held.size() * 3 / 4;
    RawConnection slow(server->port());
    ASSERT_TRUE(slow.write(held.substr(0, heldPart)));

    for (int i = 0; i < 1000 && server->bodyBytesInFlight() < heldPart - 4096; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(server->bodyBytesInFlight(), heldPart - 4096);
    EXPECT_LT(server->bodyBytesInFlight(), held.size()) << "room held for what has not come";

    // A second big body does not fit beside it: refused once it passes the big bodies' part,
    // nothing stored.
    const auto filesBefore = rowCount(*service(), "files");
    RawConnection second(server->port());
    const std::string secondBody = bigRequest(2 << 20);
    ASSERT_TRUE(second.write(secondBody.substr(0, secondBody.size() * 7 / 8)));
    auto refused = second.answer();
    EXPECT_EQ(refused.first, 503);
    EXPECT_NE(refused.second.message.find("as many requests as it may"), std::string::npos) << refused.second.message;
    EXPECT_EQ(rowCount(*service(), "files"), filesBefore);

    // Small requests and the app's own small photo are answered meanwhile.
    auto other = remote("other");
    signUp(other, "other");
    auto photo = backend::BackendFile::fileWithName("photo.jpg", fnd::Data(30 * 1024, 2), other);
    EXPECT_TRUE(photo->save().ok());
    user->set("nickname", "still-here");
    EXPECT_TRUE(user->save().ok());

    // The held body, once whole, is answered; then big bodies fit again.
    ASSERT_TRUE(slow.write(held.substr(heldPart)));
    EXPECT_EQ(slow.answer().first, 200);
    RawConnection third(server->port());
    ASSERT_TRUE(third.write(bigRequest(2 << 20)));
    auto [status, answer] = third.answer();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(answer.code, 0) << answer.message;
}

}  // namespace
}  // namespace backendtest
