#include "tools/backend/Commands.h"

#include <ctime>
#include <map>

#include "platform/backend/service/QueryCompiler.h"
#include "platform/backend/service/Seeder.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"

namespace backendcli {

namespace {

using backend::Json;

std::string seedFile(const std::string& name) {
    return fnd::paths::join(fnd::paths::join(fnd::paths::resourceDir(), "seed"), name);
}

std::string arg(const std::vector<std::string>& args, size_t i, const std::string& fallback = {}) {
    return i < args.size() ? args[i] : fallback;
}

int report(const fnd::MaybeError& error, std::ostream& err) {
    if (!error) return 0;
    err << "error " << error->code << ": " << error->description << "\n";
    return 1;
}

int reportAnswer(const backend::Answer& answer, std::ostream& err) {
    if (answer.ok()) return 0;
    err << "error " << answer.code << ": " << answer.message << "\n";
    return 1;
}

std::string localTime(double seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

backend::Answer find(backend::Service& service, const std::string& className, Json where = Json::object()) {
    return service.handleAsOperator("records.find",
                                    Json{{"className", className}, {"where", where}, {"limit", 1000}, {"order", "createdAt"}});
}

Json pointer(const std::string& className, const std::string& id) {
    return Json{{"__type", "Pointer"}, {"className", className}, {"objectId", id}};
}

// A channel must exist before it is ranked or recommended.
bool channelExists(backend::Service& service, const std::string& id) {
    auto answer = find(service, "TQChannel", Json{{"objectId", id}});
    return answer.ok() && !answer.body["results"].empty();
}

int addChannelEntry(backend::Service& service, const std::string& className, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err) {
    std::string channelId = arg(args, 1);
    if (channelId.empty()) {
        err << "usage: backend " << args[0] << " CHANNEL_ID" << (className == "ZTQChannelRank" ? " [IMAGE_FILE] [RANK_INDEX]" : "")
            << "\n";
        return 2;
    }
    if (!channelExists(service, channelId)) {
        err << "no channel " << channelId << "\n";
        return 1;
    }
    Json changes{{"channelId", pointer("TQChannel", channelId)}};
    if (className == "ZTQChannelRank") {
        std::string image = arg(args, 2);
        if (!image.empty()) {
            auto bytes = fnd::paths::readFile(image);
            if (!bytes) {
                err << "cannot read " << image << "\n";
                return 1;
            }
            auto slash = image.rfind('/');
            auto upload = service.handleAsOperator(
                "files.upload", Json{{"name", slash == std::string::npos ? image : image.substr(slash + 1)},
                                     {"data", fnd::base64Encode(*bytes)}});
            if (int code = reportAnswer(upload, err)) return code;
            changes["rankImage"] = upload.body;
        }
        std::string index = arg(args, 3);
        if (!index.empty()) changes["rankIndex"] = std::stoll(index);
    }
    auto saved = service.handleAsOperator("records.save", Json{{"className", className}, {"changes", changes}});
    if (int code = reportAnswer(saved, err)) return code;
    out << saved.body["record"]["objectId"].get<std::string>() << "\n";
    return 0;
}

int status(backend::Service& service, std::ostream& out) {
    out << "database: " << service.config().databasePath << "\n";
    out << "base URL: " << service.config().baseUrl << "\n";
    std::vector<std::string> classes;
    {
        std::lock_guard lock(service.lock());
        auto stmt = service.db().prepare("SELECT substr(name, 3) FROM sqlite_master WHERE type = 'table' AND name LIKE 'c\\_%' ESCAPE '\\' ORDER BY name");
        while (stmt.step()) classes.push_back(stmt.columnText(0));
    }
    for (const auto& c : classes) {
        auto n = service.handleAsOperator("records.count", Json{{"className", c}});
        out << "  " << c << ": " << (n.ok() ? n.body.value("count", int64_t{0}) : -1) << "\n";
    }
    out << "online parameters: " << service.parameters().dump() << "\n";
    out << "SMS messages: " << service.smsOutbox().size() << "\n";
    return 0;
}

}  // namespace

void usage(std::ostream& out) {
    out << "usage: backend [--data_folder=DIR] COMMAND [ARGS]\n"
           "  init                          create the database and seed it (cards, parameters, welcome account)\n"
           "  status                        database, record counts, parameters\n"
           "  import-cards [FILE]           card catalogue into TQConfig_Card and TQConfig_Card_Review\n"
           "  import-params [FILE]          online parameters from a JSON object\n"
           "  set-param NAME VALUE          one online parameter (VALUE as JSON, else as text)\n"
           "  params                        list the online parameters\n"
           "  create-welcome [PASSWORD]     the operator's welcome account (prints its object id)\n"
           "  users                         list the accounts\n"
           "  sms                           list the SMS outbox\n"
           "  add-rank CHANNEL_ID [IMAGE_FILE] [RANK_INDEX]\n"
           "  add-recommend CHANNEL_ID\n";
}

int run(backend::Service& service, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string command = arg(args, 0);
    if (command == "init") {
        if (int code = report(backend::Seeder::seedIfEmpty(service, fnd::paths::join(fnd::paths::resourceDir(), "seed")), err))
            return code;
        out << "initialised " << service.config().databasePath << "\n";
        return 0;
    }
    if (command == "status") return status(service, out);
    if (command == "import-cards") return report(backend::Seeder::importCards(service, arg(args, 1, seedFile("cards.json"))), err);
    if (command == "import-params")
        return report(backend::Seeder::importParameters(service, arg(args, 1, seedFile("parameters.json"))), err);
    if (command == "set-param") {
        if (args.size() < 3) {
            err << "usage: backend set-param NAME VALUE\n";
            return 2;
        }
        auto value = Json::parse(args[2], nullptr, false);
        if (value.is_discarded()) value = args[2];
        return report(service.setParameter(args[1], value), err);
    }
    if (command == "params") {
        out << service.parameters().dump(2) << "\n";
        return 0;
    }
    if (command == "create-welcome") {
        auto [id, error] = backend::Seeder::createWelcomeAccount(service, seedFile("welcome.json"), arg(args, 1));
        if (int code = report(error, err)) return code;
        out << id << "\n";
        return 0;
    }
    if (command == "users") {
        auto answer = find(service, "_User");
        if (int code = reportAnswer(answer, err)) return code;
        for (const auto& u : answer.body["results"])
            out << u.value("objectId", "") << "\t" << u.value("username", "") << "\t" << u.value("nickname", "") << "\t"
                << u.value("mobilePhoneNumber", "") << (u.value("mobilePhoneVerified", false) ? " (verified)" : "") << "\n";
        return 0;
    }
    if (command == "sms") {
        for (const auto& m : service.smsOutbox())
            out << localTime(m.createdAt) << "\t" << m.phone << "\t" << m.purpose << "\t" << m.code
                << (m.used ? "\tused" : "") << "\n";
        return 0;
    }
    if (command == "add-rank") return addChannelEntry(service, "ZTQChannelRank", args, out, err);
    if (command == "add-recommend") return addChannelEntry(service, "ZTQChannelRecommend", args, out, err);
    usage(err);
    return 2;
}

}  // namespace backendcli
