/*
 * Carries out one operator command on an open service. run checks the command's name and argument
 * count against the table in commands(), packs the service, the arguments and both streams into a
 * Call, and returns what the table's handler answers as the exit code. Handlers that take
 * arguments check them before they write, then work through service methods, operator requests or
 * the Seeder. Results go to out, and failures go through Call::fail to err. usage and checkCommand
 * read the same table, so a row added there is both accepted and listed.
 */
#include "tools/backend/Commands.h"

#include <ctime>
#include <functional>

#include "platform/backend/service/Seeder.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Paths.h"
#include "servercode/CardCatalogue.h"
#include "tools/backend/InputChecks.h"
#include "tools/backend/SampleContent.h"

namespace backendcli {

namespace {

using backend::Json;

// What a command works with.
struct Call {
    // These members refer to what run was given, so a Call must not be kept after run returns.
    backend::Service& service;
    const std::vector<std::string>& args;  // args[0] is the command
    std::ostream& out;
    std::ostream& err;

    // A missing argument reads as an empty string, just like one given as "". A handler that must
    // tell the two apart asks has first, as createWelcome does.
    std::string arg(size_t i) const { return i < args.size() ? args[i] : std::string(); }
    bool has(size_t i) const { return i < args.size(); }
    int fail(const std::string& message) const {
        err << message << "\n";
        return kFailed;
    }
    // Both overloads print the same "error CODE: text" form and answer kFailed, so a handler can
    // return the result directly.
    int failWith(const fnd::Error& error) const { return fail("error " + std::to_string(error.code) + ": " + error.description); }
    int failWith(const backend::Answer& answer) const {
        return fail("error " + std::to_string(answer.code) + ": " + answer.message);
    }
};

struct Command {
    const char* name;
    const char* arguments;  // for the usage
    const char* help;
    // Both bounds are inclusive and count the words after the command name; checkCommand compares
    // them with args.size() - 1.
    size_t minArgs;
    size_t maxArgs;
    std::function<int(const Call&)> handler;
};

// The sample feed (SampleContent.cpp); the count is checked before anything is written.
int sample(const Call& c) {
    int users = 0;
    // arg returns by value; binding the result to a const reference keeps that temporary alive
    // until the function ends.
    const std::string& text = c.arg(1);
    // One to three digits cannot overflow std::stoi or make it throw. A value such as 0 gets
    // through here and is turned down by makeSampleContent, which tests the range before it
    // writes.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return c.fail("USERS must be a number from 1 to " + std::to_string(kMaxSampleUsers));
    users = std::stoi(text);
    // makeSampleContent takes a shared_ptr, but the service belongs to run's caller. The empty
    // deleter lets the last copy go without destroying the service.
    std::shared_ptr<backend::Service> service(&c.service, [](backend::Service*) {});
    if (auto e = makeSampleContent(service, users, c.out)) return c.failWith(*e);
    return kDone;
}

// Both init and createWelcome read from this folder, so the welcome account comes from the same
// welcome.json wherever that name is used.
std::string seedDir() { return fnd::paths::join(fnd::paths::resourceDir(), "seed"); }

// The fraction of a second is cut off. With a four-digit year the text has 19 characters, which
// fits the 32-byte buffer together with its terminator.
std::string localTime(double seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

// Builds the JSON form in which a field refers to another record. It does not check that the
// record exists, so the callers look it up first.
Json pointer(const std::string& className, const std::string& id) {
    return Json{{"__type", "Pointer"}, {"className", className}, {"objectId", id}};
}

// Every record of a class that matches, oldest first, page by page.
backend::Answer findAll(backend::Service& service, const std::string& className, const Json& where = Json::object()) {
    // The loop ends at the first page with fewer than kPage records. With 2500 matches the skips
    // are 0, 1000 and 2000, and the last page brings 500; with exactly 2000 matches a third, empty
    // page ends it.
    constexpr int64_t kPage = 1000;
    Json all = Json::array();
    for (int64_t skip = 0;; skip += kPage) {
        auto answer = service.handleAsOperator(
            "records.find",
            Json{{"className", className}, {"where", where}, {"limit", kPage}, {"skip", skip}, {"order", "createdAt"}});
        // An error on a later page drops the pages gathered so far, so the caller gets either the
        // whole list or the error.
        if (!answer.ok()) return answer;
        auto& results = answer.body["results"];
        // Moving the elements out leaves the array's length as it was, and the page-size test
        // below depends on that length.
        for (auto& r : results) all.push_back(std::move(r));
        if (static_cast<int64_t>(results.size()) < kPage) break;
    }
    backend::Answer answer;
    // The merged list sits under "results", as in the answer to a single request, so callers read
    // both in the same way.
    answer.body = Json{{"results", std::move(all)}};
    return answer;
}

// A request that fails gives nullopt just as an empty result does; the caller learns only that it
// has no record to work with.
std::optional<Json> findOne(backend::Service& service, const std::string& className, const Json& where) {
    auto answer = service.handleAsOperator("records.find",
                                           Json{{"className", className}, {"where", where}, {"limit", 1}});
    if (!answer.ok() || answer.body["results"].empty()) return std::nullopt;
    return answer.body["results"][0];
}

bool seeded(backend::Service& service) {
    // This reads the database directly and not through a request, so it takes the service's lock
    // itself. Only the presence of the row counts, not its value.
    std::lock_guard lock(service.lock());
    return service.db().prepare("SELECT value FROM meta WHERE key = 'seeded'").step();
}

// A count that fails is shown as 0, which lets status go on with the other classes.
int64_t countOf(backend::Service& service, const std::string& className) {
    auto n = service.handleAsOperator("records.count", Json{{"className", className}});
    return n.ok() ? n.body.value("count", int64_t{0}) : 0;
}

// --- database ---

int init(const Call& c) {
    const auto& path = c.service.config().databasePath;
    // A repeated init is no error: it changes nothing and still answers kDone.
    if (seeded(c.service)) {
        c.out << path << " was initialised before; nothing changed\n";
        return kDone;
    }
    if (auto e = backend::Seeder::seedIfEmpty(c.service, seedDir())) return c.failWith(*e);
    // The figures are read back from the service after seeding, so they show what is stored.
    c.out << "initialised " << path << ": " << countOf(c.service, "TQConfig_Card") << " cards, "
          << c.service.parameters().size() << " online parameters, welcome account\n";
    return kDone;
}

int status(const Call& c) {
    c.out << "database: " << c.service.config().databasePath << "\n";
    c.out << "base URL: " << c.service.config().baseUrl << "\n";
    std::vector<std::string> classes;
    {
        // The lock is held just while the table names are read. They are collected in a list so
        // that the counting requests below run after it is released.
        std::lock_guard lock(c.service.lock());
        // The table of a class has its name with c_ in front, and substr(name, 3) cuts that off:
        // c_TQChannel gives TQChannel. A bare underscore in LIKE matches any character, so without
        // the escape a table named cards would be listed too.
        auto stmt = c.service.db().prepare(
            "SELECT substr(name, 3) FROM sqlite_master WHERE type = 'table' AND name LIKE 'c\\_%' ESCAPE '\\' ORDER BY name");
        while (stmt.step()) classes.push_back(stmt.columnText(0));
    }
    for (const auto& cls : classes) c.out << "  " << cls << ": " << countOf(c.service, cls) << "\n";
    c.out << "online parameters: " << c.service.parameters().dump() << "\n";
    c.out << "SMS messages: " << c.service.smsOutbox().size() << "\n";
    return kDone;
}

// --- catalogue and parameters ---

int importCards(const Call& c) {
    // This tells a missing file, a folder and a special file apart in plain words; the contents
    // are judged by the import itself.
    if (auto problem = checkReadableFile(c.arg(1))) return c.fail(*problem);
    auto imported = servercode::cards::import(c.service, c.arg(1));
    if (imported.error) return c.fail(imported.error->description + "; the catalogue is unchanged");
    c.out << "imported " << imported.value.count << " cards into TQConfig_Card and TQConfig_Card_Review (replacing "
          << imported.value.replaced << ")\n";
    return kDone;
}

int importParams(const Call& c) {
    if (auto problem = checkReadableFile(c.arg(1))) return c.fail(*problem);
    auto imported = backend::Seeder::importParameters(c.service, c.arg(1));
    if (imported.error) return c.fail(imported.error->description + "; no parameter changed");
    c.out << "set " << imported.value.count << " online parameters from " << c.arg(1) << "\n";
    return kDone;
}

int setParam(const Call& c) {
    const std::string name = c.arg(1);
    if (auto problem = checkName("the parameter name", name)) return c.fail(*problem);
    // A value that reads as JSON (a number, true, a list, "quoted") is stored as that, else as text.
    auto value = Json::parse(c.arg(2), nullptr, false);
    // With exceptions turned off, parse marks text that is not JSON as discarded. So 5 is stored
    // as a number, on as the text on, and "5" with its quotes as the text 5.
    if (value.is_discarded()) value = c.arg(2);
    // This is a copy, so the old value can still be printed after setParameter has replaced it.
    auto before = c.service.parameters();
    if (auto e = c.service.setParameter(name, value)) return c.failWith(*e);
    c.out << "set " << name << " = " << value.dump();
    if (before.contains(name)) c.out << " (was " << before[name].dump() << ")";
    c.out << "\n";
    return kDone;
}

int params(const Call& c) {
    c.out << c.service.parameters().dump(2) << "\n";
    return kDone;
}

// --- accounts ---

int createWelcome(const Call& c) {
    // Through arg a missing password and an empty one look the same. Asking has keeps them apart:
    // none is allowed, an empty one is refused.
    const bool withPassword = c.has(1);
    if (withPassword && c.arg(1).empty()) return c.fail("the password is empty; give none to keep the account closed");
    auto welcome = backend::Seeder::createWelcomeAccount(c.service, fnd::paths::join(seedDir(), "welcome.json"), c.arg(1));
    if (welcome.error) return c.failWith(*welcome.error);
    const auto& w = welcome.value;
    // The flags created and passwordSet give four endings. For an account that was there already,
    // with no password given, the line reads "welcome account ID exists; password unchanged".
    c.out << (w.created ? "created welcome account " : "welcome account ") << w.objectId
          << (w.created ? "" : " exists") << (w.passwordSet ? "; its password is set" : "")
          << (!w.created && !w.passwordSet ? "; password unchanged" : "")
          << (w.created && !w.passwordSet ? "; it has no password, so nobody can sign in as it" : "") << "\n";
    return kDone;
}

int users(const Call& c) {
    auto answer = findAll(c.service, "_User");
    if (!answer.ok()) return c.failWith(answer);
    // value() fills in the default where a record lacks the field, so each line keeps its
    // tab-separated columns.
    for (const auto& u : answer.body["results"])
        c.out << u.value("objectId", "") << "\t" << u.value("username", "") << "\t" << u.value("nickname", "") << "\t"
              << u.value("mobilePhoneNumber", "") << (u.value("mobilePhoneVerified", false) ? " (verified)" : "") << "\n";
    return kDone;
}

// Times are shown in the time zone of the machine that runs the handler, which is the server's
// when the command came over the network.
int sms(const Call& c) {
    for (const auto& m : c.service.smsOutbox())
        c.out << localTime(m.createdAt) << "\t" << m.phone << "\t" << m.purpose << "\t" << m.code << (m.used ? "\tused" : "")
              << "\n";
    return kDone;
}

// --- channels ---

int channels(const Call& c) {
    auto answer = findAll(c.service, "TQChannel");
    if (!answer.ok()) return c.failWith(answer);
    for (const auto& ch : answer.body["results"])
        c.out << ch.value("objectId", "") << "\t" << ch.value("channelName", "") << "\t"
              << ch.value("channelContentSum", int64_t{0}) << " posts\t" << ch.value("creatorNickname", "") << "\n";
    return kDone;
}

constexpr int64_t kThemes = 50;  // built-in channel pictures theme_channel_1 … _50

int createChannel(const Call& c) {
    const std::string name = c.arg(1);
    if (auto problem = checkName("the channel name", name)) return c.fail(*problem);
    // Picture 1 is used when THEME_NO is left out; a number that is given must lie within 1 to
    // kThemes.
    int64_t theme = 1;
    if (c.has(2)) {
        auto n = parseWholeNumber(c.arg(2));
        if (!n || *n < 1 || *n > kThemes)
            return c.fail("THEME_NO must be a whole number from 1 to " + std::to_string(kThemes) + ": " + c.arg(2));
        theme = *n;
    }
    if (auto same = findOne(c.service, "TQChannel", Json{{"channelName", name}}))
        return c.fail("a channel named " + name + " exists: " + same->value("objectId", ""));
    // The owner is the account whose username is welcome. It is looked up before the save, so
    // without it no channel is written.
    auto welcome = findOne(c.service, "_User", Json{{"username", "welcome"}});
    if (!welcome) return c.fail("no welcome account to own the channel: run `backend create-welcome` first");
    // The creator's nickname and card fields are copied into the channel beside the pointer. The
    // channels command prints creatorNickname from this copy and does not look up the account.
    Json channel{{"channelName", name},
                 {"creator", pointer("_User", welcome->value("objectId", ""))},
                 {"creatorNickname", welcome->value("nickname", "")},
                 {"creatorCardNo", welcome->value("cardNo", int64_t{0})},
                 {"creatorCardNumber", welcome->value("cardNumber", "")},
                 {"isSpecial", 0},
                 {"channelContentSum", 0},
                 {"channelThemeNo", theme}};
    auto saved = c.service.handleAsOperator("records.save", Json{{"className", "TQChannel"}, {"changes", channel}});
    if (!saved.ok()) return c.failWith(saved);
    c.out << "created channel " << saved.body["record"].value("objectId", "") << " \"" << name << "\" (theme " << theme
          << ")\n";
    return kDone;
}

// A rank or a recommendation of an existing channel; everything is checked before the
// picture is uploaded.
int addChannelEntry(const Call& c, const std::string& className) {
    const std::string channelId = c.arg(1);
    if (channelId.empty()) return c.fail("no channel id given");
    // An unset index means that no rankIndex field is written, which is not the same as an index
    // of 0.
    std::optional<int64_t> index;
    // The index is the third argument, so to give one without a picture the operator passes "" as
    // IMAGE_FILE. The table allows add-recommend a single argument, so for that command both stay
    // unset.
    if (c.has(3)) {
        index = parseWholeNumber(c.arg(3));
        if (!index) return c.fail("RANK_INDEX must be a whole number: " + c.arg(3));
    }
    fnd::Data picture;
    const std::string image = c.arg(2);
    if (!image.empty())
        if (auto problem = readPicture(image, picture)) return c.fail(*problem);
    if (!findOne(c.service, "TQChannel", Json{{"objectId", channelId}}))
        return c.fail("no channel " + channelId + " (`backend channels` lists them)");

    Json changes{{"channelId", pointer("TQChannel", channelId)}};
    if (index) changes["rankIndex"] = *index;
    if (!image.empty()) {
        // Only the last part of the path is sent as the file's name: pics/cat.png becomes cat.png,
        // and a path without a slash is used whole.
        auto slash = image.rfind('/');
        // The request is JSON, which cannot carry raw bytes, so the picture travels as base64
        // text.
        auto upload = c.service.handleAsOperator(
            "files.upload", Json{{"name", slash == std::string::npos ? image : image.substr(slash + 1)},
                                 {"data", fnd::base64::encode(picture)}});
        if (!upload.ok()) return c.failWith(upload);
        // The upload's whole answer becomes the field's value, and the url printed at the end is
        // read from it. This is why the upload has to come before the save.
        changes["rankImage"] = upload.body;
    }
    auto saved = c.service.handleAsOperator("records.save", Json{{"className", className}, {"changes", changes}});
    if (!saved.ok()) return c.failWith(saved);
    c.out << "added " << className << " " << saved.body["record"].value("objectId", "") << " for channel " << channelId;
    if (index) c.out << ", index " << *index;
    if (!image.empty()) c.out << ", picture " << changes["rankImage"].value("url", "");
    c.out << "\n";
    return kDone;
}

// The table is built on the first call and lives until the program ends, so pointers into it stay
// valid.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"init", "", "create the database and seed it once (cards, parameters, welcome account)", 0, 0, init},
        {"status", "", "database, record counts, parameters", 0, 0, status},
        {"import-cards", "FILE", "replace the card catalogue (TQConfig_Card and TQConfig_Card_Review) by a JSON list",
         1, 1, importCards},
        {"import-params", "FILE", "set the online parameters of a JSON object (others are kept)", 1, 1, importParams},
        {"set-param", "NAME VALUE", "one online parameter (VALUE as JSON, else as text; quote spaces)", 2, 2, setParam},
        {"params", "", "list the online parameters", 0, 0, params},
        {"create-welcome", "[PASSWORD]",
         "the operator's welcome account; a PASSWORD is set on it, also on an existing one", 0, 1, createWelcome},
        {"users", "", "list the accounts", 0, 0, users},
        {"sms", "", "list the SMS outbox", 0, 0, sms},
        {"sample", "USERS", "sample accounts with activities, likes and comments (a living feed to try)", 1, 1, sample},
        {"channels", "", "list the channels (id, name, posts, creator)", 0, 0, channels},
        {"create-channel", "NAME [THEME_NO]", "a channel owned by the welcome account (built-in picture 1-50, default 1)",
         1, 2, createChannel},
        {"add-rank", "CHANNEL_ID [IMAGE_FILE] [RANK_INDEX]",
         "rank a channel (IMAGE_FILE a PNG/JPEG/GIF; \"\" for none)", 1, 3,
         [](const Call& c) { return addChannelEntry(c, "ZTQChannelRank"); }},
        {"add-recommend", "CHANNEL_ID", "recommend a channel", 1, 1,
         [](const Call& c) { return addChannelEntry(c, "ZTQChannelRecommend"); }},
    };
    return table;
}

// The name must match exactly, including case; nullptr means that no row has it.
const Command* findCommand(const std::string& name) {
    for (const auto& c : commands())
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

void usage(std::ostream& out) {
    out << "usage: backend [--data_folder=DIR] [--SETTING=VALUE ...] COMMAND [ARGS]\n";
    // serve has no row in the table, so its lines are written by hand here, and checkCommand would
    // answer that it is unknown.
    out << "  serve [--listen HOST:PORT]            serve the data folder's backend to devices over HTTP and\n"
           "                                        WebSocket (loopback by default) until SIGINT/SIGTERM\n";
    for (const auto& c : commands()) {
        std::string head = std::string(c.name) + (*c.arguments ? " " : "") + c.arguments;
        // Help texts start 38 characters after the indent: "status" gets 32 spaces. A longer head,
        // such as the 45 characters of add-rank, gets one space; without the test the unsigned
        // subtraction would wrap to a huge count.
        out << "  " << head << std::string(head.size() < 38 ? 38 - head.size() : 1, ' ') << c.help << "\n";
    }
}

int checkCommand(const std::vector<std::string>& args, std::ostream& err) {
    if (args.empty()) {
        usage(err);
        return kUsage;
    }
    const Command* command = findCommand(args[0]);
    if (!command) {
        err << "unknown command " << args[0] << " (`backend --help` lists the commands)\n";
        return kUsage;
    }
    // args is not empty at this point, so the subtraction cannot wrap. For "set-param x" it gives
    // 1, below the minimum of 2, and the message says too few.
    size_t given = args.size() - 1;
    if (given < command->minArgs || given > command->maxArgs) {
        err << (given < command->minArgs ? "too few" : "too many") << " arguments for " << command->name
            << "\nusage: backend " << command->name << (*command->arguments ? " " : "") << command->arguments << "\n";
        return kUsage;
    }
    return kDone;
}

bool createsDatabase(const std::string& command) { return command == "init"; }

int run(backend::Service& service, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // kDone is 0, so the branch is taken only when the check failed, and by then its message is
    // already on err.
    if (int code = checkCommand(args, err)) return code;
    // The check above has found the name in the table, so findCommand cannot answer nullptr here.
    return findCommand(args[0])->handler(Call{service, args, out, err});
}

}  // namespace backendcli
