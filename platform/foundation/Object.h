#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace fnd {

// Base of every shared object a Value can hold (records, files, messages).
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    virtual std::string className() const { return "Object"; }
    // Equality for values that hold objects; identity unless a kind says otherwise.
    virtual bool isEqualTo(const Object& other) const { return this == &other; }
    // How the object is written when a Value holding it turns into JSON.
    virtual nlohmann::ordered_json jsonValue() const { return nullptr; }
};

using ObjectPtr = std::shared_ptr<Object>;

}  // namespace fnd
