/*
 * Keeps a scrolling list of sectioned rows filled with just the cells that overlap the visible
 * bounds. Measuring asks the data source and delegate for counts and heights and turns them into y
 * positions; the layout pass then compares those positions with the bounds, recycles cells that
 * left and requests cells for rows that entered. Loading, row updates and scrolling all end in
 * that layout pass, which works on the shared section list and the map of on-screen cells. Row
 * updates compare the old section list with the data source, so the source has to change its data
 * before it reports the change. Touches and swipes are mapped to rows through the same measured
 * positions.
 */
#include "platform/ui/scroll/TableView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/foundation/Log.h"
#include "platform/ui/controller/Nib.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/touch/Touch.h"

namespace ui {

namespace {

// The plain header or footer made from a section title.
class SectionTitleView : public View {
public:
    SectionTitleView(std::string title, bool grouped) : title_(std::move(title)), grouped_(grouped) {
        setBackgroundColor(grouped ? Color::clear() : Color::rgb(247, 247, 247));
    }
    void drawRect(GraphicsContext& context, Rect) override {
        auto font = grouped_ ? Font::systemFont(14) : Font::boldSystemFont(14);
        Rect b = bounds();
        // The text hangs from the bottom edge, 3 points up, with 15 points free at each side. In a
        // 22 point header with a 17 point line it starts at y = 2.
        context.drawText(title_, Rect(15, b.height() - font.lineHeight() - 3, b.width() - 30, font.lineHeight()), font,
                         grouped_ ? Color::gray() : Color::black(), TextAlignment::Left, LineBreakMode::TruncateTail, 1);
    }
    bool hasCustomDrawing() const override { return true; }
    std::string drawnText() const override { return title_; }

private:
    std::string title_;
    bool grouped_;
};

fnd::Error updateError(const std::string& text) { return fnd::Error(1, "ui.tableview", text); }

}  // namespace

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb(239, 239, 244) : Color::whiteColor());
    setAlwaysBounceVertical(true);
    // Grouped tables get a 10 point gap above and below each section by default. Plain ones keep
    // 0, so a plain section has a header only when a title, the delegate or setSectionHeaderHeight
    // gives it a height.
    if (style == TableViewStyle::Grouped) {
        headerHeight_ = 10;
        footerHeight_ = 10;
    }
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> d) {
    dataSource_ = std::move(d);
    // Clearing the flag defers the work: the next layoutSubviews runs reloadData, so setting
    // several properties in a row costs one reload.
    loaded_ = false;
    setNeedsLayout();
}

// Stored twice: here under its full type for the row callbacks, and in the base class for the
// scroll callbacks. loaded_ stays as it is, so heights already measured hold until the next reload
// or update.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    tableDelegate_ = d;
    auto strong = d.lock();
    ScrollView::setDelegate(std::shared_ptr<ScrollViewDelegate>(strong));
    setNeedsLayout();
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) { replaceTableEnd(tableHeader_, std::move(v)); }

void TableView::setTableFooterView(std::shared_ptr<View> v) { replaceTableEnd(tableFooter_, std::move(v)); }

// The header or footer takes its place above or below the rows, which move to make room.
void TableView::replaceTableEnd(std::shared_ptr<View>& slot, std::shared_ptr<View> v) {
    // The old view has to leave the view tree before the slot is overwritten, because the slot is
    // the table's only handle on it.
    if (slot) slot->removeFromSuperview();
    slot = std::move(v);
    if (slot) addSubview(slot);
    // Before the first load there is nothing to move; the coming reloadData measures with the new
    // view in place.
    if (loaded_) {
        measure();
        layoutCells();
    }
}

void TableView::setBackgroundView(std::shared_ptr<View> v) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        // Index 0 puts it behind the other subviews. layoutCells sets its frame to the current
        // bounds on each pass, so it stays put while the rows scroll over it.
        insertSubview(backgroundView_, 0);
    }
}

// ---- cells ----

