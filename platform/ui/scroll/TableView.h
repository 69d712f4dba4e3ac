#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/ui/scroll/CellReusePool.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/scroll/TableViewCell.h"
#include "platform/ui/scroll/TableViewDataSource.h"

namespace ui {

class Nib;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSeparatorStyle { None, SingleLine };

// A scroll view of rows in sections. Every row height is asked (delegate, else rowHeight)
// before any cell is made, on the first layout and on every reload; cells come from the data
// source, which reuses them by identifier or takes them from registered factories.
class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;

    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);

    TableViewStyle style() const { return style_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> d);
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    // The delegate also hears the scroll callbacks.
    void setDelegate(std::weak_ptr<TableViewDelegate> d);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    double sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(double h) { headerHeight_ = h; }
    double sectionFooterHeight() const { return footerHeight_; }
    void setSectionFooterHeight(double h) { footerHeight_ = h; }
    const std::shared_ptr<View>& tableHeaderView() const { return tableHeader_; }
    void setTableHeaderView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& tableFooterView() const { return tableFooter_; }
    void setTableFooterView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s) { separatorStyle_ = s; setNeedsDisplay(); }
    Color separatorColor() const { return separatorColor_; }
    void setSeparatorColor(Color c) { separatorColor_ = c; setNeedsDisplay(); }
    // The spacing the content keeps from the edges (8 points each side by default).
    EdgeInsets layoutMargins() const { return layoutMargins_; }
    void setLayoutMargins(EdgeInsets m) { layoutMargins_ = m; setNeedsLayout(); }
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets e) { separatorInset_ = e; setNeedsDisplay(); }
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool a) { allowsSelection_ = a; }
    // The title of the swipe-to-delete button.
    const std::string& deleteConfirmationTitle() const { return deleteTitle_; }
    void setDeleteConfirmationTitle(std::string t) { deleteTitle_ = std::move(t); }

    // ---- cells ----
    void registerCellFactory(const std::string& identifier, CellFactory factory);
    void registerNib(const std::shared_ptr<Nib>& nib, const std::string& identifier);
    // A cell waiting for reuse (prepared), else one from a registered factory, else empty.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier, IndexPath);
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath p) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::optional<IndexPath> indexPathForCell(const std::shared_ptr<TableViewCell>& cell) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point p) const;

    // ---- data ----
    void reloadData();
    long numberOfSections() const { return static_cast<long>(sections_.size()); }
    long numberOfRowsInSection(long section) const;
    Rect rectForRowAtIndexPath(IndexPath p) const;
    Rect rectForSection(long section) const;
    Rect rectForHeaderInSection(long section) const;

    // Changes after the data source already changed; the counts must match, else the table
    // reloads everything and the error says what did not add up.
    void beginUpdates();
    fnd::MaybeError endUpdates();
    fnd::MaybeError insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    fnd::MaybeError deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    fnd::MaybeError reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void reloadSections(const std::vector<long>& sections, TableViewRowAnimation animation);
    void scrollToRowAtIndexPath(IndexPath p, TableViewScrollPosition position, bool animated);

    // ---- selection and editing ----
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(std::optional<IndexPath> p, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(IndexPath p, bool animated);
    // A tap on a row (what the touch handling calls; tests can call it too).
    void tapRowAtIndexPath(IndexPath p);
    // Swipe to delete: shows the delete button on the row; tapping it commits.
    bool showDeleteConfirmationForRowAtIndexPath(IndexPath p);
    void hideDeleteConfirmation();
    std::optional<IndexPath> indexPathShowingDeleteConfirmation() const { return deleteRow_; }
    bool isEditing() const { return editing_; }
    void setEditing(bool e, bool animated = false);

    void layoutSubviews() override;
    void drawRect(GraphicsContext& context, Rect rect) override;
    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;
    void touchesCancelled(const TouchList& touches, const Event& event) override;

    // How many height questions the last reload asked (tests and benchmarks read it).
    size_t heightQueriesOfLastReload() const { return heightQueries_; }

protected:
    void contentOffsetDidChange() override;
    bool horizontalSwipe(Point start, double dx) override;

private:
    struct Section {
        long rows = 0;
        double headerHeight = 0, footerHeight = 0;
        double top = 0;  // y of the header
        std::vector<double> rowTops, rowHeights;
        std::shared_ptr<View> headerView, footerView;
    };
    struct PendingUpdate {
        std::vector<IndexPath> inserted, deleted;
    };

    void measure();
    void replaceTableEnd(std::shared_ptr<View>& slot, std::shared_ptr<View> v);
    void layoutCells();
    void enqueue(const std::shared_ptr<TableViewCell>& cell, IndexPath p);
    void commitDelete(IndexPath p);
    fnd::MaybeError applyUpdate(const PendingUpdate& update);
    double headerHeightFor(long section, const std::shared_ptr<TableViewDelegate>& d);
    double footerHeightFor(long section, const std::shared_ptr<TableViewDelegate>& d);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    double rowHeight_ = 44, headerHeight_ = 0, footerHeight_ = 0;
    std::shared_ptr<View> tableHeader_, tableFooter_, backgroundView_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    Color separatorColor_ = Color::rgb(200, 199, 204);
    EdgeInsets separatorInset_{0, 15, 0, 0};
    EdgeInsets layoutMargins_{8, 8, 8, 8};
    bool allowsSelection_ = true;
    std::string deleteTitle_ = "删除";
    bool editing_ = false;

    bool loaded_ = false;
    std::vector<Section> sections_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    CellReusePool<TableViewCell> reusePool_;
    // The row the data source is asked to fill: a kept cell that showed it before comes back.
    std::optional<IndexPath> filling_;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> deleteRow_;
    std::optional<IndexPath> touchedRow_;
    Point touchStart_;
    int updateDepth_ = 0;
    PendingUpdate pending_;
    size_t heightQueries_ = 0;
    bool layingOut_ = false;
};

using TableViewPtr = std::shared_ptr<TableView>;

}  // namespace ui
