#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/store/Checkpointer.h"
#include "platform/backend/service/Context.h"
#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/Faults.h"
#include "platform/backend/service/Handler.h"
#include "platform/backend/service/bounds/AnswerBudget.h"
#include "platform/backend/service/bounds/LoginLimits.h"
#include "platform/backend/service/bounds/NewInstallations.h"
#include "platform/backend/service/bounds/NumberProbes.h"
#include "platform/backend/service/bounds/PushLimits.h"
#include "platform/backend/service/messaging/ChatQuota.h"
#include "platform/backend/service/messaging/MessagingLimits.h"
#include "platform/backend/service/store/ReaderPool.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/backend/service/bounds/ServiceLimits.h"
#include "platform/backend/service/bounds/SignUpLimits.h"
#include "platform/backend/service/bounds/SmsLimits.h"
#include "platform/backend/service/bounds/StoreReserve.h"
#include "platform/backend/service/bounds/UploadQuota.h"
#include "platform/backend/service/store/WriterMutex.h"
#include "platform/backend/service/hooks/ServerCode.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UrlSession.h"

namespace backend {

class AccessRules;
class ClientPushLog;
class GroupCommit;
class HeldCountsWriter;
class InstallationSecrets;
class LoginGuard;
class SignUpGuard;
class UserAccounts;

struct ServiceConfig {
    std::string databasePath;
    std::string baseUrl = "https://backend.local";
    std::string appId;      // empty: any application may call
    std::string clientKey;  // empty: any key
    std::string seedDir;    // seed files for an empty database; empty: no seeding
    // The server secret of "conv_sign"; empty: the function refuses to sign.
    std::string messagingSignSecret;
    // Opening a messaging client and starting a conversation need a valid signature.
    bool signedConversations = false;
    ServiceLimits limits;
    SmsLimits sms;
    LoginLimits login;
    PushLimits push;
    AnswerLimits answers;
    SignUpLimits signUps;
    MessagingLimits messaging;
    NumberProbeLimits numberProbes;
    UploadLimits uploads;
    ChatLimits chat;
    InstallationLimits installations;
    StoreReserveLimits storeReserve;
    // The free space of the disk that holds the store; unset: read from the store's folder.
    StoreReserve::FreeSpace freeSpace;
    // The app's server side, registered as the service opens; none: a plain records service.
    std::shared_ptr<const ServerCode> serverCode;
};

// The service of this machine as the settings describe it (application keys, base URL,
// messaging signatures, limits), on the database at `databasePath`, seeded from
// resources/seed when empty. It runs no app's server code until one is set.
ServiceConfig serviceConfigFromSettings(std::string databasePath);

struct SmsMessage {
    std::string phone;
    std::string code;
    std::string purpose;  // "reset" or "verify"
    double createdAt = 0;
    bool used = false;
};

// The backend service on one SQLite file. handle() may be called from any thread. Writes are
// serialised under one lock on one connection; those queued together share a transaction
// (GroupCommit) and each is answered once that is committed; queries of
// records run beside them on a pool of reader connections, each from one committed state.
// The in-process transport calls it on the service's own queue.
//
// Life: whoever opens the service owns it and stops it (stop(), also run by the destructor)
// before letting go; stop() finishes the queued work and joins the queue's thread. Work on
// the queue never holds the service itself, so the service is never destroyed on its own queue.
class Service : public std::enable_shared_from_this<Service> {
public:
    using Function = std::function<Answer(const Json& params, const Context& context)>;
    using PushReceiver = std::function<void(const Json& payload)>;

    static std::pair<std::shared_ptr<Service>, fnd::MaybeError> open(ServiceConfig config);
    ~Service();

    // `clientAddress`: where the request came from (the server's peer address; empty in
    // process), which the limits on failed logins count by.
    Answer handle(const Request& request, const std::string& clientAddress = {});
    // The same, an answer that shows a record in several places holding it once
    // (Answer::shared): for the transports, which write or decode each record once.
    Answer handleShared(const Request& request, const std::string& clientAddress = {});
    // The operator's calls (CLI, seeding, tests): every access rule waived.
    Answer handleAsOperator(const std::string& kind, const Json& body);

    const ServiceConfig& config() const { return config_; }
    // The app's server side it runs (a plain one when none was registered).
    const ServerCode& serverCode() const { return *code_; }
    // Background work, in order, on the service's own thread; false once the service stopped.
    bool enqueue(std::function<void()> work);
    bool onQueue();  // the calling thread is the service's own
    // Finishes the queued work, then takes no more. Idempotent.
    void stop();
    bool stopped();
    // Writes waiting for the write lock, their callers already told apart.
    int queuedWrites() const;
    Faults& faults() { return faults_; }
    double now() const;

    // Areas; a later area (messaging) adds its handler here.
    void addHandler(const std::string& area, std::shared_ptr<Handler> handler);
    void installFunction(const std::string& name, Function function);
    std::optional<Function> function(const std::string& name);

