/*
 * Applies one field change to a record's document and holds the tests for names, pointers and
 * equality that the access rules and the canonical form also use. apply() stores a plain value
 * through storedForm, or carries out an operation on what the field holds, editing lists in place.
 * For AddUnique and Remove, equality is sameValue, looked up through ValueSet, whose hash must
 * agree with it: a change to one needs the same change in the other. Errors come back as values,
 * and `doc` is the caller's to keep or drop.
 */
#include "platform/backend/service/records/FieldOps.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"

namespace backend::fieldops {

namespace {
// Starts with a letter or underscore, then letters, digits and underscores: "_User" passes, "1a"
// and "a-b" do not. The casts matter because isalpha and isalnum are undefined for negative char
// values.
bool validIdentifier(const std::string& s, size_t maxLength) {
    if (s.empty() || s.size() > maxLength) return false;
    if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Values under sameValue's equality, found by a hash that equal values share (a pointer's by
// class and id, a number's by its value), each hit confirmed with sameValue. Open addressing
// over one vector: a long list costs no allocation per element.
class ValueSet {
public:
    explicit ValueSet(size_t expected) {
        // A power of two, so that a mask can replace the remainder, and at least twice the
        // expected count: for 20 values it goes 16, 32, 64.
        size_t capacity = 16;
        while (capacity < expected * 2) capacity *= 2;
        slots_.resize(capacity);
    }
    bool contains(const Json& v) const { return find(v, hash(v)) != nullptr; }
    // False when an equal value is already there.
    bool insert(const Json& v) {
        const size_t h = hash(v);
        if (find(v, h)) return false;
        // At least half the slots stay empty, which find() and place() need in order to stop. With
        // 16 slots the eighth value still fits and the ninth doubles the table first.
        if ((size_ + 1) * 2 > slots_.size()) grow();
        place(h, &v);
        ++size_;
        return true;
    }

private:
    // A null `value` marks a free slot. The set owns nothing: the values pointed to must stay in
    // place while it is used.
    struct Slot {
        size_t hash = 0;
        const Json* value = nullptr;
    };

    const Json* find(const Json& v, size_t h) const {
        const size_t mask = slots_.size() - 1;
        // Walks on from the hash's own slot and wraps at the end. The first free slot proves
        // absence, since values are never taken out and so leave no gaps.
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (!slot.value) return nullptr;
            if (slot.hash == h && sameValue(*slot.value, v)) return slot.value;
        }
    }
    // The caller has made sure that no equal value is present and that a slot is free.
    void place(size_t h, const Json* v) {
        const size_t mask = slots_.size() - 1;
        size_t i = h & mask;
        while (slots_[i].value) i = (i + 1) & mask;
        slots_[i] = {h, v};
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        // After the swap `old` holds the filled slots and slots_ the doubled empty ones. Each
        // value is placed again, as its position depends on the size; the kept hash saves
        // computing it anew.
        old.swap(slots_);
        for (const auto& slot : old)
            if (slot.value) place(slot.hash, slot.value);
    }
    static size_t mix(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }
    static size_t hash(const Json& v) {
        std::hash<std::string_view> text;
        // Only class and id count, as in sameValue, so an "Object" with further fields hashes like
        // the bare pointer to it.
        if (isPointer(v)) {
            auto cls = v.find("className"), id = v.find("objectId");
            // The usual pointer by its class and id as they are; other forms by their JSON text.
            if (cls->is_string() && id->is_string())
                return mix(mix(1, text(cls->get_ref<const std::string&>())), text(id->get_ref<const std::string&>()));
            return mix(mix(2, text(cls->dump())), text(id->dump()));
        }
        // 1 and 1.0 are equal as JSON numbers, so both are hashed as doubles. Large integers that
        // round to one double merely share a hash, and sameValue still tells them apart.
        if (v.is_number()) return mix(3, std::hash<double>()(v.get<double>()));
        return mix(4, text(v.dump()));
    }
    std::vector<Slot> slots_;
    size_t size_ = 0;
};

fnd::Error badOp(const std::string& text) { return fnd::Error(errc::kInvalidJson, kBackendErrorDomain, text); }

// Null when the list is missing or is no array; otherwise it points into `change`, which must
// outlive its use.
const Json* objectsOf(const Json& change) {
    auto it = change.find("objects");
    return it != change.end() && it->is_array() ? &*it : nullptr;
}
}  // namespace

bool validClassName(const std::string& name) { return validIdentifier(name, 64); }
bool validKey(const std::string& key) { return validIdentifier(key, 128); }

std::string canonicalClassName(const std::string& name) {
    std::string out = name;
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool sameClass(const std::string& a, const std::string& b) {
    // As their canonical names compare, without making them: every save asks it many times.
    if (a.size() != b.size()) return false;
    // std::equal reads b for as long as a lasts, so the size test before it is also what keeps
    // this in bounds.
    return std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
        return x == y || std::tolower(x) == std::tolower(y);
    });
}

// Only the presence of class and id is tested, not their kind, so callers that need texts test
// is_string themselves.
bool isPointer(const Json& value) {
    if (!value.is_object()) return false;
    auto type = value.find("__type");
    return type != value.end() && type->is_string() && (*type == "Pointer" || *type == "Object") &&
           value.contains("objectId") && value.contains("className");
}

