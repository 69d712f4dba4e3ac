/*
 * Runs the operator's command line in-process against a test service and checks exit status,
 * printed text and effect on the stored data. One path hands arguments to the fixture's already
 * open service; the other takes a whole command line with options and opens whatever database
 * those options name. Both write to the same two streams, which are emptied at the start of each
 * run, so a check must come before the next run. Successful commands are checked through the
 * client SDK or the service, while refused ones are checked by comparing text dumps of the
 * database taken before and after.
 */
#include <cctype>
#include <map>
#include <sstream>

#include "platform/foundation/Paths.h"
#include "tests/backend/BackendFixture.h"
#include "tools/backend/CommandLine.h"
#include "tools/backend/Commands.h"
#include "tests/support/CaseName.h"

namespace backendtest {
namespace {

// The two streams and the helpers are shared by the plain tests here and by the parameterised
// mistakes, which derive from this class.
class OperatorCliTest : public BackendTest {
protected:
    // Skips option parsing and opening a database: the command acts on the fixture's service, so
    // its effects can be read back through service() or an SDK client straight away.
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return backendcli::run(*service(), args, out, err);
    }
    // `argv` leaves out the program name, so its first element may already be an option. The
    // fixture's service isn't passed on; the database comes from --data_folder.
    int runCommandLine(std::vector<std::string> argv) {
        out.str("");
        err.str("");
        return backendcli::runCommandLine(argv, out, err);
    }
    // A file under the test's folder.
    std::string file(const std::string& name, const std::string& content) {
        std::string path = fnd::paths::join(env.root(), name);
        // The write answers an error, which tests false when it worked. The content is written as
        // given, so a case can supply malformed JSON.
        EXPECT_FALSE(fnd::paths::writeFileAtomically(path, fnd::Data(content.begin(), content.end())));
        return path;
    }
    // Made through the service and not through create-channel, so a case that needs an existing
    // channel doesn't depend on the command under test. Answers the new record's id.
    std::string channel(const std::string& name) {
        auto saved = service()->handleAsOperator(
            "records.save", backend::Json{{"className", "TQChannel"}, {"changes", {{"channelName", name}}}});
        EXPECT_TRUE(saved.ok());
        return saved.body["record"]["objectId"];
    }
    // Every row of every table of the service, to show that a command changed nothing.
    std::string snapshot() {
        auto svc = service();
        // Held until the whole dump is built, so that the rows of different tables belong to the
        // same moment.
        std::lock_guard lock(svc->lock());
        std::vector<std::string> tables;
        auto list = svc->db().prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (list.step()) tables.push_back(list.columnText(0));
        std::string all;
        for (const auto& table : tables) {
            // Builds one SQL expression per table that joins all its columns. For columns a and b
            // it is ''||','||quote("a")||','||quote("b"), and a row holding NULL and 'x' comes out
            // as ,NULL,'x'. Without quote() a single NULL would make the whole concatenation NULL
            // and hide changes in the other columns; it also keeps the number 1 apart from the
            // text '1'.
            std::string row = "''";
            auto columns = svc->db().prepare("SELECT name FROM pragma_table_info(?)");
            columns.bind(1, table);
            while (columns.step()) row += "||','||quote(\"" + columns.columnText(0) + "\")";
            // The fixed order makes two dumps comparable as plain strings; SQLite promises no
            // order without it.
            auto rows = svc->db().prepare("SELECT " + row + " FROM \"" + table + "\" ORDER BY rowid");
            all += table + ":\n";
            while (rows.step()) all += rows.columnText(0) + "\n";
        }
        return all;
    }
    std::ostringstream out, err;
};

TEST_F(OperatorCliTest, CommandsChangeWhatDevicesSeeAndSayWhatTheyDid) {
    auto a = device("a");
    auto alice = signUp(a, "alice", "13800000009");

    EXPECT_EQ(run({"set-param", "ReviewSwitch", "0"}), 0);
    // The earlier value is part of the exact text, so this also pins the seeded value of 1.
    EXPECT_EQ(out.str(), "set ReviewSwitch = 0 (was 1)\n");
    EXPECT_EQ(run({"set-param", "Notice", "维护中 请稍候"}), 0);
    // Compared with a number: the argument "0" has to be stored as JSON 0, not as the text "0".
    // The notice below isn't valid JSON and stays a text.
    EXPECT_EQ(service()->parameters()["ReviewSwitch"], 0);
    EXPECT_EQ(service()->parameters()["Notice"], "维护中 请稍候");

    EXPECT_EQ(run({"users"}), 0);
    EXPECT_NE(out.str().find("welcome"), std::string::npos);
    EXPECT_NE(out.str().find("alice"), std::string::npos);

    // Takes the value of `ok`, so a reset request that is answered with a failure doesn't count as
    // sent.
    bool sent = false;
    backend::BackendUser::requestPasswordResetWithPhoneNumber("13800000009", [&](bool ok, fnd::MaybeError) { sent = ok; }, a);
    waitFor([&] { return sent; });
    EXPECT_EQ(run({"sms"}), 0);
    EXPECT_NE(out.str().find(*service()->latestSmsCode("13800000009")), std::string::npos);

    // Channels are made and listed here; ranks and recommendations name them by id.
    EXPECT_EQ(run({"create-channel", "推荐频道", "7"}), 0) << err.str();
    EXPECT_NE(out.str().find("推荐频道"), std::string::npos);
    EXPECT_EQ(run({"channels"}), 0);
    // Each listed line starts with the id, ended by a tab, and this takes the first line's. The
    // checks on the channel's name and theme below rely on that being the channel just created.
    std::string channelId = out.str().substr(0, out.str().find('\t'));
    ASSERT_FALSE(channelId.empty());
    EXPECT_EQ(run({"add-recommend", channelId}), 0);
    EXPECT_NE(out.str().find("for channel " + channelId), std::string::npos);
    std::string picture = fnd::paths::join(fnd::paths::resourceDir(), "images/theme_channel_1.jpg");
    EXPECT_EQ(run({"add-rank", channelId, picture, "3"}), 0) << err.str();
    EXPECT_NE(out.str().find("index 3"), std::string::npos);

    auto q = backend::BackendQuery("ZTQChannelRecommend", a);
    // Asks for the channel itself along with the recommendation, since the checks below read its
    // name and theme and not just its id.
    q.includeKey("channelId");
    auto recommended = q.findObjects();
    ASSERT_TRUE(recommended.ok());
    ASSERT_EQ(recommended.value.size(), 1u);
    auto recommendedChannel = recommended.value[0]->getPointer("channelId");
    EXPECT_EQ(recommendedChannel->getString("channelName"), "推荐频道");
    EXPECT_EQ(recommendedChannel->getInt("channelThemeNo"), 7);
    EXPECT_EQ(recommendedChannel->getString("creatorNickname"), "小助手");
    auto rank = backend::BackendQuery("ZTQChannelRank", a).getFirstObject().value;
    EXPECT_EQ(rank->getInt("rankIndex"), 3);
    ASSERT_TRUE(rank->getFile("rankImage"));
    // Compares the bytes fetched through the SDK with the file on disk, which shows that the
    // picture was uploaded whole and that the rank points to it.
    EXPECT_EQ(rank->getFile("rankImage")->getData().value, *fnd::paths::readFile(picture));

    std::string seedCards = fnd::paths::join(fnd::paths::resourceDir(), "seed/cards.json");
    EXPECT_EQ(run({"import-cards", seedCards}), 0);
    // The seed had already filled the card classes, so importing the same file must replace and
    // not append: the count below stays 26 and doesn't become 52.
    EXPECT_EQ(out.str(), "imported 26 cards into TQConfig_Card and TQConfig_Card_Review (replacing 26)\n");
    EXPECT_EQ(backend::BackendQuery("TQConfig_Card", a).countObjects().value, 26);
    EXPECT_EQ(run({"import-params", file("p.json", R"({"VersionOfCardConfig": 2, "Extra": "x"})")}), 0);
    EXPECT_EQ(service()->parameters()["VersionOfCardConfig"], 2);
    EXPECT_EQ(service()->parameters()["ReviewSwitch"], 0);  // not in the file: kept
    EXPECT_EQ(run({"status"}), 0);
    EXPECT_NE(out.str().find("TQConfig_Card: 26"), std::string::npos);
}

TEST_F(OperatorCliTest, WelcomePasswordIsSetExplicitlyAlsoOnAnExistingAccount) {
    auto a = device("a");
    // Shows that the password doesn't work beforehand, so the later login can only succeed through
    // create-welcome.
    EXPECT_FALSE(backend::BackendUser::logIn("welcome", "open-sesame", a).ok());
    EXPECT_EQ(run({"create-welcome"}), 0);
    // Without a password argument the command still succeeds, but it must say that it left the
    // password alone; the repeated login attempt confirms it.
    EXPECT_NE(out.str().find("password unchanged"), std::string::npos);
    EXPECT_FALSE(backend::BackendUser::logIn("welcome", "open-sesame", a).ok());

    EXPECT_EQ(run({"create-welcome", "open-sesame"}), 0);
    EXPECT_NE(out.str().find("its password is set"), std::string::npos);
    auto in = backend::BackendUser::logIn("welcome", "open-sesame", a);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(in.value->objectId(), "welcome000");
}

// Others' skills write to an account's effects record; the welcome account never starts the
// app to make its own, so the seed gives it one, and create-welcome mends an account seeded
// without one.
TEST_F(OperatorCliTest, TheWelcomeAccountCarriesOneEffectsRecord) {
    auto svc = service();
    // Answers the id of the effects record, an empty string when the account points to none, and
    // "(dangling)" when the pointer names a record that isn't stored. It takes the lock itself on
    // each call, so callers don't hold it.
    auto effectsId = [&]() -> std::string {
        std::lock_guard lock(svc->lock());
        auto user = svc->records().get("_User", "welcome000");
        // The order matters: the field is looked up only on a user that exists, and is_object()
        // comes before value(), which throws on JSON that isn't an object. A missing field and a
        // null one both count as having no record.
        if (!user || !user->fields.contains("skillProperty") || !user->fields["skillProperty"].is_object()) return "";
        std::string id = user->fields["skillProperty"].value("objectId", "");
        return svc->records().get("TQSkillProperty", id) ? id : "(dangling)";
    };
    const std::string seeded = effectsId();
    EXPECT_FALSE(seeded.empty());
    EXPECT_NE(seeded, "(dangling)");
    EXPECT_EQ(run({"create-welcome"}), 0);
    EXPECT_EQ(effectsId(), seeded) << "an account that has one keeps it";

    {
        // The inner block releases the lock before effectsId() and the command run. The update
        // puts the account in the state of one seeded without an effects record.
        std::lock_guard lock(svc->lock());
        ASSERT_FALSE(svc->records().update("_User", "welcome000", backend::Json{{"skillProperty", nullptr}}, svc->now()).error);
    }
    ASSERT_EQ(effectsId(), "");
    EXPECT_EQ(run({"create-welcome"}), 0);
    const std::string mended = effectsId();
    EXPECT_FALSE(mended.empty());
    EXPECT_NE(mended, "(dangling)");
    // The mended account gets a newly made record; the one it was detached from isn't linked
    // again.
    EXPECT_NE(mended, seeded);
}

// Each mistake an operator can make: a clear message, a non-zero exit status, and the
// database exactly as it was (no upload, no partial import, no parameter).
struct BadInvocation {
    std::vector<std::string> args;  // "$DIR", "$CH" and the file names below are filled in
    // In these cases 2 means the command line itself is wrong (no command, an unknown one, or the
    // wrong number of arguments), and 1 means a well-formed command was refused because of a value
    // or file.
    int status;
    std::string message;
};

// What the test list and a failure show of a case: its command line.
void PrintTo(const BadInvocation& c, std::ostream* os) {
    *os << "backend";
    // The quotes keep empty and blank arguments visible: {"set-param", " ", "1"} prints as backend
    // 'set-param' ' ' '1'.
    for (const auto& a : c.args) *os << " '" << a << "'";
}

// GoogleTest accepts only letters, digits and underscores in a case name and wants each name to be
// unique, so the raw words, which hold spaces, "$" and Chinese text, go through the shared helper
// together with the index. The case without arguments is named from the word "nothing".
std::string caseName(const testing::TestParamInfo<BadInvocation>& info) {
    std::string words = info.param.args.empty() ? "nothing" : "";
    for (const auto& a : info.param.args) words += " " + a;
    return testenv::caseName(info.index, words, 26);
}

// Each case gets a fresh fixture, so nothing one invocation leaves behind can reach the next.
class CliMistakeTest : public OperatorCliTest, public testing::WithParamInterface<BadInvocation> {};

TEST_P(CliMistakeTest, IsRefusedAndChangesNothing) {
    // Valid on its own, so that $TWICE can be refused only for the repetition.
    const std::string card =
        R"({"cardNo": 1, "cardName": "白狐", "cardSkillName": "n", "cardSkillDetail": "d", "cardSkillCategory": 1,
            "cardSkillResult": "1", "cardSkillLevel": "1"})";
    // Everything here is made for every case, whether its arguments use it or not. The
    // create-channel case for a name already taken depends on that: it never mentions $CH, yet
    // needs the channel to exist. $MISSING is only a path, and no file is written for it.
    std::map<std::string, std::string> names{
        {"$DIR", env.root()},
        {"$CH", channel("已有频道")},
        {"$MISSING", fnd::paths::join(env.root(), "missing.json")},
        {"$NUMBERS", file("numbers.json", "[1,2]")},
        {"$EMPTY", file("empty.json", "[]")},
        {"$MALFORMED", file("malformed.json", "[{\"cardNo\": 1,")},
        {"$NOSKILL", file("noskill.json", R"([{"cardNo": 2, "cardName": "x", "cardSkillCategory": 1}])")},
        {"$TWICE", file("twice.json", "[" + card + "," + card + "]")},
        {"$CATEGORY", file("category.json", R"([{"cardNo": 1, "cardName": "x", "cardSkillName": "n",
            "cardSkillDetail": "d", "cardSkillCategory": 7, "cardSkillResult": "1", "cardSkillLevel": "1"}])")},
        {"$LIST", file("list.json", "[1]")},
        {"$NONAME", file("noname.json", R"({"": 1, "Fine": 2})")},
        {"$TEXT", file("text.png", "not a picture")},
        {"$PICTURE", fnd::paths::join(fnd::paths::resourceDir(), "images/theme_channel_1.jpg")},
    };
    std::vector<std::string> args;
    // Only a whole argument is replaced, never part of one. count() is asked first because
    // names[a] would add an empty entry for an ordinary word such as "status" and pass on an empty
    // argument.
    for (auto a : GetParam().args) args.push_back(names.count(a) ? names[a] : a);

    // Taken after the channel is made, or the fixture's own insert would show up as a change by
    // the command.
    auto before = snapshot();
    EXPECT_EQ(run(args), GetParam().status);
    EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
    // A refused command reports only on the error stream, so output passed on to another program
    // holds no half-finished result.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(snapshot(), before);
}