void TableView::registerCellFactory(const std::string& identifier, CellFactory factory) {
    reusePool_.registerFactory(identifier, std::move(factory));
}

// A null nib unregisters the identifier. Otherwise the factory holds the nib alive and
// instantiates it for each new cell, taking the first top-level object that is a table cell.
void TableView::registerNib(const std::shared_ptr<Nib>& nib, const std::string& identifier) {
    if (!nib) {
        reusePool_.removeFactory(identifier);
        return;
    }
    registerCellFactory(identifier, [nib, identifier]() -> std::shared_ptr<TableViewCell> {
        for (auto& v : nib->instantiateWithOwner(nullptr))
            if (auto cell = std::dynamic_pointer_cast<TableViewCell>(v)) {
                // enqueue drops cells without an identifier, so a nib that names none gets the
                // registered one; a name set in the nib wins.
                if (cell->reuseIdentifier().empty()) cell->setReuseIdentifier(identifier);
                return cell;
            }
        return nullptr;
    });
}

// Tries the pool first, passing the row being filled so that the cell that last showed it can be
// preferred, and only then makes a new cell. The result is null when neither gives one, and the
// caller has to handle that.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    if (auto kept = reusePool_.takeKept(identifier, filling_)) return kept;
    auto cell = reusePool_.make(identifier);
    if (cell && cell->reuseIdentifier().empty()) cell->setReuseIdentifier(identifier);
    return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                            IndexPath p) {
    // The previous value is put back because this call usually runs inside layoutCells, which has
    // set filling_ for its own row.
    auto filling = filling_;
    filling_ = p;
    auto cell = dequeueReusableCellWithIdentifier(identifier);
    filling_ = filling;
    return cell;
}

// Finds on-screen cells only; a row scrolled out of view gives null even though it exists.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath p) const {
    auto it = visible_.find(p);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [p, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (auto& [p, c] : visible_) out.push_back(p);
    return out;
}

// Compares pointers among the on-screen cells, so a cell already handed back to the pool has no
// path.
std::optional<IndexPath> TableView::indexPathForCell(const std::shared_ptr<TableViewCell>& cell) const {
    for (auto& [p, c] : visible_)
        if (c == cell) return p;
    return std::nullopt;
}

// Takes a point in content coordinates. Row ranges include their top and exclude their bottom:
// with 44 point rows from y = 0, y = 44 belongs to row 1, not row 0. Points on headers, footers or
// beside the rows give no path, and a row of zero height can't be hit.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point pt) const {
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& sec = sections_[s];
        for (long r = 0; r < sec.rows; ++r)
            if (pt.y >= sec.rowTops[r] && pt.y < sec.rowTops[r] + sec.rowHeights[r] && pt.x >= 0 &&
                pt.x < bounds().width())
                return IndexPath{static_cast<long>(s), r};
    }
    return std::nullopt;
}

// ---- geometry ----

long TableView::numberOfRowsInSection(long section) const {
    return section >= 0 && section < numberOfSections() ? sections_[section].rows : 0;
}

// A path outside the measured sections gives an all-zero rect instead of failing;
// scrollToRowAtIndexPath relies on that to spot unknown rows.
Rect TableView::rectForRowAtIndexPath(IndexPath p) const {
    if (p.section < 0 || p.section >= numberOfSections()) return {};
    const auto& sec = sections_[p.section];
    if (p.row < 0 || p.row >= sec.rows) return {};
    return Rect(0, sec.rowTops[p.row], bounds().width(), sec.rowHeights[p.row]);
}

Rect TableView::rectForHeaderInSection(long section) const {
    if (section < 0 || section >= numberOfSections()) return {};
    return Rect(0, sections_[section].top, bounds().width(), sections_[section].headerHeight);
}