    // Devices running in this process that take remote notifications.
    void setPushReceiver(const std::string& installationId, const void* owner, PushReceiver receiver);
    // True when at least one receiver took the payload.
    bool deliverPush(const std::string& installationId, const Json& payload);
    // Whether a receiver is set for the installation now.
    bool hasPushReceiver(const std::string& installationId);
    // A device's push line (a server's WebSocket) names its installation with a request of
    // the protocol: the application must be this one and the installation's secret must hold
    // (a new installation counts against `clientAddress`'s, like one a request makes).
    // Answers {"installationId", "signedIn"} or the refusal; "signedIn": whether an account
    // was ever made or signed into on the installation.
    Answer authorizeDevice(const Request& identity, const std::string& clientAddress = {});
    // Whether an account was ever made or signed into on the installation.
    bool installationSignedIn(const std::string& installationId);
    // The receiver told (once the write is committed) when an account is made or signed into
    // on the installation: a push line then belongs to it.
    static std::string signedInKey(const std::string& installationId) { return "signedIn:" + installationId; }

    // Operator views.
    std::vector<SmsMessage> smsOutbox();
    std::optional<std::string> latestSmsCode(const std::string& phone);
    fnd::MaybeError setParameter(const std::string& name, const Json& value);
    Json parameters();
    // The account the operator made as the welcome account (not any account that took the
    // name): empty when there is none, or it is gone.
    std::optional<std::string> welcomeAccountId();
    fnd::MaybeError setWelcomeAccountId(const std::string& userId);

    // Files served under the base URL, and a plain GET of anything else under it (the
    // answer's "Date" header is the service's clock).
    fnd::UrlResponse answerHttp(const fnd::UrlRequest& request);
    // A stored file read for a download: its bytes handed to `take` once, where the store holds
    // them (so the body is their one copy), after they were counted in the answer budget
    // (`held`, for the caller to keep until the body is written). Status 404 when there is no
    // such file, 503 when the budget is full; nothing taken then, nor for `withBytes` false.
    struct FileRead {
        int status = 404;
        std::string contentType;
        size_t length = 0;
        std::shared_ptr<const void> held;
    };
    // `clientAddress`: the prefix the bytes count for in the answer budget (none in process).
    FileRead readFile(const std::string& id, bool withBytes, const std::function<void(std::span<const uint8_t>)>& take,
                      const std::string& clientAddress = {});
    // The file id of a path under the base URL ("/files/<id>/<name>"); empty for any other path.
    static std::string filePathId(const std::string& path);

    // Internals shared by the handlers (hold lock() while using them).
    WriterMutex& lock() { return mutex_; }
    Database& db() { return *db_; }
    RecordStore& records() { return *records_; }
    UserAccounts& users() { return *users_; }
    AccessRules& rules() { return *rules_; }
    LoginGuard& logins() { return *logins_; }
    ClientPushLog& pushLog() { return *pushLog_; }
    // What the answers being made or written hold of memory, shared by every thread.
    const AnswerBudget& answers() const { return answers_; }
    // The free disk kept under the store: every path that stores something new passes it.
    const StoreReserve& storeReserve() const { return storeReserve_; }
    SignUpGuard& signUps() { return *signUps_; }

private:
    explicit Service(ServiceConfig config);
    fnd::MaybeError createSchema();
    std::shared_ptr<Handler> handlerFor(const std::string& area);
    Answer dispatch(const std::string& kind, const Json& body, const Context& context);
    // The caller (or the refusal). `knownOnly`: from what is already known, without touching
    // the database; empty when that is not enough.
    std::optional<std::pair<Context, std::optional<Answer>>> contextFor(const Request& request, const std::string& clientAddress,
                                                                     bool knownOnly);
    // A request answered beside the writer: a query on a reader connection, or one its handler
    // answers aside. Empty when the writer must answer it (neither, the caller not known yet,
    // or this thread inside a write).
    std::optional<Answer> answerBeside(const Request& request, const std::string& clientAddress);
    // Under the write lock: what every handler answered beside the writer, written.
    void writeAside();

    ServiceConfig config_;
    std::shared_ptr<const ServerCode> code_;
    AnswerBudget answers_;
    StoreReserve storeReserve_;
    WriterMutex mutex_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<ReaderPool> readers_;  // none for a database that is not a file
    std::shared_ptr<Checkpointer> checkpointer_;  // goes before the writer's connection
    std::unique_ptr<GroupCommit> writes_;         // goes before the writer's connection
    std::unique_ptr<HeldCountsWriter> heldCounts_;  // goes before the groups
    std::unique_ptr<RecordStore> records_;
    std::unique_ptr<UserAccounts> users_;
    std::unique_ptr<AccessRules> rules_;
    std::unique_ptr<InstallationSecrets> installations_;
    std::unique_ptr<LoginGuard> logins_;
    std::unique_ptr<ClientPushLog> pushLog_;
    std::unique_ptr<SignUpGuard> signUps_;
    std::mutex handlersMutex_;
    std::map<std::string, std::shared_ptr<Handler>> handlers_;
    std::map<std::string, Function> functions_;
    std::mutex receiversMutex_;
    std::map<std::string, std::map<const void*, PushReceiver>> receivers_;
    Faults faults_;
    std::mutex queueMutex_;
    std::shared_ptr<fnd::DispatchQueue> queue_;
    bool stopped_ = false;
};

// RFC 7231 form of an instant ("Sun, 13 Dec 2015 08:00:00 GMT").
std::string httpDate(double seconds);

}  // namespace backend
