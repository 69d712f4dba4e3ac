#pragma once

// A presentation model's property: a getter named after it and a setter, over a member
// named after it with a trailing underscore.
#define TQ_VM_PROPERTY(Type, name, setter)                 \
public:                                                    \
    const Type& name() const { return name##_; }           \
    void setter(Type v) { name##_ = std::move(v); }        \
                                                           \
private:                                                   \
    Type name##_{};