Rect TableView::rectForSection(long section) const {
    if (section < 0 || section >= numberOfSections()) return {};
    const auto& sec = sections_[section];
    double h = sec.headerHeight + sec.footerHeight;
    // Summing the rows makes this work for an empty section too, whose height is just header plus
    // footer.
    for (double rh : sec.rowHeights) h += rh;
    return Rect(0, sec.top, bounds().width(), h);
}

// An answer from the delegate is final, even 0. Without one, a title raises the default to at
// least 22 points so the text fits: a grouped header goes from 10 to 22, while a default of 30
// stays 30.
double TableView::headerHeightFor(long section, const std::shared_ptr<TableViewDelegate>& d) {
    if (d)
        if (auto h = d->heightForHeaderInSection(*this, section)) return *h;
    auto ds = dataSource();
    if (ds && ds->titleForHeaderInSection(*this, section)) return std::max(headerHeight_, 22.0);
    return headerHeight_;
}

double TableView::footerHeightFor(long section, const std::shared_ptr<TableViewDelegate>& d) {
    if (d)
        if (auto h = d->heightForFooterInSection(*this, section)) return *h;
    auto ds = dataSource();
    if (ds && ds->titleForFooterInSection(*this, section)) return std::max(footerHeight_, 22.0);
    return footerHeight_;
}

// Every height first: rows of all sections, then headers and footers.
void TableView::measure() {
    for (auto& sec : sections_) {
        // Section views have to be taken off the table before sections_ is cleared; afterwards
        // nothing would remember them and they would stay on screen beside their replacements.
        if (sec.headerView) sec.headerView->removeFromSuperview();
        if (sec.footerView) sec.footerView->removeFromSuperview();
    }
    sections_.clear();
    heightQueries_ = 0;
    auto ds = dataSource();
    auto d = tableDelegate();
    double width = bounds().width();
    // The table header keeps its own height and only its width is forced to the table's, so a
    // caller changes the space it takes by sizing the view before setting it.
    double y = tableHeader_ ? tableHeader_->frame().height() : 0;
    if (tableHeader_) tableHeader_->setFrame(Rect(0, 0, width, tableHeader_->frame().height()));
    if (ds) {
        long n = std::max(0L, ds->numberOfSectionsInTableView(*this));
        sections_.resize(n);
        // Row counts for all sections are stored before the first height question, so a delegate
        // that asks the table for a count while answering gets the new numbers.
        for (long s = 0; s < n; ++s) sections_[s].rows = std::max(0L, ds->numberOfRowsInSection(*this, s));
        for (long s = 0; s < n; ++s) {
            auto& sec = sections_[s];
            for (long r = 0; r < sec.rows; ++r) {
                double h = rowHeight_;
                if (d)
                    if (auto dh = d->heightForRowAtIndexPath(*this, IndexPath{s, r})) h = *dh;
                ++heightQueries_;
                // A negative height would pull the following rows upwards and break the rising
                // order of row tops, so it counts as 0.
                sec.rowHeights.push_back(std::max(0.0, h));
            }
        }
        // y runs down the content as a cursor. With a 50 point table header, a 22 point section
        // header, two 44 point rows and a 10 point footer, the section starts at 50, its rows at
        // 72 and 116, its footer at 160, and the next section at 170.
        for (long s = 0; s < n; ++s) {
            auto& sec = sections_[s];
            sec.headerHeight = headerHeightFor(s, d);
            sec.footerHeight = footerHeightFor(s, d);
            sec.top = y;
            y += sec.headerHeight;
            for (double h : sec.rowHeights) {
                sec.rowTops.push_back(y);
                y += h;
            }
            // A header without height gets no view, and the delegate isn't asked for one. Where
            // there is height, the delegate's view comes first and the title is the fallback.
            if (sec.headerHeight > 0) {
                sec.headerView = d ? d->viewForHeaderInSection(*this, s) : nullptr;
                if (!sec.headerView)
                    if (auto title = ds->titleForHeaderInSection(*this, s))
                        sec.headerView = std::make_shared<SectionTitleView>(*title, style_ == TableViewStyle::Grouped);
                if (sec.headerView) {
                    sec.headerView->setFrame(Rect(0, sec.top, width, sec.headerHeight));
                    addSubview(sec.headerView);
                }
            }
            if (sec.footerHeight > 0) {
                sec.footerView = d ? d->viewForFooterInSection(*this, s) : nullptr;
                // Footer titles use the grouped look, gray text on a clear background, in plain
                // tables too.
                if (!sec.footerView)
                    if (auto title = ds->titleForFooterInSection(*this, s))
                        sec.footerView = std::make_shared<SectionTitleView>(*title, true);
                if (sec.footerView) {
                    sec.footerView->setFrame(Rect(0, y, width, sec.footerHeight));
                    addSubview(sec.footerView);
                }
            }
            y += sec.footerHeight;
        }
    }
    if (tableFooter_) {
        tableFooter_->setFrame(Rect(0, y, width, tableFooter_->frame().height()));
        y += tableFooter_->frame().height();
    }
    setContentSize({width, y});
}

