/*
 * Applies a client's change to one field of a JSON record: a plain value replaces the field, an
 * object with "__op" edits it in place. The way in is apply, which brings plain values and added
 * list entries to their stored form. Its AddUnique and Remove compare entries by sameValue,
 * through a hash set, so long lists stay cheap. The checks of names and the comparison of classes
 * stand apart from this, and nothing here keeps state between calls.
 */
#include "platform/backend/service/FieldOps.h"

#include <cstdio>
#include <unordered_map>

#include "platform/backend/sdk/ErrorCodes.h"

namespace backend::fieldops {

namespace {
bool validIdentifier(const std::string& s, size_t maxLength) {
    if (s.empty() || s.size() > maxLength) return false;
    // The cast matters: isalpha is undefined for a negative char, which is what a byte past ASCII
    // is where char is signed.
    if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Values under sameValue's equality, looked up by a hash of a key that equal values share
// (a pointer by class and id, a number by its value), each hit confirmed with sameValue.
class ValueSet {
public:
    bool contains(const Json& v) const {
        auto [first, last] = items_.equal_range(key(v));
        // Different values can share a key, so the key alone proves nothing: 9007199254740992 and
        // 9007199254740993 read alike as doubles.
        for (auto it = first; it != last; ++it)
            if (sameValue(*it->second, v)) return true;
        return false;
    }
    // False when an equal value is already there.
    bool insert(const Json& v) {
        if (contains(v)) return false;
        // The set keeps the address and no copy, so the value must outlive the set and stay where
        // it is.
        items_.emplace(key(v), &v);
        return true;
    }

private:
    static std::string key(const Json& v) {
        if (isPointer(v)) {
            auto cls = v.find("className"), id = v.find("objectId");
            // Appended piece by piece: g++ 12 at -O3 misreads `"p" + std::string&&` (-Wrestrict).
            std::string out = "p";
            if (cls->is_string() && id->is_string()) {
                // The usual pointer, without writing its parts out as JSON: class (its length
                // first, so the boundary is plain) and id.
                const auto& c = cls->get_ref<const std::string&>();
                const auto& i = id->get_ref<const std::string&>();
                // Class "ab" with id "c" gives "p2:abc", class "a" with id "bc" gives "p1:abc".
                out += std::to_string(c.size());
                out += ':';
                out += c;
                out += i;
                return out;
            }
            out += cls->dump();
            out += id->dump();
            return out;
        }
        if (v.is_number()) {
            char text[32];
            // Read as a double, so the integer 1 and 1.0, which compare equal, both give "n1";
            // seventeen digits keep different doubles apart.
            std::snprintf(text, sizeof text, "n%.17g", v.get<double>());
            return text;
        }
        std::string out = "j";
        out += v.dump();
        return out;
    }
    std::unordered_multimap<std::string, const Json*> items_;
};

fnd::Error badOp(const std::string& text) { return fnd::Error(errc::kInvalidJson, kBackendErrorDomain, text); }

const Json* objectsOf(const Json& change) {
    auto it = change.find("objects");
    return it != change.end() && it->is_array() ? &*it : nullptr;
}
}  // namespace

bool validClassName(const std::string& name) { return validIdentifier(name, 64); }
bool validKey(const std::string& key) { return validIdentifier(key, 128); }

// Drops letter case, so "_User" and "_user" name one class.
std::string canonicalClassName(const std::string& name) {
    std::string out = name;
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool sameClass(const std::string& a, const std::string& b) { return canonicalClassName(a) == canonicalClassName(b); }

bool isPointer(const Json& value) {
    if (!value.is_object()) return false;
    auto type = value.find("__type");
    return type != value.end() && type->is_string() && (*type == "Pointer" || *type == "Object") &&
           value.contains("objectId") && value.contains("className");
}

bool sameValue(const Json& a, const Json& b) {
    // Other members are ignored, so a pointer equals an embedded record of the same class and id.
    // Class names are compared as spelled here, unlike in sameClass.
    if (isPointer(a) && isPointer(b)) return a["className"] == b["className"] && a["objectId"] == b["objectId"];
    return a == b;
}

// Cuts an embedded record down to a plain pointer, dropping its other members, and goes through
// arrays and untyped objects to do the same inside them.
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
    // An "__op" that is not text becomes an empty name, which matches no operation and is refused
    // further down.
    const std::string op = change["__op"].is_string() ? change["__op"].get<std::string>() : "";
    if (op == "Delete") {
        doc.erase(key);
        return std::nullopt;
    }
    if (op == "Batch") {
        auto ops = change.find("ops");
        if (ops == change.end() || !ops->is_array()) return badOp("Batch without ops");
        // Steps run in order, each on the result of the one before: Delete, then Add of 1, leaves
        // [1]. The first error ends the batch, with the earlier steps already in doc.
        for (const auto& item : *ops)
            if (auto e = apply(doc, key, item)) return e;
        return std::nullopt;
    }
    if (op == "Increment") {
        auto amount = change.find("amount");
        if (amount == change.end() || !amount->is_number()) return badOp("Increment without amount");
        auto current = doc.find(key);
        // A missing or null field counts as zero, so the amount itself becomes the value.
        if (current == doc.end() || current->is_null()) {
            doc[key] = *amount;
        } else if (!current->is_number()) {
            return fnd::Error(errc::kIncorrectType, kBackendErrorDomain, "cannot increment a non-number field " + key);
        } else if (current->is_number_float() || amount->is_number_float()) {
            doc[key] = current->get<double>() + amount->get<double>();
        } else {
            // Two integers stay an integer: 2 plus 3 is stored as 5, while 2 plus 0.5 takes the
            // branch above and gives 2.5.
            doc[key] = current->get<int64_t>() + amount->get<int64_t>();
        }
        return std::nullopt;
    }
    const Json* objects = objectsOf(change);
    if (!objects) return badOp(op + " without objects");
    auto stored = doc.find(key);
    if (stored != doc.end() && !stored->is_array() && !stored->is_null())
        return fnd::Error(errc::kIncorrectType, kBackendErrorDomain, "field " + key + " is not an array");
    // Refused before the field is touched, so an unknown name does not leave an empty list behind.
    if (op != "Add" && op != "AddUnique" && op != "Remove") return badOp("unknown operation " + op);
    // Worked on where it lies (a long list is not copied for one change).
    if (stored == doc.end()) stored = doc.emplace(key, Json::array()).first;
    // From here a missing or null field is an empty list, so even a Remove on it stores [].
    if (stored->is_null()) *stored = Json::array();
    Json& array = *stored;
    if (op == "Add") {
        for (const auto& o : *objects) array.push_back(storedForm(o));
    } else if (op == "AddUnique") {
        // Hashed, so a long list costs one pass, not a pass per value.
        ValueSet present;  // holds pointers into the list: no reallocation while it is used
        // Room for the case that all given values are new: 3 stored and 2 given reserve 5, so
        // push_back below cannot move the entries.
        array.get_ref<Json::array_t&>().reserve(array.size() + objects->size());
        for (const auto& e : array) present.insert(e);
        // A given value joins the set as well, so one repeated in the change is added once: [1]
        // with 2 and 2 becomes [1, 2].
        for (const auto& o : *objects)
            if (present.insert(o)) array.push_back(storedForm(o));
    } else {
        ValueSet dropped;
        for (const auto& o : *objects) dropped.insert(o);
        auto& items = array.get_ref<Json::array_t&>();
        // Drops all equal entries, not just the first. The set points into the change, so shifting
        // the list's items does not disturb it.
        std::erase_if(items, [&](const Json& e) { return dropped.contains(e); });
    }
    return std::nullopt;
}

}  // namespace backend::fieldops
