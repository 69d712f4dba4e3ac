/*
 * Runs the life of an account: sign-up, login by name or phone number, sessions, password changes,
 * and SMS codes that reset a password or verify a number. Slow password work is done ahead by
 * hashAhead() and checkAhead(); the calls under the write lock take those results only if they
 * still fit. A session lives in the database under its token's digest, with a cache in front that
 * must be emptied whenever sessions end. SMS codes pass from requestSms() through the outbox table
 * to takeCode(), and each attempt is counted by who asks.
 */
#include "platform/backend/service/users/UserAccounts.h"

#include <openssl/crypto.h>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/AccessRules.h"
#include "platform/backend/service/store/Digest.h"
#include "platform/backend/service/bounds/LoginGuard.h"
#include "platform/backend/service/users/PasswordHasher.h"
#include "platform/backend/service/store/Random.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/bounds/SignUpGuard.h"
#include "platform/backend/service/bounds/WindowCounts.h"

namespace backend {

namespace {
fnd::Error error(int64_t code, const std::string& text) { return fnd::Error(code, kBackendErrorDomain, text); }

// A missing key and a value of another type both read as empty, so {"username": 5} is answered
// like a sign-up without a username.
std::string stringField(const Json& fields, const char* key) {
    auto it = fields.find(key);
    return it != fields.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Sessions are stored, cached and looked up by this digest, so the three must keep using the same
// function.
std::string digest(const std::string& token) { return sha256Hex(token); }

// Takes the record store as a parameter so that the same lookup serves the service's own store and
// a pooled reader's. A failed query looks the same to the caller as no match.
std::optional<StoredRecord> findIn(RecordStore& records, const std::string& field, const std::string& value) {
    QuerySpec q;
    q.className = "_User";
    q.where = Json{{field, value}};
    q.limit = 1;
    auto found = records.find(q);
    if (found.error || found.value.empty()) return std::nullopt;
    return found.value.front();
}

// The account's stored hash; empty when it has none.
PasswordHash storedHash(Database& db, const std::string& userId) {
    auto stmt = db.prepare("SELECT salt, iterations, hash FROM user_auth WHERE userId = ?");
    stmt.bind(1, userId);
    PasswordHash stored;
    // Without a row the result keeps 0 iterations and an empty hash, which
    // PasswordHasher::verify() refuses for whatever password is given.
    if (stmt.step()) {
        stored.salt = stmt.columnText(0);
        stored.iterations = static_cast<int>(stmt.columnInt(1));
        stored.hash = stmt.columnText(2);
    }
    return stored;
}
}  // namespace

std::optional<StoredRecord> UserAccounts::findBy(const std::string& field, const std::string& value) {
    return findIn(service_.records(), field, value);
}

std::shared_ptr<const CheckedPassword> UserAccounts::checkAhead(const Request& request, const Origin& origin,
                                                                ReaderPool* readers) {
    const char* nameField = request.kind == "users.logIn"         ? "username"
                            : request.kind == "users.logInMobile" ? "mobilePhoneNumber"
                                                                  : nullptr;
    // Other kinds of request have no name field here and leave before a reader is taken from the
    // pool.
    if (!nameField || !readers) return nullptr;
    const std::string name = stringField(request.body, nameField), password = stringField(request.body, "password");
    if (name.empty()) return nullptr;
    auto checked = std::make_shared<CheckedPassword>();
    {
        // The reader goes back before the derivation: it is not held for it.
        auto reader = readers->acquire();
        if (!reader) return nullptr;
        auto user = findIn(reader->records(), nameField, name);
        // Past a limit the login is refused under the lock without a check: none is made here.
        if (!user ||
            service_.logins().readingFrom(reader->db()).check(user->objectId, origin.address, origin.device, service_.now()))
            return nullptr;
        checked->userId = user->objectId;
        // The hash is kept with the result, so that the login under the lock can tell whether the
        // account's password has changed since this read.
        checked->stored = storedHash(reader->db(), user->objectId);
    }
    checked->password = password;
    // A mismatch is also returned, with matches false: the login then refuses without deriving
    // again, and counts the failure itself.
    checked->matches = PasswordHasher::verify(password, checked->stored);
    return checked;
}

// Only fields present in the change are checked, and a match on the account itself is no conflict,
// so saving an unchanged username passes. Sign-up gives an empty selfId, as its record does not
// exist yet.
fnd::MaybeError UserAccounts::checkUnique(const Json& changes, const std::string& selfId) {
    auto name = changes.find("username");
    if (name != changes.end() && name->is_string()) {
        auto other = findBy("username", *name);
        if (other && other->objectId != selfId) return error(errc::kUsernameTaken, "username has already been taken");
    }
    auto phone = changes.find("mobilePhoneNumber");
    // An empty number is not compared, so several accounts may have none.
    if (phone != changes.end() && phone->is_string() && !phone->get<std::string>().empty()) {
        auto other = findBy("mobilePhoneNumber", *phone);
        if (other && other->objectId != selfId)
            return error(errc::kMobilePhoneTaken, "mobile phone number has already been taken");
    }
    return std::nullopt;
}

std::shared_ptr<const HashedPassword> UserAccounts::hashAhead(const Request& request) {
    const Json* holder = nullptr;
    if (request.kind == "users.signUp") {
        // The key is tested first because reading a missing key from constant JSON with [] is
        // undefined.
        holder = request.body.contains("fields") ? &request.body["fields"] : nullptr;
    } else if (request.kind == "records.save" && request.body.contains("objectId")) {
        // A device changes an account's password by saving it; only sign-up makes accounts.
        auto className = request.body.find("className");
        if (className != request.body.end() && className->is_string() &&
            AccessRules::isUserClass(className->get<std::string>()) && request.body.contains("changes"))
            holder = &request.body["changes"];
    }
    if (!holder || !holder->is_object()) return nullptr;
    auto password = holder->find("password");
    // An absent, empty or non-string password gives no hash; the write that follows decides what
    // that means.
    if (password == holder->end() || !password->is_string() || password->get_ref<const std::string&>().empty())
        return nullptr;
    const auto& text = password->get_ref<const std::string&>();
    // The text is kept beside its hash, since hashOrTake() uses the hash only for exactly this
    // password.
    return std::make_shared<const HashedPassword>(HashedPassword{text, PasswordHasher::hash(text)});
}

fnd::MaybeError UserAccounts::setPassword(const std::string& userId, const std::string& password,
                                          const HashedPassword* ahead) {
    // Without a fitting hash made ahead, the slow derivation runs here, while the caller may be
    // holding the write lock.
    auto h = PasswordHasher::hashOrTake(password, ahead);
    // An account has one row: a first password inserts it, a later one replaces salt, count and
    // hash together, since a hash can only be checked with the salt and count it was made with.
    return service_.db().exec(
        "INSERT INTO user_auth (userId, salt, iterations, hash) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(userId) DO UPDATE SET salt = excluded.salt, iterations = excluded.iterations, hash = excluded.hash",
        {userId, h.salt, int64_t{h.iterations}, h.hash});
}

fnd::MaybeError UserAccounts::changePassword(const std::string& userId, const std::string& password,
                                             const std::string& keptToken, const HashedPassword* ahead) {
    // The password is stored first; if that fails, no session is ended. No transaction is opened
    // here, so the two steps succeed or fail together only inside the caller's.
    if (auto e = setPassword(userId, password, ahead)) return e;
    return endOtherSessions(userId, keptToken);
}

Result<UserAccounts::Session> UserAccounts::signUp(const Json& input, const std::string& objectId,
                                                   const HashedPassword* ahead, const std::string& device,
                                                   const std::string& address) {
    std::string username = stringField(input, "username");
    std::string password = stringField(input, "password");
    if (username.empty()) return {{}, error(errc::kUsernameMissing, "username is missing")};
    if (password.empty()) return {{}, error(errc::kPasswordMissing, "password is missing")};
    Json fields = input;
    // The record is made from a copy without the password, which goes only to user_auth as a hash.
    // A session token or verified mark sent by the client is dropped or overwritten too.
    fields.erase("password");
    fields.erase("sessionToken");
    fields["mobilePhoneVerified"] = false;
    // The record, password, remembered device and session belong to one transaction: each return
    // before commit() leaves it uncommitted, so no account is left without its password.
    Transaction tx(service_.db());
    // The address limit comes before the uniqueness check, so a refused address is not told
    // whether a name or number is taken.
    if (auto e = service_.signUps().admit(address, service_.now())) return {{}, e};
    if (auto e = checkUnique(fields, "")) return {{}, e};
    auto made = service_.records().create("_User", fields, service_.now(), objectId);
    if (made.error) return {{}, made.error};
    if (auto e = setPassword(made.value.objectId, password, ahead)) return {{}, e};
    if (auto e = service_.logins().rememberDevice(made.value.objectId, device)) return {{}, e};
    // The record is moved into the session, so made.value must not be used after this line.
    auto session = openSession(std::move(made.value));
    if (session.error) return session;
    // The token reaches the caller only after the commit; if that fails, the error is returned in
    // place of the session.
    if (auto e = tx.commit()) return {{}, e};
    return session;
}

Result<UserAccounts::Session> UserAccounts::openSession(StoredRecord user) {
    Session s;
    s.token = random::token();
    // Only the digest is stored; the token itself exists just in the returned Session and cannot
    // be read back later. The cache is not filled here but by the first userForToken() that finds
    // the row.
    if (auto e = service_.db().exec("INSERT INTO sessions (tokenDigest, userId, createdAt) VALUES (?, ?, ?)",
                                    {digest(s.token), user.objectId, service_.now()}))
        return {{}, e};
    s.user = std::move(user);
    return {std::move(s), std::nullopt};
}

Result<UserAccounts::Session> UserAccounts::checkPassword(std::optional<StoredRecord> user, const std::string& name,
                                                          const std::string& password, const Origin& origin,
                                                          const CheckedPassword* ahead) {
    auto& guard = service_.logins();
    const double now = service_.now();
    // A name no account has is counted like an account, so both answer alike.
    const std::string account = user ? user->objectId : "name:" + name;
    // The limit is tested before the password, so past it even the right password is refused and
    // no derivation is spent.
    if (auto e = guard.check(account, origin.address, origin.device, now)) return {{}, e};
    if (!user) {
        if (auto e = guard.noteFailure(account, origin.address, origin.device, now)) return {{}, e};
        return {{}, error(errc::kUserMobilePhoneNotFound, "could not find user")};
    }
    // The stored hash is read again here, so a result from checkAhead() counts only if the account
    // still has the hash it was checked against.
    if (!PasswordHasher::verifyOrTake(user->objectId, password, storedHash(service_.db(), user->objectId), ahead)) {
        if (auto e = guard.noteFailure(account, origin.address, origin.device, now)) return {{}, e};
        return {{}, error(errc::kUsernamePasswordMismatch, "the username and password mismatch")};
    }
    if (auto e = guard.noteSuccess(account, origin.address, origin.device)) return {{}, e};
    return openSession(std::move(*user));
}

Result<UserAccounts::Session> UserAccounts::logIn(const std::string& username, const std::string& password,
                                                  const Origin& origin, const CheckedPassword* ahead) {
    if (username.empty()) return {{}, error(errc::kUsernameMissing, "username is missing")};
    // A lookup that finds nobody is passed on rather than answered here, so that checkPassword()
    // counts the failure.
    return checkPassword(findBy("username", username), username, password, origin, ahead);
}

Result<UserAccounts::Session> UserAccounts::logInWithMobilePhone(const std::string& number, const std::string& password,
                                                                 const Origin& origin, const CheckedPassword* ahead) {
    if (number.empty()) return {{}, error(errc::kUserMobilePhoneMissing, "mobile phone number is missing")};
    return checkPassword(findBy("mobilePhoneNumber", number), number, password, origin, ahead);
}

// Looks only in the cache. An empty answer means the token has not been seen here, not that it is
// invalid.
std::optional<std::string> UserAccounts::knownUserForToken(const std::string& token) const {
    auto key = digest(token);
    std::lock_guard lock(sessionMutex_);
    if (auto it = sessionCache_.find(key); it != sessionCache_.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> UserAccounts::userForToken(const std::string& token) {
    if (auto known = knownUserForToken(token)) return known;
    auto key = digest(token);
    auto stmt = service_.db().prepare("SELECT userId FROM sessions WHERE tokenDigest = ?");
    stmt.bind(1, key);
    // An unknown token is not cached, so each query with one reads the database; a session opened
    // later is therefore found at once.
    if (!stmt.step()) return std::nullopt;
    auto user = stmt.columnText(0);
    // The mutex is free during the database read. No session can end between that read and this
    // store, because both filling and emptying the cache happen under the service's write lock.
    std::lock_guard lock(sessionMutex_);
    sessionCache_[key] = user;
    return user;
}

fnd::MaybeError UserAccounts::endSession(const std::string& token) {
    // Forgotten here first: from then on a query with the token goes to the database.
    {
        std::lock_guard lock(sessionMutex_);
        sessionCache_.erase(digest(token));
    }
    // Counted after the erase: a reader that sees the new count can no longer find the token in
    // the cache. Counting first would let it pair the new count with the old answer.
    ++sessionsEnded_;
    // If the delete fails, the row remains and userForToken() will find and cache it again, so the
    // caller must pass the error on.
    return service_.db().exec("DELETE FROM sessions WHERE tokenDigest = ?", {digest(token)});
}

fnd::MaybeError UserAccounts::endAllSessions(const std::string& userId) { return endOtherSessions(userId, {}); }

fnd::MaybeError UserAccounts::endOtherSessions(const std::string& userId, const std::string& keptToken) {
    // No token digests to the empty text: with nothing kept, every session goes.
    const std::string kept = keptToken.empty() ? std::string() : digest(keptToken);
    {
        std::lock_guard lock(sessionMutex_);
        // The cache is keyed by digest, so finding a user's entries takes a walk through all of
        // it. With digests a and b for one user and b kept, only a goes.
        std::erase_if(sessionCache_, [&](const auto& entry) { return entry.second == userId && entry.first != kept; });
    }
    ++sessionsEnded_;
    return service_.db().exec("DELETE FROM sessions WHERE userId = ? AND tokenDigest <> ?", {userId, kept});
}

fnd::MaybeError UserAccounts::forgetAccount(const std::string& userId) {
    // Stops at the first error, leaving the later steps undone; the caller needs a transaction
    // around it if the rows are to go together.
    if (auto e = service_.db().exec("DELETE FROM user_auth WHERE userId = ?", {userId})) return e;
    if (auto e = service_.logins().forgetAccount(userId)) return e;
    return endAllSessions(userId);
}

bool UserAccounts::isOwner(const std::optional<StoredRecord>& account, const SmsAsker& asker) {
    if (!account) return false;
    // The user ids are compared only when the asker is signed in; otherwise the device alone
    // decides.
    return (!asker.userId.empty() && asker.userId == account->objectId) ||
           service_.logins().isOwnDevice(account->objectId, asker.device);
}

bool UserAccounts::asksOwnNumber(const std::string& number, const SmsAsker& asker) {
    // The empty number is refused before the lookup, because it could match an account stored with
    // an empty number.
    return !number.empty() && isOwner(findBy("mobilePhoneNumber", number), asker);
}

fnd::MaybeError UserAccounts::countAttempt(const std::string& kind, const std::string& number,
                                           const std::optional<StoredRecord>& account, const SmsAsker& asker,
                                           bool ownCode) {
    const auto& limits = service_.config().sms;
    const bool request = kind == "request";
    // The kind picks both the counter names and the limits, so requests ("sms.request") and checks
    // ("sms.check") use up separate allowances.
    const std::string prefix = "sms." + kind;
    const int64_t perNumber = request ? limits.requestsPerNumber : limits.checksPerNumber;
    std::vector<WindowCounts::Cap> caps;
    if (isOwner(account, asker)) {
        // The owner's own allowance, per own device (or his session where no device is proven):
        // nobody else's asks move it.
        const std::string own = Json::array({account->objectId, asker.device.empty() ? "session" : asker.device}).dump();
        caps.push_back({prefix + ".own", own, perNumber});
    } else {
        // A number no account has gets no code: nothing to guard there, and nothing counted
        // per made-up number. Otherwise a phone asking (or checking its own code) has its
        // allowance for the number apart from the pool of those who name no phone, so that
        // strangers cannot use up hers; the number rings at most `codesPerNumber` times for
        // all of them together.
        if (account) {
            // A phone checking a code it did not ask for falls into the number's shared pool, so
            // naming a device does not buy extra guesses.
            if (!asker.device.empty() && (request || ownCode))
                caps.push_back({prefix + ".phone", Json::array({number, asker.device}).dump(), perNumber});
            else
                caps.push_back({prefix + ".number", number, perNumber});
            // Only requests count here, since a check sends nothing to the number. A stranger's
            // request for a known number thus meets five caps: phone or number, rings, device,
            // account and address.
            if (request) caps.push_back({"sms.request.rings", number, limits.codesPerNumber});
        }
        // The asker's own caps count him, refused or not.
        const int64_t perDevice = request ? limits.requestsPerDevice : limits.checksPerDevice;
        caps.push_back({prefix + ".device", asker.device, perDevice, 1, true});
        caps.push_back({prefix + ".account", asker.userId, perDevice, 1, true});
        caps.push_back({prefix + ".address", asker.address, request ? limits.requestsPerAddress : limits.checksPerAddress, 1, true});
    }
    return WindowCounts(service_.db())
        .admit(caps, limits.windowSeconds, service_.now(),
               error(errc::kTooManySmsRequests, "too many SMS requests; try again later"));
}

fnd::MaybeError UserAccounts::requestSms(const std::string& number, const std::string& purpose, const SmsAsker& asker) {
    if (number.empty()) return error(errc::kUserMobilePhoneMissing, "mobile phone number is missing");
    auto account = findBy("mobilePhoneNumber", number);
    // Counted before the missing account is reported, so asking for made-up numbers still uses up
    // the asker's own caps.
    if (auto e = countAttempt("request", number, account, asker, false)) return e;
    if (!account) return error(errc::kUserMobilePhoneNotFound, "no account has this number");
    // The purpose and the asking device are stored with the code: liveCode() matches on both, so a
    // code asked for "reset" does not serve "verify". An empty asker marks a code requested
    // without a phone.
    return service_.db().exec(
        "INSERT INTO sms_outbox (phone, code, purpose, createdAt, used, asker) VALUES (?, ?, ?, ?, 0, ?)",
        {number, random::smsCode(), purpose, service_.now(), asker.device});
}

UserAccounts::LiveCode UserAccounts::liveCode(const std::string& number, const std::string& purpose,
                                              const SmsAsker& asker, bool own) {
    const auto& limits = service_.config().sms;
    auto& db = service_.db();
    // With the time at 1000, codes created at 400 or later are live; one from 399 has expired.
    const double since = service_.now() - kSmsValidity;
    // The wrong tries a code takes before it is void for this asker: the owner's are bound by
    // his allowance alone.
    const int64_t tries = own ? INT64_MAX : limits.maxWrongTries;
    // Keeps id 0 when no row fits. In the queries, a code without wrong tries has no joined row,
    // which IFNULL turns into 0.
    const auto find = [&](const char* sql, std::vector<SqlValue> values) {
        LiveCode out;
        auto stmt = db.prepare(sql);
        stmt.bindAll(values);
        if (stmt.step()) {
            out.id = stmt.columnInt(0);
            out.code = stmt.columnText(1);
        }
        return out;
    };
    if (!asker.device.empty()) {
        // The latest code this phone asked for, whatever others asked since.
        auto mine = find(
            "SELECT o.id, o.code FROM sms_outbox o LEFT JOIN sms_wrong_tries w ON w.outboxId = o.id "
            "WHERE o.phone = ? AND o.purpose = ? AND o.asker = ? AND o.used = 0 AND o.createdAt >= ? "
            "AND IFNULL(w.count, 0) < ? "
            "AND o.id = (SELECT max(id) FROM sms_outbox WHERE phone = o.phone AND purpose = o.purpose AND asker = o.asker)",
            {number, purpose, asker.device, since, tries});
        // When the phone has no live code of its own, the search goes on below as for an asker
        // without one, and phones stays false.
        if (mine.id != 0) {
            mine.phones = true;
            return mine;
        }
    }
    // The owner takes the latest code sent to the number; anyone else only the latest one
    // asked for without a phone: a code a phone asked for is that phone's.
    return find(own ? "SELECT o.id, o.code FROM sms_outbox o LEFT JOIN sms_wrong_tries w ON w.outboxId = o.id "
                      "WHERE o.phone = ? AND o.purpose = ? AND o.used = 0 AND o.createdAt >= ? AND IFNULL(w.count, 0) < ? "
                      "AND o.id = (SELECT max(id) FROM sms_outbox WHERE phone = o.phone AND purpose = o.purpose)"
                    : "SELECT o.id, o.code FROM sms_outbox o LEFT JOIN sms_wrong_tries w ON w.outboxId = o.id "
                      "WHERE o.phone = ? AND o.purpose = ? AND o.asker = '' AND o.used = 0 AND o.createdAt >= ? "
                      "AND IFNULL(w.count, 0) < ? "
                      "AND o.id = (SELECT max(id) FROM sms_outbox WHERE phone = o.phone AND purpose = o.purpose AND asker = '')",
                {number, purpose, since, tries});
}

fnd::MaybeError UserAccounts::takeCode(const std::string& number, const std::string& code, const std::string& purpose,
                                       const SmsAsker& asker) {
    if (number.empty()) return error(errc::kUserMobilePhoneMissing, "mobile phone number is missing");
    auto account = findBy("mobilePhoneNumber", number);
    // Others' wrong tries void a code for others only: no guesser spends the owner's code,
    // nor the code of the phone that asked for it.
    const bool own = isOwner(account, asker);
    // Looked up before counting, because whether the code is the phone's own decides which
    // allowance countAttempt() charges.
    const auto live = liveCode(number, purpose, asker, own);
    // The attempt is counted before the code is judged, so a try with no live code, or past the
    // limit, learns nothing about the code.
    if (auto e = countAttempt("check", number, account, asker, live.phones)) return e;
    if (live.id == 0) return error(errc::kInvalidSmsCode, "invalid or expired SMS code");
    auto& db = service_.db();
    // The sizes are compared first, since CRYPTO_memcmp reads the same number of bytes from both;
    // its time does not depend on where they differ.
    if (code.size() != live.code.size() || CRYPTO_memcmp(code.data(), live.code.data(), code.size()) != 0) {
        if (!own)
            db.exec("INSERT INTO sms_wrong_tries (outboxId, count) VALUES (?, 1) "
                    "ON CONFLICT(outboxId) DO UPDATE SET count = count + 1",
                    {live.id});
        // The same answer as for no live code, so the caller cannot tell a wrong guess from an
        // expired or missing code.
        return error(errc::kInvalidSmsCode, "invalid or expired SMS code");
    }
    // From here on both queries in liveCode() skip the code, so it serves once.
    return db.exec("UPDATE sms_outbox SET used = 1 WHERE id = ?", {live.id});
}

fnd::MaybeError UserAccounts::resetPassword(const std::string& number, const std::string& code,
                                            const std::string& newPassword, const SmsAsker& asker) {
    // Tested before takeCode(), so that a request without a new password neither uses up the code
    // nor counts as a check.
    if (newPassword.empty()) return error(errc::kPasswordMissing, "password is missing");
    if (auto e = takeCode(number, code, "reset", asker)) return e;
    // Opened after the code is taken: a failure below leaves this transaction uncommitted but does
    // not give the code back, and the user has to ask for another.
    Transaction tx(service_.db());
    // Looked up again, as takeCode() returns only an error and not the account.
    auto user = findBy("mobilePhoneNumber", number);
    if (!user) return error(errc::kUserMobilePhoneNotFound, "no account has this number");
    // No hash made ahead is passed, because hashAhead() covers only sign-ups and saves; the
    // derivation runs here.
    if (auto e = setPassword(user->objectId, newPassword)) return e;
    // Whoever held a session of the account before the reset holds it no longer.
    if (auto e = endAllSessions(user->objectId)) return e;
    // The new password and the end of the old sessions are committed together, so neither takes
    // effect in the database alone.
    return tx.commit();
}

Result<StoredRecord> UserAccounts::verifyPhone(const std::string& number, const std::string& code, const SmsAsker& asker) {
    // Takes only codes requested with the purpose "verify", and uses the code up before the record
    // is touched.
    if (auto e = takeCode(number, code, "verify", asker)) return {{}, e};
    Transaction tx(service_.db());
    auto user = findBy("mobilePhoneNumber", number);
    if (!user) return {{}, error(errc::kUserMobilePhoneNotFound, "no account has this number")};
    // The update names just this one field, and its result is what the caller gets back, once the
    // commit has succeeded.
    auto updated = service_.records().update("_User", user->objectId, Json{{"mobilePhoneVerified", true}}, service_.now());
    if (updated.error) return updated;
    if (auto e = tx.commit()) return {{}, e};
    return updated;
}

}  // namespace backend
