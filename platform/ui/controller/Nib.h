#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controller/Loaded.h"

namespace ui {

class View;

// A nib is a factory registered in code under a name: it builds its top-level views, may
// connect outlets of the owner it is loaded with, and each view then wakes from the nib.
class Nib {
public:
    using Factory = std::function<std::vector<std::shared_ptr<View>>(const std::shared_ptr<void>& owner)>;

    explicit Nib(std::string name, Factory factory) : name_(std::move(name)), factory_(std::move(factory)) {}

    static void registerNib(const std::string& name, Factory factory);
    static Loaded<Nib> nibWithName(const std::string& name);
    // The top-level views of a new load (empty with an error when no nib has that name).
    static Loaded<View> loadFirstView(const std::string& name, const std::shared_ptr<void>& owner = nullptr);

    const std::string& name() const { return name_; }
    std::vector<std::shared_ptr<View>> instantiateWithOwner(const std::shared_ptr<void>& owner) const;

private:
    std::string name_;
    Factory factory_;
};

}  // namespace ui
