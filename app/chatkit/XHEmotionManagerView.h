/*
 * Ties a collection view, a page indicator and a section bar into one view that takes its emotion
 * sets from a data source and has a delegate for picks. The view is itself the data source and
 * delegate type for the grid and the delegate type for the bar, so calls from both children arrive
 * here as overrides. The children and both outside parties are held weakly, so their getters can
 * return null. Choosing a set by index and redrawing are separate steps: the index setter only
 * stores a number.
 */
#pragma once

#include <memory>
#include <vector>

#include "app/chatkit/XHEmotionManager.h"
#include "app/chatkit/XHEmotionSectionBar.h"
#include "platform/ui/control/PageControl.h"
#include "platform/ui/scroll/CollectionView.h"

// Both hooks have empty bodies, so a delegate overrides just the ones it needs.
class XHEmotionManagerViewDelegate {
public:
    virtual ~XHEmotionManagerViewDelegate() = default;
    virtual void didSelecteEmotion(const XHEmotionPtr& /*emotion*/, const ui::IndexPath& /*indexPath*/) {}
    virtual void didSelectEmotionStoreButton(const std::shared_ptr<ui::Button>& /*button*/) {}
};

// Unlike the delegate's hooks, these are pure virtual, so a data source has to implement the whole
// interface.
class XHEmotionManagerViewDataSource {
public:
    virtual ~XHEmotionManagerViewDataSource() = default;
    virtual XHEmotionManagerPtr emotionManagerForColumn(long column) = 0;
    virtual std::vector<XHEmotionManagerPtr> emotionManagersAtManager() = 0;
    virtual long numberOfEmotionManagers() = 0;
};

// The emotion panel: the emotions of one set in pages of a sideways grid, a page indicator,
// and the bar of set buttons with the send button.
class XHEmotionManagerView : public ui::View,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegate,
                             public XHEmotionSectionBarDelegate {
public:
    static constexpr double kPageControlHeight = 38;
    static constexpr double kSectionBarHeight = 36;
    // With three rows, a tablet page of 30 emotions has 10 columns and a page of 24 has 8.
    static constexpr long kRowsPerPage = 3;

    static std::shared_ptr<XHEmotionManagerView> initWithFrame(ui::Rect frame);
    explicit XHEmotionManagerView(ui::Rect frame) : ui::View(frame) {}
    ~XHEmotionManagerView() override;
    // The constructor only passes the frame on, so a view made without initWithFrame gets its
    // set-up from here.
    void awakeFromNib() override { setup(); }

    void willMoveToSuperview(const std::shared_ptr<ui::View>& newSuperview) override;

    // 30 emotions a page on a tablet, 24 (8 columns of 3) otherwise.
    static long emotionsPerPage();

    // Null once the delegate has been destroyed or when none was set, so callers check before use.
    std::shared_ptr<XHEmotionManagerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XHEmotionManagerViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<XHEmotionManagerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<XHEmotionManagerViewDataSource> d) { dataSource_ = std::move(d); }
    bool isShowEmotionStoreButton() const { return isShowEmotionStoreButton_; }
    std::shared_ptr<ui::CollectionView> emotionCollectionView() const { return collectionView_.lock(); }
    std::shared_ptr<ui::PageControl> emotionPageControl() const { return pageControl_.lock(); }
    std::shared_ptr<XHEmotionSectionBar> emotionSectionBar() const { return sectionBar_.lock(); }
    long selectedIndex() const { return selectedIndex_; }
    // No range check and no redraw happen here; the caller keeps the index within the sets and
    // calls reloadData itself.
    void setSelectedIndex(long i) { selectedIndex_ = i; }

    void reloadData();

    // ---- the section bar's delegate ----
    void didSelecteEmotionManager(const XHEmotionManagerPtr& emotionManager, long section) override;
    // XHEmotionManagerViewDelegate has a hook with this same name and signature, but this class
    // does not derive from it; the override answers the bar.
    void didSelectEmotionStoreButton(const std::shared_ptr<ui::Button>& button) override;

    // ---- the grid: one section a page, so every page keeps the layout's side insets ----
    long numberOfSectionsInCollectionView(ui::CollectionView&) override;
    long numberOfItemsInSection(ui::CollectionView&, long section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, ui::IndexPath indexPath) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, ui::IndexPath indexPath) override;
    std::optional<ui::EdgeInsets> insetForSectionAtIndex(ui::CollectionView&, long section) override;
    // The selected set's emotion shown at an index path of the grid, if any.
    XHEmotionPtr emotionAtIndexPath(ui::IndexPath indexPath);
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

private:
    void setup();
    XHEmotionManagerPtr selectedManager();
    long selectedCount();

    std::weak_ptr<XHEmotionManagerViewDelegate> delegate_;
    std::weak_ptr<XHEmotionManagerViewDataSource> dataSource_;
    bool isShowEmotionStoreButton_ = false;
    // These three handles do not keep the children alive, so each use has to lock and test for
    // null.
    std::weak_ptr<ui::CollectionView> collectionView_;
    std::weak_ptr<ui::PageControl> pageControl_;
    std::weak_ptr<XHEmotionSectionBar> sectionBar_;
    long selectedIndex_ = 0;
};

using XHEmotionManagerViewPtr = std::shared_ptr<XHEmotionManagerView>;
