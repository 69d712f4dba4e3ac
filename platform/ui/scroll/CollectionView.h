/*
 * Declares a scroll view whose cells sit at frames computed by a flow layout. The data source
 * supplies the counts and the cells, while the delegate may override item sizes and section insets
 * and hears about selection. Both are held weakly, so their owner must keep them alive, and the
 * accessors return null once they are gone. Frames are stored by section and then item, apart from
 * the map of visible cells, so an item can have a known frame without having a cell.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/scroll/CellReusePool.h"
#include "platform/ui/scroll/CollectionViewCell.h"
#include "platform/ui/scroll/CollectionViewFlowLayout.h"
#include "platform/ui/scroll/IndexPath.h"
#include "platform/ui/scroll/ScrollView.h"

namespace ui {

class CollectionView;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual long numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual long numberOfItemsInSection(CollectionView&, long section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&, IndexPath indexPath) = 0;
};

// Selection, per-item sizes and per-section insets; everything is optional.
class CollectionViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual void didSelectItemAtIndexPath(CollectionView&, IndexPath) {}
    // Empty: the layout's item size.
    virtual std::optional<Size> sizeForItemAtIndexPath(CollectionView&, IndexPath) { return std::nullopt; }
    // Empty: the layout's section insets.
    virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView&, long /*section*/) { return std::nullopt; }
};

// A scroll view of cells placed by a flow layout.
class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

    explicit CollectionView(Rect frame = {}, CollectionViewFlowLayout layout = {});

    // Hands out the stored layout itself. Changing a field through this reference runs no code, so
    // frames_ keeps its earlier rectangles until they are computed again.
    CollectionViewFlowLayout& collectionViewLayout() { return layout_; }
    void setCollectionViewLayout(CollectionViewFlowLayout layout);
    void setDataSource(std::weak_ptr<CollectionViewDataSource> d);
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    // Hides the non-virtual setDelegate of ScrollView instead of overriding it. A call made
    // through a ScrollView reference reaches the base setter and leaves collectionDelegate_
    // untouched.
    void setDelegate(std::weak_ptr<CollectionViewDelegate> d);
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return collectionDelegate_.lock(); }

    // A cell class under an identifier: `registerClass<MyCell>("id")`.
    void registerCellFactory(const std::string& identifier, CellFactory factory);
    template <class Cell>
    void registerClass(const std::string& identifier) {
        // Cell must be constructible without arguments and derive from CollectionViewCell, or the
        // factory's result will not convert to the pointer type that CellFactory returns.
        registerCellFactory(identifier, [] { return std::make_shared<Cell>(); });
    }
    // A waiting cell, else a new one from the registered class (empty when none is registered).
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                               IndexPath indexPath);

    // Reloading keeps the content offset where it can.
    void reloadData();
    // Counts the measured sections and does not ask the data source, so the answer is 0 while
    // frames_ is empty.
    long numberOfSections() const { return static_cast<long>(frames_.size()); }
    long numberOfItemsInSection(long section) const;
    Rect frameForItemAtIndexPath(IndexPath p) const;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(IndexPath p) const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::optional<IndexPath> indexPathForItemAtPoint(Point p) const;
    void selectItemAtIndexPath(IndexPath p);

    void layoutSubviews() override;
    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;

protected:
    void contentOffsetDidChange() override;

private:
    void measure();
    void layoutCells();

    CollectionViewFlowLayout layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> collectionDelegate_;
    CellReusePool<CollectionViewCell> pool_;
    // Ordered by section and then row, because IndexPath compares its fields in declaration order:
    // {0, 9} comes before {1, 0}.
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    // Has the shape of the layout result: the outer index is the section, the inner one the item.
    std::vector<std::vector<Rect>> frames_;
    bool loaded_ = false;
    bool layingOut_ = false;
    Point touchStart_;
    std::optional<IndexPath> touched_;
};

using CollectionViewPtr = std::shared_ptr<CollectionView>;

}  // namespace ui
