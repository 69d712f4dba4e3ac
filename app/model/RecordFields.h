/*
 * Gives record classes typed getters and setters over the keyed values of a BackendObject. The
 * macros at the end expand inside such a class to member functions, which pass *this and the
 * field's name to the functions in tq::fields. The class therefore has to derive from
 * BackendObject. No value is cached here: each getter asks the record again.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendObject.h"
#include "platform/foundation/Value.h"

// Typed access to the fields of a stored record, by the conventions every record class shares:
// an absent integer reads 0, an absent string, file or pointer reads nothing, and an absent
// array reads as a new empty array. Setting nothing on a field removes it.
namespace tq::fields {

inline int64_t integer(const backend::BackendObject& r, const std::string& key) { return r.getInt(key); }
inline void setInteger(backend::BackendObject& r, const std::string& key, int64_t v) { r.set(key, fnd::Value(v)); }

// A value of another type, such as a number, also reads as nothing, so the caller cannot tell it
// from an absent field. An empty text is still returned as text.
inline std::optional<std::string> string(const backend::BackendObject& r, const std::string& key) {
    fnd::Value v = r.get(key);
    if (!v.isString()) return std::nullopt;
    return v.asString();
}
// Only nullopt removes the field; an empty string is stored. The has() check means that clearing
// an absent field leaves the record untouched.
inline void setString(backend::BackendObject& r, const std::string& key, const std::optional<std::string>& v) {
    if (v) {
        r.set(key, fnd::Value(*v));
    } else if (r.has(key)) {
        r.removeObjectForKey(key);
    }
}

inline fnd::Array array(const backend::BackendObject& r, const std::string& key) { return r.getArray(key); }
// Has no removing case, unlike the string, file and pointer setters: an empty array is stored as
// an empty array.
inline void setArray(backend::BackendObject& r, const std::string& key, fnd::Array v) { r.set(key, fnd::Value(std::move(v))); }

inline std::shared_ptr<backend::BackendFile> file(const backend::BackendObject& r, const std::string& key) {
    return r.getFile(key);
}
// A null pointer plays the part that nullopt has for strings: it removes the field if there is
// one.
inline void setFile(backend::BackendObject& r, const std::string& key, std::shared_ptr<backend::BackendFile> v) {
    if (v) {
        r.set(key, fnd::Value(std::move(v)));
    } else if (r.has(key)) {
        r.removeObjectForKey(key);
    }
}

template <class T>
std::shared_ptr<T> pointer(const backend::BackendObject& r, const std::string& key) {
    return r.getPointerAs<T>(key);
}
template <class T>
void setPointer(backend::BackendObject& r, const std::string& key, std::shared_ptr<T> v) {
    if (v) {
        // The cast to the base class gives Value the same pointer type for every T, and it
        // compiles only if T derives from BackendObject. The record shares ownership of the
        // object.
        r.set(key, fnd::Value(std::static_pointer_cast<backend::BackendObject>(std::move(v))));
    } else if (r.has(key)) {
        r.removeObjectForKey(key);
    }
}

}  // namespace tq::fields

// One getter and one setter per stored field, each named after the field.
#define TQ_INTEGER_FIELD(name, setter)                                           \
    int64_t name() const { return ::tq::fields::integer(*this, #name); }         \
    void setter(int64_t v) { ::tq::fields::setInteger(*this, #name, v); }

// The first argument is both the getter's name and, through #name, the stored key:
// TQ_STRING_FIELD(title, setTitle) gives title() and setTitle(v), both on the key "title".
// Renaming the getter therefore changes the key, and values stored under the old one are no longer
// found.
#define TQ_STRING_FIELD(name, setter)                                            \
    std::optional<std::string> name() const { return ::tq::fields::string(*this, #name); } \
    void setter(const std::optional<std::string>& v) { ::tq::fields::setString(*this, #name, v); }

// The getter returns an fnd::Array by value, so pass a changed array to the setter to store it.
#define TQ_ARRAY_FIELD(name, setter)                                             \
    fnd::Array name() const { return ::tq::fields::array(*this, #name); }        \
    void setter(fnd::Array v) { ::tq::fields::setArray(*this, #name, std::move(v)); }

#define TQ_FILE_FIELD(name, setter)                                              \
    std::shared_ptr<backend::BackendFile> name() const { return ::tq::fields::file(*this, #name); } \
    void setter(std::shared_ptr<backend::BackendFile> v) { ::tq::fields::setFile(*this, #name, std::move(v)); }

// Type comes before the name here and is the record class that the getter returns.
#define TQ_POINTER_FIELD(Type, name, setter)                                     \
    std::shared_ptr<Type> name() const { return ::tq::fields::pointer<Type>(*this, #name); } \
    void setter(std::shared_ptr<Type> v) { ::tq::fields::setPointer<Type>(*this, #name, std::move(v)); }
