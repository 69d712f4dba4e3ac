#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace backend {

class BackendObject;
class Client;

// A record held in another record's field without keeping it alive. A record stores one
// where a strong hold would close a cycle of records (a post and its author's list of posts,
// a comment and its post's list of comments), so such records are freed when
// nothing else holds them. Reading the field gives the record while it lives, afterwards a
// pointer to it (not loaded; fetch loads it again). It is written out as that pointer.
class RecordLink : public fnd::Object {
public:
    explicit RecordLink(const std::shared_ptr<BackendObject>& record);

    // The live record, else a pointer to it (the same one on every call).
    std::shared_ptr<BackendObject> record() const;
    bool isLive() const { return !record_.expired(); }

    std::string className() const override { return className_; }
    bool isEqualTo(const fnd::Object& other) const override;
    nlohmann::ordered_json jsonValue() const override;

    // The value with every link (also inside lists and dictionaries) replaced by its record.
    static fnd::Value resolve(const fnd::Value& value);

private:
    std::weak_ptr<BackendObject> record_;
    std::weak_ptr<Client> client_;
    std::string className_;
    mutable std::string objectId_;  // refreshed while the record lives (it gets one when saved)
    mutable std::shared_ptr<BackendObject> stub_;
};

}  // namespace backend