// Retires a cell: off the screen, reported to the delegate under the path it was shown at, then
// into the pool. Callers take care of removing it from visible_.
void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell, IndexPath p) {
    cell->removeFromSuperview();
    if (auto d = tableDelegate()) d->didEndDisplayingCell(*this, cell, p);
    if (!cell->reuseIdentifier().empty()) reusePool_.keep(cell, p);
}

void TableView::layoutCells() {
    // The data source, the delegate and view changes made below can lead back here. A nested pass
    // would alter visible_ while this one is walking it, so it returns at once.
    if (layingOut_) return;
    layingOut_ = true;
    // Callbacks may release the last outside reference to the table; this one keeps it alive to
    // the end of the pass. It requires the table to be owned by a shared_ptr.
    auto keep = shared_from_this();
    Rect visible = bounds();
    if (backgroundView_) backgroundView_->setFrame(visible);
    std::set<IndexPath> wanted;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& sec = sections_[s];
        for (long r = 0; r < sec.rows; ++r) {
            double top = sec.rowTops[r], h = sec.rowHeights[r];
            // Any overlap counts, but touching edges don't. With bounds from 100 to 580 and 44
            // point rows from 0, row 2 (88 to 132) is wanted and row 1 (44 to 88) is not. Rows of
            // zero height never get a cell.
            if (top + h > visible.minY() && top < visible.maxY() && h > 0) wanted.insert(IndexPath{static_cast<long>(s), r});
        }
    }
    // Departing cells are retired before new ones are requested, so that a row scrolling in can
    // reuse a cell that scrolled out in the same pass.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!wanted.count(it->first)) {
            auto cell = it->second;
            auto p = it->first;
            // Cell and path are copied first because erasing destroys the map entry, and erasing
            // comes before enqueue so the delegate no longer finds the cell under that row.
            it = visible_.erase(it);
            if (deleteRow_ == p) deleteRow_.reset();
            enqueue(cell, p);
        } else {
            ++it;
        }
    }
    auto ds = dataSource();
    auto d = tableDelegate();
    for (const auto& p : wanted) {
        auto cell = cellForRowAtIndexPath(p);
        bool fresh = false;
        if (!cell) {
            if (!ds) break;
            // Set just for the duration of the call, so that even the dequeue method without a
            // path knows which row is being filled.
            filling_ = p;
            cell = ds->cellForRowAtIndexPath(*this, p);
            filling_.reset();
            if (!cell) {
                fnd::Log::line("table view: the data source gave no cell for a row");
                // The row stays blank and out of visible_, so the next layout pass asks for it
                // again.
                continue;
            }
            // Recorded before willDisplayCell, so the delegate can already look the cell up by its
            // path.
            visible_[p] = cell;
            fresh = true;
        }
        // Done for kept cells as well as fresh ones, since a new measurement, an update or a
        // change of width may have moved their rows. The selected state is likewise reapplied,
        // because a reused cell may carry another row's.
        cell->setFrame(rectForRowAtIndexPath(p));
        cell->setSelected(selected_ == p);
        if (separatorStyle_ == TableViewCellSeparatorStyle::None) cell->setSeparator(std::nullopt, {});
        else cell->setSeparator(separatorColor_, separatorInset_);
        if (fresh) {
            // New cells go in just above the background, or at the very bottom, so they don't
            // cover section headers or other views.
            if (backgroundView_) insertSubviewAbove(cell, backgroundView_);
            else insertSubview(cell, 0);
            if (d) d->willDisplayCell(*this, cell, p);
        }
        cell->layoutIfNeeded();
    }
    for (auto& sec : sections_) {
        if (sec.headerView) bringSubviewToFront(sec.headerView);
    }
    layingOut_ = false;
}