// Several cases fix the order or edge of a check. Two bad files given to import-cards yield status
// 2, so arguments are counted before a file is read. THEME_NO is tried at 0 and 51, just outside 1
// to 50, and "3x" shows that a leading digit doesn't make a whole number.
INSTANTIATE_TEST_SUITE_P(
    Bad, CliMistakeTest,
    testing::Values(
        BadInvocation{{}, 2, "usage: backend"},
        BadInvocation{{"no-such-command"}, 2, "unknown command no-such-command"},
        BadInvocation{{"status", "extra"}, 2, "too many arguments for status"},
        // Imports name their file: nothing restores the seed silently.
        BadInvocation{{"import-cards"}, 2, "too few arguments for import-cards"},
        BadInvocation{{"import-cards", "$DIR"}, 1, "is a folder"},
        BadInvocation{{"import-cards", "$MISSING"}, 1, "no such file"},
        BadInvocation{{"import-cards", "$NUMBERS"}, 1, "card 1 is not an object"},
        BadInvocation{{"import-cards", "$EMPTY"}, 1, "holds no card"},
        BadInvocation{{"import-cards", "$MALFORMED"}, 1, "malformed JSON"},
        BadInvocation{{"import-cards", "$NOSKILL"}, 1, "card 2: cardSkillName must be a text"},
        BadInvocation{{"import-cards", "$TWICE"}, 1, "card 1 is listed twice"},
        BadInvocation{{"import-cards", "$CATEGORY"}, 1, "cardSkillCategory must be 1, 2, 3 or 4"},
        BadInvocation{{"import-cards", "$NUMBERS", "$EMPTY"}, 2, "too many arguments for import-cards"},
        BadInvocation{{"import-params"}, 2, "too few arguments for import-params"},
        BadInvocation{{"import-params", "$DIR"}, 1, "is a folder"},
        BadInvocation{{"import-params", "$LIST"}, 1, "holds no object"},
        BadInvocation{{"import-params", "$NONAME"}, 1, "a parameter without a name"},
        BadInvocation{{"set-param", "Bar", "hello", "world"}, 2, "too many arguments for set-param"},
        BadInvocation{{"set-param", "Bar"}, 2, "too few arguments for set-param"},
        BadInvocation{{"set-param", " ", "1"}, 1, "the parameter name is empty"},
        BadInvocation{{"set-param", "Bad\nName", "1"}, 1, "control character"},
        // Everything is checked before the picture is uploaded.
        BadInvocation{{"add-rank", "$CH", "$PICTURE", "notanumber"}, 1, "RANK_INDEX must be a whole number: notanumber"},
        BadInvocation{{"add-rank", "$CH", "$PICTURE", "3x"}, 1, "RANK_INDEX must be a whole number: 3x"},
        BadInvocation{{"add-rank", "nosuchchannel", "$PICTURE", "1"}, 1, "no channel nosuchchannel"},
        BadInvocation{{"add-rank", "$CH", "$TEXT"}, 1, "is not a PNG, JPEG or GIF picture"},
        BadInvocation{{"add-rank", "$CH", "$DIR"}, 1, "is a folder"},
        BadInvocation{{"add-rank", "$CH", "$PICTURE", "1", "extra"}, 2, "too many arguments for add-rank"},
        BadInvocation{{"add-rank", ""}, 1, "no channel id given"},
        BadInvocation{{"add-recommend"}, 2, "too few arguments for add-recommend"},
        BadInvocation{{"add-recommend", "nosuchchannel"}, 1, "no channel nosuchchannel"},
        BadInvocation{{"create-channel", "  "}, 1, "the channel name is empty"},
        BadInvocation{{"create-channel", "新频道", "0"}, 1, "THEME_NO must be a whole number from 1 to 50: 0"},
        BadInvocation{{"create-channel", "新频道", "51"}, 1, "THEME_NO must be a whole number from 1 to 50: 51"},
        BadInvocation{{"create-channel", "已有频道"}, 1, "a channel named 已有频道 exists"},
        BadInvocation{{"create-welcome", ""}, 1, "the password is empty"},
        BadInvocation{{"create-welcome", "a", "b"}, 2, "too many arguments for create-welcome"}),
    caseName);

