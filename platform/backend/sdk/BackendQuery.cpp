/*
 * Builds a query as JSON conditions with order, paging and include settings, sends it through a
 * Client and turns the answer into records. The setters only change the query and return it for
 * chaining; findRequest assembles the request when a find, first or count call is made. Blocking
 * calls go through run and background calls through runAsync, and both apply the same cache rule.
 * For record queries decodeList then moves the items out of the answer, so an answer can be
 * decoded only once.
 */
#include "platform/backend/sdk/BackendQuery.h"

#include "platform/backend/sdk/BackendObject.h"
#include "platform/backend/sdk/Client.h"
#include "platform/backend/sdk/Codec.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/DispatchQueue.h"

namespace backend {

namespace {
// An empty result list is a successful answer, so the first-record calls make this error
// themselves, also when the empty list came from the cache.
fnd::Error noResult() { return fnd::Error(errc::kObjectNotFound, kBackendErrorDomain, "no results matched the query"); }
}  // namespace

BackendQuery::BackendQuery(std::string className, std::shared_ptr<Client> client)
    : className_(std::move(className)), client_(std::move(client)) {}

BackendQuery BackendQuery::userQuery(std::shared_ptr<Client> client) { return BackendQuery("_User", std::move(client)); }
BackendQuery BackendQuery::installationQuery(std::shared_ptr<Client> client) {
    return BackendQuery("_Installation", std::move(client));
}

// Resolved at each call: a query built without a client uses the default client of the moment it
// runs.
std::shared_ptr<Client> BackendQuery::client() const { return client_ ? client_ : Client::defaultClient(); }

// Conditions on one key gather in one object, so different operators combine and a repeated
// operator replaces its earlier operand. Greater than 10 and then less than 20 on "score" gives
// {"score":{"$gt":10,"$lt":20}}; a further greater than 15 overwrites the 10.
BackendQuery& BackendQuery::addCondition(const std::string& key, const std::string& op, Json operand) {
    Json& slot = where_[key];
    if (!slot.is_object()) slot = Json::object();
    slot[op] = std::move(operand);
    return *this;
}

BackendQuery& BackendQuery::whereKeyEqualTo(const std::string& key, const fnd::Value& value) {
    return addCondition(key, "$eq", codec::encode(value));
}
BackendQuery& BackendQuery::whereKeyNotEqualTo(const std::string& key, const fnd::Value& value) {
    return addCondition(key, "$ne", codec::encode(value));
}
BackendQuery& BackendQuery::whereKeyContainedIn(const std::string& key, const fnd::Array& values) {
    return addCondition(key, "$in", codec::encode(fnd::Value(values)));
}
BackendQuery& BackendQuery::whereKeyContainsAllObjectsInArray(const std::string& key, const fnd::Array& values) {
    return addCondition(key, "$all", codec::encode(fnd::Value(values)));
}
BackendQuery& BackendQuery::whereKeyDoesNotContainAllObjectsInArray(const std::string& key, const fnd::Array& values) {
    // The negation wraps the whole "$all" test: values 1 and 2 give {"$not":{"$all":[1,2]}}, which
    // is not the same as excluding each value. A second call on the same key replaces the first
    // list.
    return addCondition(key, "$not", Json{{"$all", codec::encode(fnd::Value(values))}});
}
BackendQuery& BackendQuery::whereKeyGreaterThan(const std::string& key, const fnd::Value& value) {
    return addCondition(key, "$gt", codec::encode(value));
}
BackendQuery& BackendQuery::whereKeyGreaterThanOrEqualTo(const std::string& key, const fnd::Value& value) {
    return addCondition(key, "$gte", codec::encode(value));
}
BackendQuery& BackendQuery::whereKeyLessThan(const std::string& key, const fnd::Value& value) {
    return addCondition(key, "$lt", codec::encode(value));
}
BackendQuery& BackendQuery::whereKeyLessThanOrEqualTo(const std::string& key, const fnd::Value& value) {
    return addCondition(key, "$lte", codec::encode(value));
}
// Shares the "$exists" operator with whereKeyDoesNotExist, so of the two calls on one key the last
// one wins.
BackendQuery& BackendQuery::whereKeyExists(const std::string& key) { return addCondition(key, "$exists", true); }
BackendQuery& BackendQuery::whereKeyDoesNotExist(const std::string& key) { return addCondition(key, "$exists", false); }
BackendQuery& BackendQuery::whereKeyMatchesRegex(const std::string& key, const std::string& pattern) {
    return addCondition(key, "$regex", pattern);
}

BackendQuery& BackendQuery::orderByAscending(const std::string& key) {
    order_ = {key};
    return *this;
}
BackendQuery& BackendQuery::orderByDescending(const std::string& key) {
    // A leading "-" marks a descending key. Descending "score" followed by
    // addAscendingOrder("name") gives ["-score","name"], with "name" as the second sort key.
    order_ = {"-" + key};
    return *this;
}
BackendQuery& BackendQuery::addAscendingOrder(const std::string& key) {
    order_.push_back(key);
    return *this;
}
BackendQuery& BackendQuery::addDescendingOrder(const std::string& key) {
    order_.push_back("-" + key);
    return *this;
}

BackendQuery& BackendQuery::setSkip(int64_t skip) {
    // A negative skip counts as 0, and toJson leaves a skip of 0 out.
    skip_ = skip < 0 ? 0 : skip;
    return *this;
}
BackendQuery& BackendQuery::setLimit(int64_t limit) {
    // A negative limit goes back to unset, and larger values are capped: 5000 becomes 1000. Zero
    // is kept as a real limit and is sent, because toJson tests whether a limit is present and not
    // its value.
    if (limit < 0) limit_.reset();
    else limit_ = std::min(limit, kMaxLimit);
    return *this;
}
BackendQuery& BackendQuery::includeKey(const std::string& path) {
    if (std::find(include_.begin(), include_.end(), path) == include_.end()) include_.push_back(path);
    return *this;
}
BackendQuery& BackendQuery::setCachePolicy(CachePolicy policy) {
    cachePolicy_ = policy;
    return *this;
}

Json BackendQuery::toJson() const { return toJson(limit_); }

Json BackendQuery::toJson(std::optional<int64_t> limit) const {
    // Built on the underlying list: the keys are distinct, so no look-ups.
    Json j = Json::object();
    auto& list = j.get_ref<Json::object_t&>();
    // Six is the largest number of members added below. emplace_back does not check for
    // duplicates, so each key must be added at most once.
    list.reserve(6);
    list.emplace_back("className", className_);
    // Conditions keep the order in which they were added. As the cache key is the dumped body, the
    // same conditions added in another order make a different cache entry.
    list.emplace_back("where", where_);
    if (!order_.empty()) list.emplace_back("order", order_);
    if (skip_) list.emplace_back("skip", skip_);
    if (limit) list.emplace_back("limit", *limit);
    if (!include_.empty()) list.emplace_back("include", include_);
    return j;
}

Request BackendQuery::findRequest(std::optional<int64_t> limitOverride, bool count) const {
    // The override wins over the query's own limit without changing it: after setLimit(50),
    // getFirstObject sends 1 and a later findObjects still sends 50.
    return client()->makeRequest(count ? "records.count" : "records.find", toJson(limitOverride ? limitOverride : limit_));
}

// Network, else the last good answer to the same request when the policy allows it.
Result<Answer> BackendQuery::run(const Request& request) {
    auto c = client();
    auto answer = c->sendShared(request);
    // The request kind is part of the key, so a find and a count with equal bodies do not answer
    // for each other.
    std::string key = cachePolicy_ == CachePolicy::NetworkElseCache ? request.kind + " " + request.body.dump() : "";
    if (answer.ok()) {
        // Must come before the return below, which moves the answer away.
        if (cachePolicy_ == CachePolicy::NetworkElseCache) c->storeAnswer(key, answer);
        return {std::move(answer), std::nullopt};
    }
    // Reached on any failed answer, not just a lost connection. A cached answer is returned
    // without an error; the failure shows only when nothing is cached.
    if (cachePolicy_ == CachePolicy::NetworkElseCache)
        if (auto cached = c->cachedAnswer(key)) return {std::move(*cached), std::nullopt};
    return {Answer(), Client::errorFrom(answer)};
}

void BackendQuery::runAsync(Request request, std::function<void(Result<Answer>)> done) {
    auto c = client();
    auto policy = cachePolicy_;
    // The key has to be built before the request is moved into the send below.
    std::string key = policy == CachePolicy::NetworkElseCache ? request.kind + " " + request.body.dump() : "";
    // Captures the client, policy and key but not the query, so the query may be changed or
    // destroyed before the answer arrives.
    c->sendAsyncShared(std::move(request), [c, key, policy, done = std::move(done)](Answer answer) {
        if (answer.ok()) {
            if (policy == CachePolicy::NetworkElseCache) c->storeAnswer(key, answer);
            done({std::move(answer), std::nullopt});
            return;
        }
        if (policy == CachePolicy::NetworkElseCache)
            if (auto cached = c->cachedAnswer(key)) {
                done({std::move(*cached), std::nullopt});
                return;
            }
        done({Answer(), Client::errorFrom(answer)});
    });
}

ObjectList BackendQuery::decodeList(Answer& answer) const {
    ObjectList out;
    Json& body = answer.body;
    auto results = body.find("results");
    // An answer without a "results" array gives an empty list, not an error.
    if (results == body.end() || !results->is_array()) return out;
    auto c = client_;
    // One decoder serves the whole list, so a record that several results refer to is decoded once
    // and shared between them.
    codec::SharedDecoder shared(answer.shared, c);
    out.reserve(results->size());
    // Items that decode to null are dropped, so the list can be shorter than "results".
    for (auto& item : *results)
        if (auto record = codec::decodeRecord(std::move(item), c, &shared)) out.push_back(std::move(record));
    return out;
}

Result<ObjectList> BackendQuery::findObjects() {
    auto r = run(findRequest(std::nullopt, false));
    if (r.error) return {{}, r.error};
    return {decodeList(r.value), std::nullopt};
}

void BackendQuery::findObjectsInBackground(ArrayCallback callback) {
    // decodeList is a member, so the callback needs a query to call it on. This copy stays alive
    // until the answer comes, even when the caller's query was a temporary.
    auto self = std::make_shared<BackendQuery>(*this);
    runAsync(findRequest(std::nullopt, false), [self, callback](Result<Answer> r) {
        // Without a callback the request is still sent and its answer may be cached; only the
        // decoding is skipped.
        if (!callback) return;
        if (r.error) callback({}, r.error);
        else callback(self->decodeList(r.value), std::nullopt);
    });
}

Result<BackendObjectPtr> BackendQuery::getFirstObject() {
    auto r = run(findRequest(1, false));
    if (r.error) return {nullptr, r.error};
    auto list = decodeList(r.value);
    if (list.empty()) return {nullptr, noResult()};
    return {list.front(), std::nullopt};
}

void BackendQuery::getFirstObjectInBackground(ObjectCallback callback) {
    auto self = std::make_shared<BackendQuery>(*this);
    runAsync(findRequest(1, false), [self, callback](Result<Answer> r) {
        if (!callback) return;
        if (r.error) return callback(nullptr, r.error);
        auto list = self->decodeList(r.value);
        if (list.empty()) callback(nullptr, noResult());
        else callback(list.front(), std::nullopt);
    });
}

Result<BackendObjectPtr> BackendQuery::getObjectWithId(const std::string& objectId) {
    // Works on a copy so that the caller's conditions survive. They are replaced by the id test,
    // while the include paths and cache policy carry over.
    BackendQuery q(*this);
    q.where_ = Json::object();
    q.whereKeyEqualTo("objectId", objectId);
    return q.getFirstObject();
}

void BackendQuery::getObjectInBackgroundWithId(const std::string& objectId, ObjectCallback callback) {
    BackendQuery q(*this);
    q.where_ = Json::object();
    q.whereKeyEqualTo("objectId", objectId);
    // The local copy may end with this function, since the call makes its own shared copy before
    // it returns.
    q.getFirstObjectInBackground(std::move(callback));
}

Result<int64_t> BackendQuery::countObjects() {
    auto r = run(findRequest(std::nullopt, true));
    if (r.error) return {0, r.error};
    // A missing "count" reads as 0.
    return {r.value.body.value("count", int64_t{0}), std::nullopt};
}

void BackendQuery::countObjectsInBackground(CountCallback callback) {
    // No copy of the query is held here, as a count needs no record decoding.
    runAsync(findRequest(std::nullopt, true), [callback](Result<Answer> r) {
        if (!callback) return;
        if (r.error) callback(0, r.error);
        else callback(r.value.body.value("count", int64_t{0}), std::nullopt);
    });
}

}  // namespace backend
