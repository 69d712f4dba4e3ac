/*
 * Shows a data source's items as cells, keeping views just for the items whose frames meet the
 * visible bounds. Measuring asks the data source for counts and the layout for a frame per item;
 * cell layout then compares those frames with the bounds, recycles cells that left through the
 * pool and requests the missing ones. Lookups, hit testing and taps read the same stored frames,
 * so they reflect the last measurement, not the data source's current state. The first layout pass
 * after a data source change does a full reload, while later passes and scrolling just update the
 * cells.
 */
#include "platform/ui/scroll/CollectionView.h"

#include <cmath>
#include <set>

#include "platform/foundation/Log.h"
#include "platform/ui/touch/Touch.h"

namespace ui {

CollectionView::CollectionView(Rect frame, CollectionViewFlowLayout layout) : ScrollView(frame), layout_(layout) {}

void CollectionView::setCollectionViewLayout(CollectionViewFlowLayout layout) {
    layout_ = layout;
    // Before the first load there is nothing to measure; the reload will pick up the stored
    // layout.
    if (loaded_) {
        measure();
        layoutCells();
    }
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> d) {
    dataSource_ = std::move(d);
    // Defers the reload to the next layout pass, so nothing is asked of the new data source here.
    loaded_ = false;
    setNeedsLayout();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d) {
    collectionDelegate_ = d;
    ScrollView::setDelegate(std::shared_ptr<ScrollViewDelegate>(d.lock()));
}

void CollectionView::registerCellFactory(const std::string& identifier, CellFactory factory) {
    pool_.registerFactory(identifier, std::move(factory));
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                           IndexPath) {
    // A kept cell wins over a new one. No index path is passed on, so the pool hands out the cell
    // it kept last.
    if (auto kept = pool_.takeKept(identifier)) return kept;
    if (!pool_.hasFactory(identifier)) {
        fnd::Log::line("collection view: no cell class registered for '" + identifier + "'");
        return nullptr;
    }
    auto cell = pool_.make(identifier);
    // The pool files a cell under its own identifier when it is kept, so a new cell must carry the
    // one it was requested by or it would never be found again.
    if (cell) cell->setReuseIdentifier(identifier);
    return cell;
}

long CollectionView::numberOfItemsInSection(long section) const {
    return section >= 0 && section < numberOfSections() ? static_cast<long>(frames_[section].size()) : 0;
}

Rect CollectionView::frameForItemAtIndexPath(IndexPath p) const {
    if (p.section < 0 || p.section >= numberOfSections() || p.row < 0 || p.row >= numberOfItemsInSection(p.section))
        return {};
    return frames_[p.section][p.row];
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(IndexPath p) const {
    auto it = visible_.find(p);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    for (auto& [p, c] : visible_) out.push_back(c);
    return out;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point pt) const {
    // Sections and items are tried in order, so the first frame wins where frames overlap; a point
    // in a gap or inset gives nothing.
    for (size_t s = 0; s < frames_.size(); ++s)
        for (size_t i = 0; i < frames_[s].size(); ++i)
            if (frames_[s][i].contains(pt)) return IndexPath{static_cast<long>(s), static_cast<long>(i)};
    return std::nullopt;
}

void CollectionView::measure() {
    auto ds = dataSource();
    std::vector<long> counts;
    if (ds) {
        long n = std::max(0L, ds->numberOfSectionsInCollectionView(*this));
        // Negative counts are treated as zero, here and for the sections above.
        for (long s = 0; s < n; ++s) counts.push_back(std::max(0L, ds->numberOfItemsInSection(*this, s)));
    }
    auto d = collectionDelegate();
    std::function<Size(IndexPath)> sizeFor;
    std::function<EdgeInsets(long)> insetFor;
    // Without a delegate both functions stay empty. With one, an answer of nothing falls back to
    // the layout's own size or inset, and the captured pointer keeps the delegate alive during the
    // layout.
    if (d) {
        sizeFor = [this, d](IndexPath p) { return d->sizeForItemAtIndexPath(*this, p).value_or(layout_.itemSize); };
        insetFor = [this, d](long s) { return d->insetForSectionAtIndex(*this, s).value_or(layout_.sectionInset); };
    }
    auto result = layout_.layout(bounds().size, counts, sizeFor, insetFor);
    frames_ = std::move(result.frames);
    setContentSize(result.contentSize);
}

void CollectionView::reloadData() {
    // The shown cells go to the pool before new ones are requested, so the data source can dequeue
    // them again for the reloaded items.
    for (auto& [p, cell] : visible_) {
        cell->removeFromSuperview();
        pool_.keep(cell);
    }
    visible_.clear();
    loaded_ = true;
    measure();
    // The offset stays, pulled back inside the new content if it shrank.
    Point off = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
    // With a highest offset of 500 after the reload, an old offset of 800 becomes 500, while 300
    // stays.
    Point kept{std::clamp(off.x, lo.x, hi.x), std::clamp(off.y, lo.y, hi.y)};
    if (kept != off) setContentOffset(kept);
    layoutCells();
}

void CollectionView::layoutSubviews() {
    if (!loaded_) reloadData();
    else layoutCells();
}

void CollectionView::contentOffsetDidChange() {
    if (loaded_) layoutCells();
}

void CollectionView::layoutCells() {
    // Adding subviews or calling the data source may lead back here; a nested pass would change
    // visible_ while this one is working on it.
    if (layingOut_) return;
    layingOut_ = true;
    // Keeps the view alive until the flag is reset, even if the data source drops its last other
    // reference.
    auto keep = shared_from_this();
    Rect visible = bounds();
    std::set<IndexPath> wanted;
    for (size_t s = 0; s < frames_.size(); ++s)
        for (size_t i = 0; i < frames_[s].size(); ++i)
            if (frames_[s][i].intersects(visible)) wanted.insert(IndexPath{static_cast<long>(s), static_cast<long>(i)});
    // Recycling comes before the requests below, so a cell scrolled off one edge can serve an item
    // entering at the other.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        pool_.keep(it->second);
        it = visible_.erase(it);
    }
    auto ds = dataSource();
    for (const auto& p : wanted) {
        auto cell = cellForItemAtIndexPath(p);
        if (!cell) {
            if (!ds) break;
            cell = ds->cellForItemAtIndexPath(*this, p);
            // An item without a cell is left out of visible_, so the next pass asks for it again.
            if (!cell) continue;
            visible_[p] = cell;
            addSubview(cell);
        }
        // Cells that stayed are placed too, since a new measurement may have moved their items.
        cell->setFrame(frames_[p.section][p.row]);
    }
    layingOut_ = false;
}

void CollectionView::selectItemAtIndexPath(IndexPath p) {
    // Going through every visible cell also clears the previous selection.
    for (auto& [q, c] : visible_) c->setSelected(q == p);
    if (auto d = collectionDelegate()) d->didSelectItemAtIndexPath(*this, p);
}

void CollectionView::touchesBegan(const TouchList& touches, const Event&) {
    touched_.reset();
    if (touches.empty()) return;
    // The start is kept in window coordinates, so scrolling the content does not count as finger
    // movement.
    touchStart_ = touches.front()->locationInWindow();
    touched_ = indexPathForItemAtPoint(touches.front()->locationInView(shared_from_this()));
}

void CollectionView::touchesEnded(const TouchList& touches, const Event&) {
    auto p = touched_;
    touched_.reset();
    if (!p || touches.empty() || isDragging()) return;
    Point end = touches.front()->locationInWindow();
    // A move of 6 across and 8 down is exactly 10 and still selects; anything farther is no tap.
    // The item selected is the one under the finger at the start.
    if (std::hypot(end.x - touchStart_.x, end.y - touchStart_.y) > 10) return;
    selectItemAtIndexPath(*p);
}

}  // namespace ui
