#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/ClassRegistry.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Value.h"

namespace backend {

class Client;

// A query on one class. Conditions on several keys all apply; order keys apply in the order
// given. Records of registered classes come back as their subclass.
class BackendQuery {
public:
    enum class CachePolicy { NetworkOnly, NetworkElseCache };
    static constexpr int64_t kDefaultLimit = 100;
    static constexpr int64_t kMaxLimit = 1000;

    explicit BackendQuery(std::string className, std::shared_ptr<Client> client = nullptr);
    template <class T>
    static BackendQuery forSubclass(std::shared_ptr<Client> client = nullptr) {
        registerSubclass<T>();
        return BackendQuery(T::parseClassName(), std::move(client));
    }
    static BackendQuery userQuery(std::shared_ptr<Client> client = nullptr);          // "_User"
    static BackendQuery installationQuery(std::shared_ptr<Client> client = nullptr);  // "_Installation"

    const std::string& className() const { return className_; }
    std::shared_ptr<Client> client() const;

    // Conditions. A record value compares as a pointer (class and objectId).
    BackendQuery& whereKeyEqualTo(const std::string& key, const fnd::Value& value);
    BackendQuery& whereKeyNotEqualTo(const std::string& key, const fnd::Value& value);
    BackendQuery& whereKeyContainedIn(const std::string& key, const fnd::Array& values);
    BackendQuery& whereKeyContainsAllObjectsInArray(const std::string& key, const fnd::Array& values);
    // The array field lacks at least one of the values (an absent field lacks them all).
    BackendQuery& whereKeyDoesNotContainAllObjectsInArray(const std::string& key, const fnd::Array& values);
    BackendQuery& whereKeyGreaterThan(const std::string& key, const fnd::Value& value);
    BackendQuery& whereKeyGreaterThanOrEqualTo(const std::string& key, const fnd::Value& value);
    BackendQuery& whereKeyLessThan(const std::string& key, const fnd::Value& value);
    BackendQuery& whereKeyLessThanOrEqualTo(const std::string& key, const fnd::Value& value);
    BackendQuery& whereKeyExists(const std::string& key);
    BackendQuery& whereKeyDoesNotExist(const std::string& key);
    // RE2 syntax; matched anywhere in the field's text.
    BackendQuery& whereKeyMatchesRegex(const std::string& key, const std::string& pattern);

    BackendQuery& orderByAscending(const std::string& key);   // replaces the order
    BackendQuery& orderByDescending(const std::string& key);
    BackendQuery& addAscendingOrder(const std::string& key);  // a further order key
    BackendQuery& addDescendingOrder(const std::string& key);

    BackendQuery& setSkip(int64_t skip);
    BackendQuery& setLimit(int64_t limit);  // up to 1000; unset: the service's default (100)
    // Pointers, arrays of pointers and files of the path come back loaded ("a.b" for depth).
    BackendQuery& includeKey(const std::string& path);
    BackendQuery& setCachePolicy(CachePolicy policy);
    CachePolicy cachePolicy() const { return cachePolicy_; }

    Result<ObjectList> findObjects();
    void findObjectsInBackground(ArrayCallback callback);
    // The first match; no match → nothing and error 101.
    Result<BackendObjectPtr> getFirstObject();
    void getFirstObjectInBackground(ObjectCallback callback);
    Result<BackendObjectPtr> getObjectWithId(const std::string& objectId);
    void getObjectInBackgroundWithId(const std::string& objectId, ObjectCallback callback);
    Result<int64_t> countObjects();
    void countObjectsInBackground(CountCallback callback);

    // Wire form: {"className","where","order","skip","limit","include"}.
    Json toJson() const;

private:
    BackendQuery& addCondition(const std::string& key, const std::string& op, Json operand);
    Json toJson(std::optional<int64_t> limit) const;  // with this limit instead of the query's
    Request findRequest(std::optional<int64_t> limitOverride, bool count) const;
    // The answers keep the records they show in several places shared (Answer::shared).
    Result<Answer> run(const Request& request);
    void runAsync(Request request, std::function<void(Result<Answer>)> done);
    // Moves the records out of the answer's body; each shared record is decoded once.
    ObjectList decodeList(Answer& answer) const;

    std::string className_;
    std::shared_ptr<Client> client_;
    Json where_ = Json::object();
    std::vector<std::string> order_;
    int64_t skip_ = 0;
    std::optional<int64_t> limit_;
    std::vector<std::string> include_;
    CachePolicy cachePolicy_ = CachePolicy::NetworkOnly;
};

}  // namespace backend
