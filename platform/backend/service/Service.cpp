#include "platform/backend/service/Service.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <re2/re2.h>

#include "platform/backend/protocol/Limits.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/backend/service/records/AccessRules.h"
#include "platform/backend/service/push/ClientPushLog.h"
#include "platform/backend/service/files/FilesHandler.h"
#include "platform/backend/service/FunctionsHandler.h"
#include "platform/backend/service/store/GroupCommit.h"
#include "platform/backend/service/bounds/HeldCountsWriter.h"
#include "platform/backend/service/users/InstallationOwners.h"
#include "platform/backend/service/users/InstallationSecrets.h"
#include "platform/backend/service/bounds/LoginGuard.h"
#include "platform/backend/service/messaging/ConversationSigner.h"
#include "platform/backend/service/ParamsHandler.h"
#include "platform/backend/service/push/PushHandler.h"
#include "platform/backend/service/records/RecordArrays.h"
#include "platform/backend/service/records/RecordsHandler.h"
#include "platform/backend/service/Seeder.h"
#include "platform/backend/service/bounds/SignUpGuard.h"
#include "platform/backend/service/records/StoredWireKeys.h"
#include "platform/backend/service/users/UserAccounts.h"
#include "platform/backend/service/users/UsersHandler.h"
#include "platform/backend/service/messaging/MessagingHandler.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

namespace backend {

namespace {

// re2_match(pattern, text): linear-time matching, so no pattern can stall the service.
void re2Match(sqlite3_context* context, int, sqlite3_value** args) {
    auto text = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
    if (!text) {
        sqlite3_result_int(context, 0);
        return;
    }
    auto* re = static_cast<RE2*>(sqlite3_get_auxdata(context, 0));
    if (!re) {
        auto pattern = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
        RE2::Options options;
        options.set_log_errors(false);
        re = new RE2(pattern ? pattern : "", options);
        if (!re->ok()) {
            delete re;
            sqlite3_result_error(context, "invalid regular expression", -1);
            return;
        }
        sqlite3_set_auxdata(context, 0, re, [](void* p) { delete static_cast<RE2*>(p); });
    }
    sqlite3_result_int(context, RE2::PartialMatch(text, *re) ? 1 : 0);
}

void addFunctions(Database& db) {
    sqlite3_create_function_v2(db.handle(), "re2_match", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, re2Match,
                               nullptr, nullptr, nullptr);
}

// Readers beside the writer: enough for every core, bounded so that a crowd of callers waits
// for a connection instead of opening one each.
size_t readerCapacity() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 16); }

bool isFile(const std::string& path) { return !path.empty() && path != ":memory:" && !path.starts_with("file:"); }

