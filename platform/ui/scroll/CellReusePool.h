#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

    // A kept cell, prepared for reuse, else nothing.
    std::shared_ptr<Cell> takeKept(const std::string& identifier) {
        auto& kept = kept_[identifier];
        if (kept.empty()) return nullptr;
        auto cell = kept.back();
        kept.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    // A new cell from the identifier's factory; nothing without one.
    std::shared_ptr<Cell> make(const std::string& identifier) const {
        if (!hasFactory(identifier)) return nullptr;
        return factories_.at(identifier)();
    }
    // Keeps a cell that left the screen under its own reuse identifier.
    void keep(const std::shared_ptr<Cell>& cell) { kept_[cell->reuseIdentifier()].push_back(cell); }

private:
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<Cell>>> kept_;
};

}  // namespace ui