void TableView::reloadData() {
    hideDeleteConfirmation();
    // Walks a copy because enqueue calls the delegate, which may call back into the table while
    // the loop is running. The confirmation is hidden before this, while its cell can still be
    // found in visible_.
    for (auto& [p, cell] : std::map<IndexPath, std::shared_ptr<TableViewCell>>(visible_)) enqueue(cell, p);
    visible_.clear();
    // Set before measuring, so that a layout pass set off by the callbacks below doesn't start
    // another reload.
    loaded_ = true;
    measure();
    // Selection survives by position, not by content: with row 3 selected, row 3 stays selected if
    // the section still has at least 4 rows, and otherwise the selection is dropped.
    if (selected_ && (selected_->section >= numberOfSections() || selected_->row >= numberOfRowsInSection(selected_->section)))
        selected_.reset();
    layoutCells();
}

// The first layout does the initial load, so a table asks its data source nothing until it is laid
// out or something else forces a load.
void TableView::layoutSubviews() {
    if (!loaded_) reloadData();
    else layoutCells();
}

void TableView::contentOffsetDidChange() {
    if (loaded_) layoutCells();
}

// ---- updates ----

void TableView::beginUpdates() { ++updateDepth_; }

// Only the end that closes the outermost beginUpdates applies the batch, and an unmatched end does
// nothing. The batch is moved out and pending_ reset before it is applied, so changes reported
// from callbacks start a fresh one.
fnd::MaybeError TableView::endUpdates() {
    if (updateDepth_ == 0) return std::nullopt;
    if (--updateDepth_ > 0) return std::nullopt;
    auto update = std::move(pending_);
    pending_ = {};
    return applyUpdate(update);
}

// Outside a batch the change applies at once, so the data source must already contain the new
// rows. The paths are positions in the new numbering, and the animation argument has no effect.
fnd::MaybeError TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    pending_.inserted.insert(pending_.inserted.end(), paths.begin(), paths.end());
    if (updateDepth_ > 0) return std::nullopt;
    auto update = std::move(pending_);
    pending_ = {};
    return applyUpdate(update);
}

// Paths here are positions before the update, whatever insertions share the batch.
fnd::MaybeError TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    pending_.deleted.insert(pending_.deleted.end(), paths.begin(), paths.end());
    if (updateDepth_ > 0) return std::nullopt;
    auto update = std::move(pending_);
    pending_ = {};
    return applyUpdate(update);
}

fnd::MaybeError TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    for (auto& p : paths) {
        auto it = visible_.find(p);
        // Off-screen rows have no cell to replace; they are fetched anew when they scroll in.
        if (it == visible_.end()) continue;
        auto cell = it->second;
        visible_.erase(it);
        enqueue(cell, p);
    }
    if (!loaded_) return std::nullopt;
    // The whole table is measured again because a reloaded row may have a new height, which shifts
    // all that follows.
    measure();
    layoutCells();
    return std::nullopt;
}

void TableView::reloadSections(const std::vector<long>&, TableViewRowAnimation) { reloadData(); }

