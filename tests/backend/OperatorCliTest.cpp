#include <sstream>

#include "tests/backend/BackendFixture.h"
#include "tools/backend/Commands.h"

namespace backendtest {
namespace {

class OperatorCliTest : public BackendTest {
protected:
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return backendcli::run(*service(), args, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(OperatorCliTest, CommandsChangeWhatDevicesSee) {
    auto a = device("a");
    auto alice = signUp(a, "alice", "13800000009");

    EXPECT_EQ(run({"set-param", "ReviewSwitch", "0"}), 0);
    EXPECT_EQ(run({"set-param", "Notice", "维护中"}), 0);
    EXPECT_EQ(service()->parameters()["ReviewSwitch"], 0);
    EXPECT_EQ(service()->parameters()["Notice"], "维护中");

    EXPECT_EQ(run({"users"}), 0);
    EXPECT_NE(out.str().find("welcome"), std::string::npos);
    EXPECT_NE(out.str().find("alice"), std::string::npos);

    bool sent = false;
    backend::BackendUser::requestPasswordResetWithPhoneNumber("13800000009", [&](bool ok, fnd::MaybeError) { sent = ok; }, a);
    waitFor([&] { return sent; });
    EXPECT_EQ(run({"sms"}), 0);
    EXPECT_NE(out.str().find(*service()->latestSmsCode("13800000009")), std::string::npos);

    auto channel = backend::BackendObject::create("TQChannel", a);
    channel->set("channelName", "推荐频道");
    ASSERT_TRUE(channel->save().ok());
    EXPECT_EQ(run({"add-recommend", channel->objectId()}), 0);
    EXPECT_EQ(run({"add-rank", channel->objectId(), "", "3"}), 0);
    EXPECT_NE(run({"add-rank", "nosuchchannel"}), 0);
    auto q = backend::BackendQuery("ZTQChannelRecommend", a);
    q.includeKey("channelId");
    auto recommended = q.findObjects();
    ASSERT_TRUE(recommended.ok());
    ASSERT_EQ(recommended.value.size(), 1u);
    EXPECT_EQ(recommended.value[0]->getPointer("channelId")->getString("channelName"), "推荐频道");
    EXPECT_EQ(backend::BackendQuery("ZTQChannelRank", a).getFirstObject().value->getInt("rankIndex"), 3);

    EXPECT_EQ(run({"import-cards"}), 0);
    EXPECT_EQ(backend::BackendQuery("TQConfig_Card", a).countObjects().value, 26);
    EXPECT_EQ(run({"status"}), 0);
    EXPECT_NE(out.str().find("TQConfig_Card: 26"), std::string::npos);
    EXPECT_EQ(run({"no-such-command"}), 2);
}

}  // namespace
}  // namespace backendtest