const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value);
CREATE TABLE IF NOT EXISTS user_auth (userId TEXT PRIMARY KEY, salt TEXT NOT NULL, iterations INTEGER NOT NULL, hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (tokenDigest TEXT PRIMARY KEY, userId TEXT NOT NULL, createdAt REAL NOT NULL);
CREATE TABLE IF NOT EXISTS sms_outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, phone TEXT NOT NULL, code TEXT NOT NULL, purpose TEXT NOT NULL, createdAt REAL NOT NULL, used INTEGER NOT NULL DEFAULT 0, asker TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS sms_outbox_code ON sms_outbox (code, purpose);
CREATE INDEX IF NOT EXISTS sms_outbox_phone ON sms_outbox (phone, purpose);
CREATE TABLE IF NOT EXISTS sms_wrong_tries (outboxId INTEGER PRIMARY KEY, count INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS files (id TEXT PRIMARY KEY, name TEXT NOT NULL, data BLOB NOT NULL, ownerId TEXT NOT NULL DEFAULT '', createdAt REAL NOT NULL);
CREATE TABLE IF NOT EXISTS params (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS notification_targets (notificationId TEXT NOT NULL, userId TEXT NOT NULL, PRIMARY KEY (notificationId, userId));
CREATE INDEX IF NOT EXISTS notification_targets_user ON notification_targets (userId);
)SQL";

std::string contentType(const std::string& name) {
    auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "png") return "image/png";
    if (ext == "gif") return "image/gif";
    if (ext == "caf") return "audio/x-caf";
    if (ext == "json") return "application/json";
    if (ext == "txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace

ServiceConfig serviceConfigFromSettings(std::string databasePath) {
    auto settings = fnd::Settings::shared();
    ServiceConfig config;
    config.databasePath = std::move(databasePath);
    config.baseUrl = settings->get("backend_base_url");
    if (config.baseUrl.empty()) config.baseUrl = "https://backend.local";
    config.appId = settings->get("backend_app_id");
    config.clientKey = settings->get("backend_client_key");
    config.seedDir = fnd::paths::join(fnd::paths::resourceDir(), "seed");
    config.messagingSignSecret = settings->get("messaging_sign_secret");
    std::string signedSetting = settings->get("messaging_signed_conversations");
    config.signedConversations = signedSetting == "1" || signedSetting == "true";
    config.limits = ServiceLimits::fromSettings(*settings);
    config.sms = SmsLimits::fromSettings(*settings);
    config.login = LoginLimits::fromSettings(*settings);
    config.push = PushLimits::fromSettings(*settings);
    config.answers = AnswerLimits::fromSettings(*settings);
    config.signUps = SignUpLimits::fromSettings(*settings);
    config.messaging = MessagingLimits::fromSettings(*settings);
    config.numberProbes = NumberProbeLimits::fromSettings(*settings);
    config.uploads = UploadLimits::fromSettings(*settings);
    config.chat = ChatLimits::fromSettings(*settings);
    config.installations = InstallationLimits::fromSettings(*settings);
    config.storeReserve = StoreReserveLimits::fromSettings(*settings);
    return config;
}

std::string httpDate(double seconds) {
    static const fnd::DateFormatter formatter(fnd::DateFormatter::kHttpPatternGmt);
    return formatter.string(fnd::Date{std::floor(seconds)});
}

Service::Service(ServiceConfig config)
    : config_(std::move(config)),
      code_(config_.serverCode ? config_.serverCode : ServerCode::plain()),
      answers_(config_.answers),
      storeReserve_(config_.storeReserve,
                    config_.freeSpace ? config_.freeSpace : StoreReserve::folderOf(config_.databasePath)) {
    while (config_.baseUrl.ends_with("/")) config_.baseUrl.pop_back();
}

Service::~Service() {
    stop();
    if (!db_ || !writes_) return;
    // Taking the write lock writes what was answered beside the writer; the handlers go
    // before the groups, which must not reach them after.
    std::lock_guard lock(mutex_);
    writes_->setBeforeCommit(nullptr);
}

bool Service::enqueue(std::function<void()> work) {
    std::lock_guard lock(queueMutex_);
    return !stopped_ && queue_ && queue_->enqueue(std::move(work));
}

bool Service::onQueue() {
    std::lock_guard lock(queueMutex_);
    return queue_ && queue_->isCurrent();
}

void Service::stop() {
    std::shared_ptr<fnd::DispatchQueue> queue;
    {
        std::lock_guard lock(queueMutex_);
        stopped_ = true;
        queue = queue_;
    }
    // Drains and joins; from the queue's own thread it cannot wait for itself.
    if (queue) queue->stop();
}

int Service::queuedWrites() const { return writes_ ? writes_->queued() : 0; }

bool Service::stopped() {
    std::lock_guard lock(queueMutex_);
    return stopped_;
}

std::pair<std::shared_ptr<Service>, fnd::MaybeError> Service::open(ServiceConfig config) {
    std::shared_ptr<Service> service(new Service(std::move(config)));
    auto [db, error] = Database::open(service->config_.databasePath);
    if (error) return {nullptr, error};
    service->db_ = std::move(db);
    addFunctions(*service->db_);
    // The service's classes and the app's, made (or brought to the current layout) on open.
    const auto& code = service->code_;
    const std::shared_ptr<const Schema> schema(code, &code->schema);
    // A store whose lists cannot all be moved to their rows is refused before anything is written.
    for (const auto& cls : schema->classes())
        if (auto e = recordarrays::checkReadable(*service->db_, *schema, cls)) return {nullptr, e};
    if (auto e = service->createSchema()) return {nullptr, e};
    service->writes_ = std::make_unique<GroupCommit>(*service->db_, service->mutex_);
    // The window counts' ages are the service's clock's; what they hold is written within
    // about a second of it, commits or none.
    service->db_->windowTotals()->setClock([] { return fnd::Clock::shared().now(); });
    service->heldCounts_ = std::make_unique<HeldCountsWriter>(*service->db_, service->mutex_);
    {
        // The service owns the groups and outlives them.
        Service* self = service.get();
        service->writes_->setBeforeCommit([self] { self->writeAside(); });
    }
    service->records_ = std::make_unique<RecordStore>(*service->db_, service->config_.limits, schema);
    service->users_ = std::make_unique<UserAccounts>(*service);
    service->rules_ = std::make_unique<AccessRules>(code);
    {
        // The service owns both the secrets and the writes.
        GroupCommit* writes = service->writes_.get();
        service->installations_ = std::make_unique<InstallationSecrets>(
            *service->db_, [writes](std::function<void()> work) { return writes->afterCommit(std::move(work)); });
    }
    if (auto e = service->installations_->createSchema()) return {nullptr, e};
    service->logins_ = std::make_unique<LoginGuard>(*service->db_, service->config_.login);
    {
        // The service owns the guard and outlives it.
        Service* self = service.get();
        service->logins_->onDeviceRemembered(
            [self](const std::string& device) { self->deliverPush(signedInKey(device), Json::object()); });
    }
    if (auto e = service->logins_->createSchema()) return {nullptr, e};
    service->pushLog_ = std::make_unique<ClientPushLog>(*service->db_, service->config_.push);
    if (auto e = service->pushLog_->createSchema()) return {nullptr, e};
    if (code->store)
        if (auto e = code->store->createTables(*service->db_)) return {nullptr, e};
    service->signUps_ = std::make_unique<SignUpGuard>(*service->db_, service->config_.signUps);
    if (auto e = service->signUps_->createSchema()) return {nullptr, e};
    service->addHandler("records", std::make_shared<RecordsHandler>(*service));
    service->addHandler("users", std::make_shared<UsersHandler>(*service));
    service->addHandler("files", std::make_shared<FilesHandler>(*service));
    service->addHandler("push", std::make_shared<PushHandler>(*service));
    service->addHandler("params", std::make_shared<ParamsHandler>(*service));
    service->addHandler("functions", std::make_shared<FunctionsHandler>(*service));
    service->addHandler("messaging", std::make_shared<MessagingHandler>(*service));
    ConversationSigner::install(*service);
    for (const auto& cls : schema->classes())
        if (auto e = service->records_->ensureClass(cls)) return {nullptr, e};
    // What a store written under looser rules may hold: owners no sign-in stands behind, fields
    // named as the wire form's own keys; then what the app's own rules say of it.
    if (auto e = installationowners::clearUnverified(*service->db_, *service->records_, service->now())) return {nullptr, e};
    if (auto e = storedwirekeys::clear(*service->db_, *service->records_, service->now())) return {nullptr, e};
    if (code->store)
        if (auto e = code->store->bringUpToDate(*service->db_, *service->records_, service->now())) return {nullptr, e};
    if (!service->config_.seedDir.empty())
        if (auto e = Seeder::seedIfEmpty(*service, service->config_.seedDir)) return {nullptr, e};
    if (isFile(service->config_.databasePath))
        service->readers_ = std::make_unique<ReaderPool>(service->config_.databasePath, service->config_.limits,
                                                         readerCapacity(), addFunctions, schema);
    {
        std::lock_guard lock(service->queueMutex_);
        service->queue_ = fnd::DispatchQueue::serial("backend.service");
    }
    if (service->readers_) {
        // The service owns the checkpointer and outlives it.
        Service* self = service.get();
        service->checkpointer_ = Checkpointer::attach(*service->db_, service->mutex_, service->config_.databasePath,
                                                      [self](std::function<void()> work) { return self->enqueue(std::move(work)); });
    }
    return {service, std::nullopt};
}

fnd::MaybeError Service::createSchema() {
    if (auto e = db_->exec(kSchema)) return e;
    // The phone a code was asked from (its installation; empty: none), added to older stores.
    {
        auto stmt = db_->prepare("SELECT 1 FROM pragma_table_info('sms_outbox') WHERE name = 'asker'");
        if (stmt.step()) return std::nullopt;
    }
    return db_->exec("ALTER TABLE sms_outbox ADD COLUMN asker TEXT NOT NULL DEFAULT ''");
}

double Service::now() const { return fnd::Clock::shared().now(); }

void Service::addHandler(const std::string& area, std::shared_ptr<Handler> handler) {
    std::lock_guard lock(handlersMutex_);
    handlers_[area] = std::move(handler);
}

std::shared_ptr<Handler> Service::handlerFor(const std::string& area) {
    std::lock_guard lock(handlersMutex_);
    auto it = handlers_.find(area);
    return it == handlers_.end() ? nullptr : it->second;
}

void Service::installFunction(const std::string& name, Function function) {
    std::lock_guard lock(mutex_);
    functions_[name] = std::move(function);
}

std::optional<Service::Function> Service::function(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = functions_.find(name);
    if (it == functions_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::pair<Context, std::optional<Answer>>> Service::contextFor(const Request& request, const std::string& clientAddress, bool knownOnly) {
    Context context;
    context.sessionToken = request.sessionToken;
    context.clientAddress = clientAddress;
    // Nothing here writes: the installation's secret is bound only once the request is answered.
    if ((!config_.appId.empty() && request.appId != config_.appId) ||
        (!config_.clientKey.empty() && request.clientKey != config_.clientKey))
        return std::pair{context, Answer::failure(errc::kOperationForbidden, "unauthorized application")};
    if (!request.sessionToken.empty()) {
        auto user = knownOnly ? users_->knownUserForToken(request.sessionToken) : users_->userForToken(request.sessionToken);
        if (!user && knownOnly) return std::nullopt;
        // A device whose session was ended elsewhere (a password reset) may still sign in,
        // out, or ask for codes: the accounts area needs no session.
        if (!user && !request.kind.starts_with("users."))
            return std::pair{context, Answer::failure(errc::kInvalidSession, "invalid session token")};
        if (user) context.userId = *user;
    }
    // A device acts for an installation only with the installation's secret (or as the first
    // to name it); without it the request is one from no installation.
    auto proven = knownOnly ? installations_->knownAnswer(request.installationId, request.installationSecret)
                            : std::optional(installations_->standing(request.installationId, request.installationSecret) !=
                                            InstallationSecrets::Standing::kFails);
    if (!proven) return std::nullopt;
    if (*proven) context.installationId = request.installationId;
    return std::pair{context, std::optional<Answer>()};
}

namespace {

std::pair<std::string, std::string> splitKind(const std::string& kind) {
    auto dot = kind.find('.');
    return {kind.substr(0, dot), dot == std::string::npos ? "" : kind.substr(dot + 1)};
}

// Malformed input reaches JSON accessors that throw; it fails this call only.
template <class F>
auto guarded(F&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::exception& e) {
        return Answer::failure(errc::kInvalidJson, e.what());
    }
}

}  // namespace

Answer Service::dispatch(const std::string& kind, const Json& body, const Context& context) {
    // Named copies, not structured bindings: older compilers refuse capturing bindings in lambdas.
    const auto parts = splitKind(kind);
    const std::string& operation = parts.second;
    auto handler = handlerFor(parts.first);
    if (!handler) return Answer::failure(errc::kCommandUnavailable, "unknown request " + kind);
    return guarded([&] { return handler->handle(operation, body, context); });
}

std::optional<Answer> Service::answerBeside(const Request& request, const std::string& clientAddress) {
    // Inside a write, a query must see that write, and what is kept aside is written by it:
    // the writer answers.
    if (mutex_.heldByThisThread()) return std::nullopt;
    const auto parts = splitKind(request.kind);
    const std::string& operation = parts.second;
    auto handler = handlerFor(parts.first);
    if (!handler) return std::nullopt;
    const bool query = readers_ && handler->onlyReads(operation);
    if (!query && !handler->answersAside(operation)) return std::nullopt;
    auto caller = contextFor(request, clientAddress, true);
    if (!caller) return std::nullopt;
    auto& context = caller->first;
    const auto& refusal = caller->second;
    if (refusal) return refusal;
    if (!query) return guarded([&] { return handler->answerAside(operation, request.body, context); });
    // A query whose answer does not fit for want of room lets its reader go, waits its turn
    // for what it counted (boundedly) and is read again; a client's only.
    if (!clientAddress.empty()) context.answerTurn = std::make_shared<AnswerTurn>(clientAddress);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(answers_.limits().waitSeconds));
    for (;;) {
        auto lease = readers_->acquire();
        if (!lease) return std::nullopt;
        auto answer = guarded([&] { return handler->read(operation, request.body, context, lease->records()); });
        lease.reset();
        if (!context.answerTurn || !answers_.awaitTurn(*context.answerTurn, deadline)) return answer;
    }
}

void Service::writeAside() {
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard lock(handlersMutex_);
        for (const auto& [area, handler] : handlers_) handlers.push_back(handler);
    }
    for (const auto& handler : handlers) handler->writeAside();
}

Answer Service::handle(const Request& request, const std::string& clientAddress) {
    Answer answer = handleShared(request, clientAddress);
    answer.expand();
    return answer;
}

Answer Service::handleShared(const Request& request, const std::string& clientAddress) {
    // Refused before anything walks the body recursively.
    if (!limits::withinDepth(request.body))
        return Answer::failure(errc::kInvalidJson, "the request is nested more than " +
                                                       std::to_string(limits::kMaxRequestDepth) + " levels deep");
    if (auto answer = answerBeside(request, clientAddress)) return std::move(*answer);
    // The caller is told apart before the write lock, from what is already known, so the lock
    // is not held for it. The write trusts that only if no session ended in between (a bound
    // secret never changes, and one not yet bound is never known here); otherwise it asks again.
    const uint64_t ended = users_->sessionsEnded();
    auto known = mutex_.heldByThisThread() ? std::nullopt : contextFor(request, clientAddress, true);
    // A new password is hashed here too, and a login's checked: the derivation is slow on purpose.
    auto newPassword = UserAccounts::hashAhead(request);
    // The device counts as proven only when that is known already; otherwise the stricter
    // limits of a new device decide whether to check ahead, and the lock decides again.
    const UserAccounts::Origin origin{clientAddress, known && !known->second ? known->first.installationId : std::string()};
    auto passwordChecked = users_->checkAhead(request, origin, readers_.get());
    return writes_->run([&] {
        const bool trusted = known && users_->sessionsEnded() == ended;
        auto caller = trusted ? std::move(*known) : *contextFor(request, clientAddress, false);
        auto& [context, refusal] = caller;
        if (refusal) return *refusal;
        // A request naming an installation not bound yet makes one: an address makes only so many.
        // In process nothing has an address, and nothing is counted.
        const bool fresh = !trusted && !clientAddress.empty() && !context.installationId.empty() &&
                           installations_->standing(context.installationId, request.installationSecret) ==
                               InstallationSecrets::Standing::kUnbound;
        if (fresh)
            if (auto e = newinstallations::check(*db_, config_.installations, clientAddress, now()))
                return Answer::failure(e->code, e->description);
        context.newPassword = newPassword;
        context.passwordChecked = passwordChecked;
        auto answer = dispatch(request.kind, request.body, context);
        // An installation's first answered request binds its secret; one refused binds nothing.
        // One proven from what was known here is bound already.
        if (answer.ok() && !context.installationId.empty() && !trusted &&
            installations_->verify(context.installationId, request.installationSecret) && fresh)
            newinstallations::count(*db_, config_.installations, clientAddress, now());
        return answer;
    });
}

Answer Service::handleAsOperator(const std::string& kind, const Json& body) {
    std::lock_guard lock(mutex_);
    Answer answer = dispatch(kind, body, Context::operatorContext());
    answer.expand();
    return answer;
}

void Service::setPushReceiver(const std::string& installationId, const void* owner, PushReceiver receiver) {
    std::lock_guard lock(receiversMutex_);
    if (receiver) {
        receivers_[installationId][owner] = std::move(receiver);
        return;
    }
    auto it = receivers_.find(installationId);
    if (it == receivers_.end()) return;
    it->second.erase(owner);
    if (it->second.empty()) receivers_.erase(it);
}

bool Service::hasPushReceiver(const std::string& installationId) {
    std::lock_guard lock(receiversMutex_);
    auto it = receivers_.find(installationId);
    return it != receivers_.end() && !it->second.empty();
}

bool Service::deliverPush(const std::string& installationId, const Json& payload) {
    std::vector<PushReceiver> targets;
    {
        std::lock_guard lock(receiversMutex_);
        auto it = receivers_.find(installationId);
        if (it == receivers_.end()) return false;
        for (const auto& [owner, receiver] : it->second) targets.push_back(receiver);
    }
    if (targets.empty()) return false;
    // Sent from inside a write, it goes once that write is committed: whoever it tells reads it.
    if (writes_ && writes_->afterCommit([targets, payload] {
            for (const auto& receiver : targets) receiver(payload);
        }))
        return true;
    for (const auto& receiver : targets) receiver(payload);
    return true;
}

Answer Service::authorizeDevice(const Request& identity, const std::string& clientAddress) {
    std::lock_guard lock(mutex_);
    if ((!config_.appId.empty() && identity.appId != config_.appId) ||
        (!config_.clientKey.empty() && identity.clientKey != config_.clientKey))
        return Answer::failure(errc::kOperationForbidden, "unauthorized application");
    const bool fresh = !clientAddress.empty() && installations_->standing(identity.installationId, identity.installationSecret) ==
                                                     InstallationSecrets::Standing::kUnbound;
    if (fresh)
        if (auto e = newinstallations::check(*db_, config_.installations, clientAddress, now()))
            return Answer::failure(e->code, e->description);
    if (!installations_->verify(identity.installationId, identity.installationSecret))
        return Answer::failure(errc::kOperationForbidden, "the installation's secret does not match");
    if (fresh)
        if (auto e = newinstallations::count(*db_, config_.installations, clientAddress, now()))
            return Answer::failure(e->code, e->description);
    return Answer::success(Json{{"installationId", identity.installationId},
                                {"signedIn", logins_->deviceHasAccount(identity.installationId)}});
}

bool Service::installationSignedIn(const std::string& installationId) {
    std::lock_guard lock(mutex_);
    return logins_->deviceHasAccount(installationId);
}

std::vector<SmsMessage> Service::smsOutbox() {
    std::lock_guard lock(mutex_);
    std::vector<SmsMessage> out;
    auto stmt = db_->prepare("SELECT phone, code, purpose, createdAt, used FROM sms_outbox ORDER BY id");
    while (stmt.step())
        out.push_back({stmt.columnText(0), stmt.columnText(1), stmt.columnText(2), stmt.columnDouble(3), stmt.columnInt(4) != 0});
    return out;
}

std::optional<std::string> Service::latestSmsCode(const std::string& phone) {
    std::lock_guard lock(mutex_);
    auto stmt = db_->prepare("SELECT code FROM sms_outbox WHERE phone = ? ORDER BY id DESC LIMIT 1");
    stmt.bind(1, phone);
    if (!stmt.step()) return std::nullopt;
    return stmt.columnText(0);
}

fnd::MaybeError Service::setParameter(const std::string& name, const Json& value) {
    std::lock_guard lock(mutex_);
    if (name.empty()) return fnd::Error(errc::kInvalidKeyName, kBackendErrorDomain, "parameter without a name");
    return db_->exec("INSERT INTO params (name, value) VALUES (?, ?) ON CONFLICT(name) DO UPDATE SET value = excluded.value",
                     {name, value.dump()});
}

Json Service::parameters() {
    std::lock_guard lock(mutex_);
    Json out = Json::object();
    auto stmt = db_->prepare("SELECT name, value FROM params ORDER BY name");
    while (stmt.step()) {
        auto value = Json::parse(stmt.columnText(1), nullptr, false);
        out[stmt.columnText(0)] = value.is_discarded() ? Json() : value;
    }
    return out;
}

std::optional<std::string> Service::welcomeAccountId() {
    std::lock_guard lock(mutex_);
    std::string id;
    {
        auto stmt = db_->prepare("SELECT value FROM meta WHERE key = 'welcome_account'");
        if (!stmt.step()) return std::nullopt;
        id = stmt.columnText(0);
    }
    if (!records_->get("_User", id)) return std::nullopt;
    return id;
}

fnd::MaybeError Service::setWelcomeAccountId(const std::string& userId) {
    std::lock_guard lock(mutex_);
    return db_->exec("INSERT INTO meta (key, value) VALUES ('welcome_account', ?) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                     {userId});
}

std::string Service::filePathId(const std::string& path) {
    const std::string prefix = "/files/";
    if (!path.starts_with(prefix)) return {};
    std::string id = path.substr(prefix.size());
    return id.substr(0, id.find('/'));
}

Service::FileRead Service::readFile(const std::string& id, bool withBytes,
                                    const std::function<void(std::span<const uint8_t>)>& take,
                                    const std::string& clientAddress) {
    FileRead read;
    // Read on a reader, beside the writes: the write lock is never held for a download, nor
    // does a download end the open group early. Without readers (a database in memory) the
    // writer's connection reads it under the lock.
    auto lease = readers_ ? readers_->acquire() : std::nullopt;
    std::unique_lock<WriterMutex> lock;
    if (!lease) lock = std::unique_lock(mutex_);
    auto stmt = (lease ? lease->db() : *db_).prepare("SELECT name, data FROM files WHERE id = ?");
    stmt.bind(1, id);
    if (!stmt.step()) return read;
    const auto bytes = stmt.columnBlobView(1);
    read.contentType = contentType(stmt.columnText(0));
    read.length = bytes.size();
    read.status = 200;
    if (!withBytes) return read;
    auto held = std::make_shared<AnswerReservation>(answers_.open(clientAddress));
    if (!held->add(bytes.size())) {
        read.status = 503;
        return read;
    }
    take(bytes);
    read.held = std::move(held);
    return read;
}

fnd::UrlResponse Service::answerHttp(const fnd::UrlRequest& request) {
    fnd::UrlResponse response;
    response.headers["Date"] = httpDate(now());
    response.headers["Server"] = "backend";
    std::string path = request.url.substr(std::min(request.url.size(), config_.baseUrl.size()));
    auto query = path.find_first_of("?#");
    if (query != std::string::npos) path.resize(query);
    if (!path.starts_with("/files/")) {
        response.status = 200;
        return response;
    }
    auto read = readFile(filePathId(path), request.method != "HEAD",
                         [&](std::span<const uint8_t> bytes) { response.body.assign(bytes.begin(), bytes.end()); });
    response.status = read.status;
    if (read.status != 200) return response;
    response.headers["Content-Type"] = read.contentType;
    response.headers["Content-Length"] = std::to_string(read.length);
    return response;
}

}  // namespace backend