// Checks the reported changes against the counts, then moves the on-screen cells to their new
// paths instead of requesting them again. At this point sections_ still describes the old state
// and the data source the new one.
fnd::MaybeError TableView::applyUpdate(const PendingUpdate& update) {
    if (!loaded_) {
        reloadData();
        return std::nullopt;
    }
    auto ds = dataSource();
    if (!ds) return std::nullopt;
    long n = ds->numberOfSectionsInTableView(*this);
    fnd::MaybeError error;
    // Only row changes are handled here, so the number of sections has to stay the same. The loop
    // below also needs this, since it indexes the old sections by the new count.
    if (n != numberOfSections()) {
        error = updateError("Invalid update: the number of sections changed from " + std::to_string(numberOfSections()) +
                            " to " + std::to_string(n));
    }
    for (long s = 0; s < n && !error; ++s) {
        long before = sections_[s].rows;
        long ins = std::count_if(update.inserted.begin(), update.inserted.end(), [s](auto& p) { return p.section == s; });
        long del = std::count_if(update.deleted.begin(), update.deleted.end(), [s](auto& p) { return p.section == s; });
        long after = ds->numberOfRowsInSection(*this, s);
        // With 5 rows before, 2 inserted and 1 deleted, the source has to report 6.
        if (after != before + ins - del)
            error = updateError("Invalid update: invalid number of rows in section " + std::to_string(s) +
                                ". The number of rows contained in an existing section after the update (" +
                                std::to_string(after) + ") must be equal to the number of rows contained in that section "
                                "before the update (" + std::to_string(before) + "), plus or minus the number of rows "
                                "inserted or deleted from that section (" + std::to_string(ins) + " inserted, " +
                                std::to_string(del) + " deleted).");
    }
    if (error) {
        fnd::Log::line(error->description);
        // With counts that don't add up, old paths can't be mapped to new ones, so the table falls
        // back on a full reload and still ends up matching the data source.
        reloadData();
        return error;
    }
    // Has to come before the remapping, as deleteRow_ is a path in the old numbering.
    hideDeleteConfirmation();
    // Old index paths to new ones: deletions count in the old numbering, insertions in the new.
    auto remap = [&](IndexPath p) -> std::optional<IndexPath> {
        if (std::find(update.deleted.begin(), update.deleted.end(), p) != update.deleted.end()) return std::nullopt;
        long row = p.row;
        for (auto& d : update.deleted)
            if (d.section == p.section && d.row < p.row) --row;
        std::vector<long> ins;
        for (auto& i : update.inserted)
            if (i.section == p.section) ins.push_back(i.row);
        // Ascending order matters, because each insertion shifts the row that the next is compared
        // with. Delete row 1 and insert at 0 and 3: old row 3 drops to 2, the insertion at 0 lifts
        // it to 3, and the one at 3 then lifts it to 4. Taken in reverse, it would stop at 3.
        std::sort(ins.begin(), ins.end());
        for (long i : ins)
            if (i <= row) ++row;
        return IndexPath{p.section, row};
    };
    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
    for (auto& [p, cell] : visible_) {
        if (auto np = remap(p)) moved[*np] = cell;
        else enqueue(cell, p);
    }
    visible_ = std::move(moved);
    // Selection follows its row to the new position and is cleared when that row was deleted.
    if (selected_) selected_ = remap(*selected_);
    measure();
    Point off = contentOffset();
    Point hi = maximumContentOffset();
    // Deletions can leave the offset past the end of the shorter content. It is pulled back to the
    // last valid position, except under a finger that is still dragging.
    if (off.y > hi.y && !isDragging()) setContentOffset({off.x, hi.y});
    layoutCells();
    return std::nullopt;
}