TEST_F(OperatorCliTest, OptionsAreCheckedAndOnlyInitMakesADatabase) {
    // A folder apart from the fixture's own database, and not created here, so the first commands
    // meet a place without any database.
    std::string fresh = fnd::paths::join(env.root(), "fresh");
    std::string database = fnd::paths::join(fresh, "backend.sqlite");
    const std::string folder = "--data_folder=" + fresh;

    EXPECT_EQ(runCommandLine({folder, "status"}), 1);
    EXPECT_NE(err.str().find("no database at " + database + ": run `backend init` first"), std::string::npos);
    EXPECT_EQ(runCommandLine({folder, "set-param", "A", "1"}), 1);
    // Option mistakes are paired with init, the one command that would create the database, so the
    // check further down that no file exists proves they are caught before the command runs.
    EXPECT_EQ(runCommandLine({folder, "--frob=1", "init"}), 2);
    EXPECT_EQ(err.str(), "unknown option --frob\n");
    EXPECT_EQ(runCommandLine({folder, "--frob", "init"}), 2);
    // The value must follow "=": the next word, init, isn't taken as the folder.
    EXPECT_EQ(runCommandLine({"--data_folder", "init"}), 2);
    EXPECT_EQ(err.str(), "option --data_folder needs a value: --data_folder=VALUE\n");
    EXPECT_EQ(runCommandLine({folder, "frob"}), 2);
    EXPECT_EQ(err.str(), "unknown command frob (`backend --help` lists the commands)\n");
    EXPECT_FALSE(fnd::paths::fileExists(database));

    EXPECT_EQ(runCommandLine({folder, "init"}), 0);
    EXPECT_NE(out.str().find("initialised " + database + ": 26 cards"), std::string::npos);
    // Repeating init on an existing database succeeds and leaves it as it is, so it can be run
    // again without harm to the data.
    EXPECT_EQ(runCommandLine({folder, "init"}), 0);
    EXPECT_NE(out.str().find("nothing changed"), std::string::npos);
    // Options are also accepted after the command. The single user is the seeded welcome account,
    // as nobody has signed up here.
    EXPECT_EQ(runCommandLine({"status", folder}), 0);
    EXPECT_NE(out.str().find("_User: 1"), std::string::npos);
    // After "--" a value may start with dashes.
    EXPECT_EQ(runCommandLine({folder, "set-param", "--", "Notice", "--维护--"}), 0);
    // No "(was ...)" follows because the parameter had no value before, unlike ReviewSwitch in the
    // first test. The text is shown in JSON quotes, where a number is printed bare.
    EXPECT_EQ(out.str(), "set Notice = \"--维护--\"\n");
    // Help needs neither a command nor a data folder, and goes to the normal output with status 0.
    EXPECT_EQ(runCommandLine({"--help"}), 0);
    EXPECT_NE(out.str().find("create-channel NAME [THEME_NO]"), std::string::npos);
}

}  // namespace
}  // namespace backendtest
