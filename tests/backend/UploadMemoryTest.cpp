// Large uploads through the served backend give their memory back: round after round of uploads
// at once, each from an address and an account of its own, what the process holds from the
// system for its allocations (the allocator's arenas and its blocks mapped apart) comes back to
// where it was after the first round, so a round's bodies are never kept beneath the next's.
// (What that means for the server's resident memory per upload in flight is measured by
// backend_upload_memory_bench.)
#include <malloc.h>

#include <thread>
#include <vector>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "tests/backend/RawConnection.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using backend::Json;

constexpr int kAtOnce = 4;
constexpr size_t kFileBytes = 4 << 20;

// What the allocator holds from the system: its arenas, whatever of them is free, and the blocks
// it mapped apart.
size_t heldFromSystem() {
    const auto info = ::mallinfo2();
    return info.arena + info.hblkhd;
}

class UploadMemoryTest : public ServedTest {
protected:
    backend::Request request(const std::string& kind, const std::string& token, const std::string& device, Json body) {
        backend::Request r;
        r.kind = kind;
        r.appId = fnd::Settings::shared()->get("backend_app_id");
        r.clientKey = fnd::Settings::shared()->get("backend_client_key");
        r.sessionToken = token;
        r.installationId = "inst-" + device;
        r.installationSecret = "secret-of-" + device;
        r.body = std::move(body);
        return r;
    }
    backend::Answer send(const std::string& from, const std::string& text) {
        RawConnection client(server->port(), from.c_str());
        EXPECT_TRUE(client.write(post("/api", text)));
        return client.answer().second;
    }
};

TEST_F(UploadMemoryTest, RoundsOfLargeUploadsKeepNoBodiesBehind) {
    struct Device {
        std::string from;
        std::string upload;  // the request's text, made once
    };
    std::vector<Device> devices;
    const std::string data = fnd::base64::encode(fnd::Data(kFileBytes, 0x5a));
    for (int i = 0; i < kAtOnce; ++i) {
        const std::string name = "uploader" + std::to_string(i);
        const std::string from = "127.0.3." + std::to_string(i + 1);
        auto made = send(from, request("users.signUp", "", name, {{"fields", {{"username", name}, {"password", "pw"}}}})
                                   .toJson()
                                   .dump());
        ASSERT_TRUE(made.ok()) << made.message;
        const std::string token = made.body.value("sessionToken", "");
        devices.push_back(
            {from, request("files.upload", token, name, {{"name", "photo.jpg"}, {"data", data}}).toJson().dump()});
    }
    auto round = [&] {
        std::vector<std::thread> uploads;
        std::vector<int> stored(kAtOnce, 0);
        for (int i = 0; i < kAtOnce; ++i)
            uploads.emplace_back([&, i] { stored[size_t(i)] = send(devices[size_t(i)].from, devices[size_t(i)].upload).ok(); });
        for (auto& u : uploads) u.join();
        for (int i = 0; i < kAtOnce; ++i) EXPECT_TRUE(stored[size_t(i)]) << "upload " << i;
    };
    // The first round brings up what stays (the store's page caches, the threads' arenas).
    round();
    const size_t before = heldFromSystem();
    for (int n = 0; n < 3; ++n) round();
    const size_t after = heldFromSystem();
    const size_t body = devices.front().upload.size();
    EXPECT_LT(after, before + body) << "three rounds of " << kAtOnce << " uploads of " << body
                                    << " bytes left the process holding " << (after - before) << " bytes more";
}

}  // namespace
}  // namespace backendtest