void TableView::scrollToRowAtIndexPath(IndexPath p, TableViewScrollPosition position, bool animated) {
    // Row positions exist only after a load, so a call made before the first layout forces one.
    if (!loaded_) reloadData();
    Rect r = rectForRowAtIndexPath(p);
    if (r.size.height <= 0 && r.origin.y == 0 && p != IndexPath{0, 0}) return;
    Rect b = bounds();
    EdgeInsets in = contentInset();
    // The insets hide part of the bounds, so rows are aligned to the area between them. With a
    // height of 480, insets of 64 and 50 and a row ending at 484, Bottom gives 484 - 64 - 366 =
    // 54, which puts the row's end at 430 on screen, right at the bottom inset.
    double visibleHeight = b.height() - in.top - in.bottom;
    double y = b.y();
    switch (position) {
        case TableViewScrollPosition::Top: y = r.minY() - in.top; break;
        case TableViewScrollPosition::Middle: y = r.midY() - in.top - visibleHeight / 2; break;
        case TableViewScrollPosition::Bottom: y = r.maxY() - in.top - visibleHeight; break;
        // Moves as little as possible: a row cut off at the top is aligned to the top, one cut off
        // at the bottom to the bottom, and a fully visible row leaves y as it was.
        case TableViewScrollPosition::None:
            if (r.minY() < b.y() + in.top) y = r.minY() - in.top;
            else if (r.maxY() > b.y() + b.height() - in.bottom) y = r.maxY() - in.top - visibleHeight;
            break;
    }
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // The clamp keeps rows near either end from scrolling the content beyond its limits, so the
    // first or last rows may not reach the requested position.
    setContentOffset({b.x(), std::clamp(y, lo.y, hi.y)}, animated);
}

// ---- selection and editing ----

void TableView::selectRowAtIndexPath(std::optional<IndexPath> p, bool animated, TableViewScrollPosition position) {
    if (selected_) {
        if (auto c = cellForRowAtIndexPath(*selected_)) c->setSelected(false, animated);
    }
    selected_ = p;
    if (!p) return;
    if (auto c = cellForRowAtIndexPath(*p)) c->setSelected(true, animated);
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*p, position, animated);
}

void TableView::deselectRowAtIndexPath(IndexPath p, bool animated) {
    if (auto c = cellForRowAtIndexPath(p)) c->setSelected(false, animated);
    if (selected_ == p) selected_.reset();
}

void TableView::tapRowAtIndexPath(IndexPath p) {
    auto keep = shared_from_this();
    // While a delete button is showing, a tap anywhere on the rows only dismisses it and selects
    // nothing.
    if (deleteRow_) {
        hideDeleteConfirmation();
        return;
    }
    if (!allowsSelection_ || p.section >= numberOfSections() || p.row >= numberOfRowsInSection(p.section)) return;
    auto d = tableDelegate();
    std::optional<IndexPath> target = p;
    // The delegate may refuse the tap with an empty path or redirect it, for example from row 2 to
    // row 5; everything after this uses its answer.
    if (d) target = d->willSelectRowAtIndexPath(*this, p);
    if (!target) return;
    // The old row is deselected and reported before the new one is selected. Tapping the row
    // already selected skips this step but still reports didSelect.
    if (selected_ && selected_ != target) {
        auto old = *selected_;
        deselectRowAtIndexPath(old, false);
        if (d) d->didDeselectRowAtIndexPath(*this, old);
    }
    selectRowAtIndexPath(target, false, TableViewScrollPosition::None);
    if (d) d->didSelectRowAtIndexPath(*this, *target);
}

// Shows the button only if the data source allows editing, a delegate, when present, answers
// Delete, and the row's cell is on screen. Returns whether it was shown.
bool TableView::showDeleteConfirmationForRowAtIndexPath(IndexPath p) {
    auto ds = dataSource();
    if (!ds || !ds->canEditRowAtIndexPath(*this, p)) return false;
    auto d = tableDelegate();
    if (d && d->editingStyleForRowAtIndexPath(*this, p) != TableViewCellEditingStyle::Delete) return false;
    auto cell = cellForRowAtIndexPath(p);
    if (!cell) return false;
    // Just one row can show the button at a time, so an earlier one is hidden first.
    hideDeleteConfirmation();
    std::string title = deleteTitle_;
    if (d)
        if (auto t = d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, p)) title = *t;
    // Weak references keep the button's closure from holding the table and cell alive in a cycle.
    // The cast is needed because shared_from_this gives a base class pointer.
    std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
    std::weak_ptr<TableViewCell> weakCell = cell;
    cell->showDeleteConfirmation(title, [weak, weakCell] {
        auto table = weak.lock();
        auto c = weakCell.lock();
        if (!table || !c) return;
        // The path is looked up when the button is tapped, not captured, because updates may have
        // moved the row in the meantime.
        if (auto path = table->indexPathForCell(c)) table->commitDelete(*path);
    });
    deleteRow_ = p;
    return true;
}

