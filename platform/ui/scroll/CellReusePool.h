#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/scroll/IndexPath.h"

namespace ui {

// The cells a list view keeps for reuse, by reuse identifier, and the factories that make new
// ones when none is kept.
template <class Cell>
class CellReusePool {
public:
    using Factory = std::function<std::shared_ptr<Cell>()>;

    void registerFactory(const std::string& identifier, Factory factory) { factories_[identifier] = std::move(factory); }
    void removeFactory(const std::string& identifier) { factories_.erase(identifier); }
    bool hasFactory(const std::string& identifier) const {
        auto it = factories_.find(identifier);
        return it != factories_.end() && it->second;
    }

    // A kept cell, prepared for reuse, else nothing. The one that last showed `at` comes first,
    // so a reload gives each row back its own cell and a finger resting on it keeps its view.
    std::shared_ptr<Cell> takeKept(const std::string& identifier, std::optional<IndexPath> at = std::nullopt) {
        auto& kept = kept_[identifier];
        if (kept.empty()) return nullptr;
        auto it = kept.end() - 1;
        if (at)
            for (auto k = kept.begin(); k != kept.end(); ++k)
                if (k->from == at) it = k;
        auto cell = std::move(it->cell);
        kept.erase(it);
        cell->prepareForReuse();
        return cell;
    }
    // A new cell from the identifier's factory; nothing without one.
    std::shared_ptr<Cell> make(const std::string& identifier) const {
        if (!hasFactory(identifier)) return nullptr;
        return factories_.at(identifier)();
    }
    // Keeps a cell that left the screen (from the place `from`) under its own reuse identifier.
    void keep(const std::shared_ptr<Cell>& cell, std::optional<IndexPath> from = std::nullopt) {
        kept_[cell->reuseIdentifier()].push_back(Kept{cell, from});
    }

private:
    struct Kept {
        std::shared_ptr<Cell> cell;
        std::optional<IndexPath> from;
    };
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::vector<Kept>> kept_;
};

}  // namespace ui
