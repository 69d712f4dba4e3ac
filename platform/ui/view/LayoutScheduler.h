#pragma once

#include <memory>
#include <vector>

namespace ui {

class View;

// Runs the pending layout passes of view trees on the next run-loop turn, one task for all.
class LayoutScheduler {
public:
    static void schedule(const std::shared_ptr<View>& root);
    // Lays out every scheduled tree now.
    static void flush();

private:
    std::vector<std::weak_ptr<View>> roots_;
    bool posted_ = false;
};

}  // namespace ui
