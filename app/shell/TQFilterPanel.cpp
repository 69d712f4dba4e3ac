/*
 * Builds a clipped panel whose height alone opens and closes it, with an edge line and rows of
 * segments as its children. setOpen records the wanted state first and then animates; the
 * completions compare against that state, because another call may have come in meanwhile. The
 * static functions turn a saved index into a filter code and touch no panel.
 */
#include "app/shell/TQFilterPanel.h"

#include <cstdlib>

#include "platform/ui/image/Image.h"

namespace {

const ui::Color kFilterTint = ui::Color::rgb(35, 203, 54);
constexpr double kSegmentWidth = 300, kSegmentHeight = 40;

}  // namespace

TQFilterPanel::TQFilterPanel(double top, double width, double openHeight)
    : ui::View(ui::Rect(0, top, width, 0)), openHeight_(openHeight) {
    setBackgroundColor(ui::Color::whiteColor());
    // The segments keep their full-size frames while the panel's height changes, so clipping is
    // what cuts them off outside it.
    setClipsToBounds(true);
}

std::shared_ptr<TQFilterPanel> TQFilterPanel::make(double top, double width, double openHeight) {
    std::shared_ptr<TQFilterPanel> panel(new TQFilterPanel(top, width, openHeight));
    panel->boundary_ = std::make_shared<ui::ImageView>(ui::Rect(0, -1, width, 1));
    panel->boundary_->setImage(ui::Image::named("boundary_popular"));
    panel->boundary_->setHidden(true);
    panel->addSubview(panel->boundary_);
    return panel;
}

// The row is centred: a panel 375 wide puts it at x 37.5. It starts hidden, and only a finished
// opening shows it, so a row added to an open panel stays hidden until setOpen(true) runs again.
std::shared_ptr<ui::SegmentedControl> TQFilterPanel::addSegments(std::vector<std::string> titles, double y,
                                                                 long selectedIndex) {
    const double w = frame().width();
    auto segment = std::make_shared<ui::SegmentedControl>(std::move(titles),
                                                          ui::Rect((w - kSegmentWidth) / 2, y, kSegmentWidth, kSegmentHeight));
    segment->setSelectedSegmentIndex(selectedIndex);
    segment->setTint(kFilterTint);
    segment->setHidden(true);
    addSubview(segment);
    segments_.push_back(segment);
    return segment;
}

void TQFilterPanel::setSegmentsHidden(bool hidden) {
    for (const auto& s : segments_) s->setHidden(hidden);
}

void TQFilterPanel::setOpen(bool open) {
    open_ = open;
    // Position and width are taken from the frame before the animation; only the height is
    // replaced.
    const ui::Rect f = frame();
    std::weak_ptr<TQFilterPanel> weak = std::static_pointer_cast<TQFilterPanel>(shared_from_this());
    if (open) {
        boundary_->setHidden(false);
        ui::View::animate(kDuration, [weak, f] {
            if (auto panel = weak.lock()) {
                panel->boundary_->setFrame(ui::Rect(0, panel->openHeight_ - 1, f.width(), 1));
                panel->setFrame(ui::Rect(f.x(), f.y(), f.width(), panel->openHeight_));
            }
        }, [weak](bool) {
            // A close that came in while opening keeps the segments hidden.
            if (auto panel = weak.lock(); panel && panel->open_) panel->setSegmentsHidden(false);
        });
        return;
    }
    setSegmentsHidden(true);
    ui::View::animate(kDuration, [weak, f] {
        if (auto panel = weak.lock()) {
            panel->boundary_->setFrame(ui::Rect(0, 0, f.width(), 1));
            panel->setFrame(ui::Rect(f.x(), f.y(), f.width(), 0));
        }
    }, [weak](bool) {
        // If the panel was reopened during the close, its edge line must stay visible.
        if (auto panel = weak.lock(); panel && !panel->open_) panel->boundary_->setHidden(true);
    });
}

// Text that does not start with a number gives 0, the first segment. The range is not checked
// here: a saved "7" comes back as 7, and filterCode answers it with no code.
long TQFilterPanel::savedIndex(const std::optional<std::string>& saved) {
    return saved ? std::atol(saved->c_str()) : 0;
}

std::optional<int64_t> TQFilterPanel::filterCode(long segmentIndex) {
    switch (segmentIndex) {
        case 0: return 2;
        case 1: return 0;
        case 2: return 1;
        default: return std::nullopt;
    }
}