void TableView::hideDeleteConfirmation() {
    if (!deleteRow_) return;
    if (auto c = cellForRowAtIndexPath(*deleteRow_)) c->hideDeleteConfirmation();
    deleteRow_.reset();
}

// Only asks the data source to delete. The row stays until the source has changed its data and
// reports it through deleteRowsAtIndexPaths or a reload.
void TableView::commitDelete(IndexPath p) {
    auto keep = shared_from_this();
    hideDeleteConfirmation();
    if (auto ds = dataSource()) ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, p);
}

void TableView::setEditing(bool e, bool) {
    editing_ = e;
    if (!e) hideDeleteConfirmation();
}

// More than 20 points to the left opens the delete button on the row where the swipe began; more
// than 20 to the right closes an open one. The result tells whether the swipe was used.
bool TableView::horizontalSwipe(Point start, double dx) {
    auto p = indexPathForRowAtPoint(start);
    if (dx < -20 && p) return showDeleteConfirmationForRowAtIndexPath(*p);
    if (dx > 20 && deleteRow_) {
        hideDeleteConfirmation();
        return true;
    }
    return false;
}

void TableView::touchesBegan(const TouchList& touches, const Event&) {
    touchedRow_.reset();
    if (touches.empty()) return;
    // Kept in window coordinates, which don't shift when the content scrolls, so touchesEnded can
    // measure how far the finger itself moved. The row lookup needs the table's own coordinates.
    touchStart_ = touches.front()->locationInWindow();
    touchedRow_ = indexPathForRowAtPoint(touches.front()->locationInView(shared_from_this()));
    if (touchedRow_ && allowsSelection_ && !deleteRow_)
        if (auto c = cellForRowAtIndexPath(*touchedRow_))
            if (c->selectionStyle() != TableViewCell::SelectionStyle::None) c->setHighlighted(true);
}

void TableView::touchesEnded(const TouchList& touches, const Event&) {
    // The row is taken out and cleared first, so no return path below leaves a stale one behind.
    auto row = touchedRow_;
    touchedRow_.reset();
    if (!row) {
        hideDeleteConfirmation();
        return;
    }
    if (auto c = cellForRowAtIndexPath(*row)) c->setHighlighted(false);
    if (touches.empty() || isDragging()) return;
    // A finger that travelled was a swipe or a drag, not a tap.
    Point end = touches.front()->locationInWindow();
    // A movement of 6 by 8 points is exactly 10 and still a tap; 8 by 8 is about 11.3 and is not.
    if (std::hypot(end.x - touchStart_.x, end.y - touchStart_.y) > 10) return;
    auto now = indexPathForRowAtPoint(touches.front()->locationInView(shared_from_this()));
    // The content may have moved under a still finger, so the tap counts only if the same row is
    // there at the end.
    if (now == row) tapRowAtIndexPath(*row);
}

// Takes back the highlight from touchesBegan without selecting anything.
void TableView::touchesCancelled(const TouchList&, const Event&) {
    if (touchedRow_)
        if (auto c = cellForRowAtIndexPath(*touchedRow_)) c->setHighlighted(false);
    touchedRow_.reset();
}

// Draws nothing itself: rows, headers and background are subviews.
void TableView::drawRect(GraphicsContext&, Rect) {}

}  // namespace ui