std::string pointedId(const Json& value, const char* className) {
    if (!isPointer(value)) return {};
    const auto& cls = value["className"];
    const auto& id = value["objectId"];
    // Exactly the class: a pointer's class is kept as written, so another letter case would be
    // another list entry that a rule matched as this one.
    if (!cls.is_string() || cls != className || !id.is_string()) return {};
    return id.get<std::string>();
}

bool namesUser(const Json& value, const std::string& userId) {
    // An empty user id means nobody: it must not match even a pointer whose id is empty.
    if (userId.empty() || !isPointer(value)) return false;
    const auto& cls = value["className"];
    const auto& id = value["objectId"];
    return cls.is_string() && cls == "_User" && id.is_string() && id == userId;
}

bool sameValue(const Json& a, const Json& b) {
    // "Pointer" and "Object" forms of one record are the same value, whatever other fields either
    // carries.
    if (isPointer(a) && isPointer(b)) return a["className"] == b["className"] && a["objectId"] == b["objectId"];
    return a == b;
}

// Reduces pointers at any depth of plain lists and objects to their three keys; a value with
// another "__type" is returned whole.
Json storedForm(const Json& value) {
    if (isPointer(value))
        return Json{{"__type", "Pointer"}, {"className", value["className"]}, {"objectId", value["objectId"]}};
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& item : value) out.push_back(storedForm(item));
        return out;
    }
    if (value.is_object()) {
        auto type = value.find("__type");
        if (type != value.end()) return value;  // dates, bytes, files keep their form
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = storedForm(it.value());
        return out;
    }
    return value;
}

fnd::MaybeError apply(Json& doc, const std::string& key, const Json& change) {
    if (!change.is_object() || !change.contains("__op")) {
        doc[key] = storedForm(change);
        return std::nullopt;
    }
    // A name that is not a text becomes empty, matches no operation and ends in one of the errors
    // below.
    const std::string op = change["__op"].is_string() ? change["__op"].get<std::string>() : "";
    if (op == "Delete") {
        doc.erase(key);
        return std::nullopt;
    }
    if (op == "Batch") {
        auto ops = change.find("ops");
        if (ops == change.end() || !ops->is_array()) return badOp("Batch without ops");
        // Each operation sees the result of the one before. A failure stops the Batch but leaves
        // the earlier ones applied to `doc`.
        for (const auto& item : *ops)
            if (auto e = apply(doc, key, item)) return e;
        return std::nullopt;
    }
    if (op == "Increment") {
        auto amount = change.find("amount");
        if (amount == change.end() || !amount->is_number()) return badOp("Increment without amount");
        auto current = doc.find(key);
        // A missing or null field counts as zero, so it simply takes the amount.
        if (current == doc.end() || current->is_null()) {
            doc[key] = *amount;
        } else if (!current->is_number()) {
            return fnd::Error(errc::kIncorrectType, kBackendErrorDomain, "cannot increment a non-number field " + key);
        } else if (current->is_number_float() || amount->is_number_float()) {
            doc[key] = current->get<double>() + amount->get<double>();
        } else {
            // Two integers stay an integer, 2 and 3 giving 5, which keeps digits a double would
            // lose; 2 and 0.5 go through the branch above and give 2.5.
            doc[key] = current->get<int64_t>() + amount->get<int64_t>();
        }
        return std::nullopt;
    }
    const Json* objects = objectsOf(change);
    if (!objects) return badOp(op + " without objects");
    auto stored = doc.find(key);
    if (stored != doc.end() && !stored->is_array() && !stored->is_null())
        return fnd::Error(errc::kIncorrectType, kBackendErrorDomain, "field " + key + " is not an array");
    // Tested before the list is created, so an unknown operation leaves no empty list under the
    // key.
    if (op != "Add" && op != "AddUnique" && op != "Remove") return badOp("unknown operation " + op);
    // Worked on where it lies (a long list is not copied for one change).
    if (stored == doc.end()) stored = doc.emplace(key, Json::array()).first;
    // Null counts as an empty list. After a Remove on a missing or null field, an empty list stays
    // there.
    if (stored->is_null()) *stored = Json::array();
    Json& array = *stored;
    if (op == "Add") {
        for (const auto& o : *objects) array.push_back(storedForm(o));
    } else if (op == "AddUnique") {
        // Hashed, so a long list costs one pass, not a pass per value.
        ValueSet present(array.size() + objects->size());  // holds pointers into the list: no reallocation while it is used
        array.get_ref<Json::array_t&>().reserve(array.size() + objects->size());
        // Duplicates already in the list remain; insert just answers false for them.
        for (const auto& e : array) present.insert(e);
        // insert both tests and records, so a value repeated in the request is added once: [a]
        // with b, b, a becomes [a, b].
        for (const auto& o : *objects)
            if (present.insert(o)) array.push_back(storedForm(o));
    } else {
        ValueSet dropped(objects->size());
        for (const auto& o : *objects) dropped.insert(o);
        auto& items = array.get_ref<Json::array_t&>();
        // Drops every equal element and keeps the order of the rest: [1, 2, 1] without 1 is [2].
        // The set points into the change, not into this list, so erasing does not disturb it.
        std::erase_if(items, [&](const Json& e) { return dropped.contains(e); });
    }
    return std::nullopt;
}

}  // namespace backend::fieldops
