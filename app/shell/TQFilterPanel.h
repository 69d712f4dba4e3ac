#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/control/SegmentedControl.h"
#include "platform/ui/view/View.h"
#include "platform/ui/widgets/ImageView.h"

// The white filter panel that drops down under a tab root's title bar. Closed it has no height
// and its segments and edge line are hidden; open it is `openHeight` tall with its segments.
class TQFilterPanel : public ui::View {
public:
    static constexpr double kDuration = 0.2;

    static std::shared_ptr<TQFilterPanel> make(double top, double width, double openHeight);

    // A row of segments across the panel at `y`, in the filter tint, hidden while closed.
    std::shared_ptr<ui::SegmentedControl> addSegments(std::vector<std::string> titles, double y, long selectedIndex);
    // Opening grows the panel and then shows its segments; closing hides them at once and shrinks it.
    void setOpen(bool open);

    bool isOpen() const { return open_; }
    double openHeight() const { return openHeight_; }
    const std::shared_ptr<ui::ImageView>& boundary() const { return boundary_; }
    const std::vector<std::shared_ptr<ui::SegmentedControl>>& segments() const { return segments_; }

    // A saved segment index ("1"); nothing saved is the first segment.
    static long savedIndex(const std::optional<std::string>& saved);
    // The filter code a segment index stands for: 0 all (2), 1 → 0, 2 → 1; others none.
    static std::optional<int64_t> filterCode(long segmentIndex);
    // The filter code of a saved segment index.
    static std::optional<int64_t> savedFilterCode(const std::optional<std::string>& saved) {
        return filterCode(savedIndex(saved));
    }

private:
    TQFilterPanel(double top, double width, double openHeight);
    void setSegmentsHidden(bool hidden);

    double openHeight_;
    bool open_ = false;
    std::shared_ptr<ui::ImageView> boundary_;
    std::vector<std::shared_ptr<ui::SegmentedControl>> segments_;
};
