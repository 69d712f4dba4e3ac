/*
 * Pages through sets of emotions: a sideways grid on top, a page indicator under it and a bar for
 * choosing the set at the bottom. The data source supplies the sets, selectedIndex_ says which one
 * is shown, and the grid has one section per page. Choosing a set in the bar changes the index and
 * runs reloadData, which refreshes the bar, the page count and the grid. Taps on an emotion or on
 * the store button go on to the delegate.
 */
#include "app/chatkit/XHEmotionManagerView.h"

#include <algorithm>
#include <cmath>

#include "app/chatkit/XHEmotionCollectionViewCell.h"
#include "app/chatkit/XHEmotionCollectionViewFlowLayout.h"
#include "platform/ui/app/Device.h"

std::shared_ptr<XHEmotionManagerView> XHEmotionManagerView::initWithFrame(ui::Rect frame) {
    auto view = std::make_shared<XHEmotionManagerView>(frame);
    // setup calls shared_from_this, which works only once a shared_ptr owns the view, so it cannot
    // run in the constructor.
    view->setup();
    return view;
}

XHEmotionManagerView::~XHEmotionManagerView() {
    // The grid may outlive this view if something else holds it, so it must not keep calling back
    // here.
    if (auto grid = collectionView_.lock()) {
        grid->setDelegate({});
        grid->setDataSource({});
    }
}

long XHEmotionManagerView::emotionsPerPage() {
    // Columns per page are this number divided by kRowsPerPage, so that constant has to divide
    // both 30 and 24 for a page's grid to hold all its emotions.
    return ui::Device::currentDevice()->userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad ? 30 : 24;
}

void XHEmotionManagerView::setup() {
    auto self = std::static_pointer_cast<XHEmotionManagerView>(shared_from_this());
    setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    setBackgroundColor(ui::Color::white(0.961));
    isShowEmotionStoreButton_ = true;
    const double W = frame().width(), H = frame().height();
    if (!collectionView_.lock()) {
        // The heights of the two strips below are taken off here; each strip then starts at the
        // bottom edge of the one above it, so the three blocks must run in this order.
        auto grid = std::make_shared<ui::CollectionView>(ui::Rect(0, 0, W, H - kPageControlHeight - kSectionBarHeight),
                                                         XHEmotionCollectionViewFlowLayout());
        grid->setBackgroundColor(backgroundColor());
        grid->registerCellFactory(XHEmotionCollectionViewCell::kIdentifier,
                                  [] { return XHEmotionCollectionViewCell::initWithFrame({}); });
        grid->setShowsHorizontalScrollIndicator(false);
        grid->setShowsVerticalScrollIndicator(false);
        grid->setScrollsToTop(false);
        grid->setPagingEnabled(true);
        grid->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));
        grid->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
        addSubview(grid);
        collectionView_ = grid;
    }
    if (!pageControl_.lock()) {
        auto pages = std::make_shared<ui::PageControl>(
            ui::Rect(0, collectionView_.lock()->frame().maxY(), W, kPageControlHeight));
        pages->setCurrentPageIndicatorTintColor(ui::Color::white(0.471));
        pages->setPageIndicatorTintColor(ui::Color::white(0.678));
        pages->setBackgroundColor(backgroundColor());
        pages->setHidesForSinglePage(true);
        addSubview(pages);
        pageControl_ = pages;
    }
    if (!sectionBar_.lock()) {
        auto bar = XHEmotionSectionBar::initWithFrame(
            ui::Rect(0, pageControl_.lock()->frame().maxY(), W, kSectionBarHeight), isShowEmotionStoreButton_);
        bar->setDelegate(std::static_pointer_cast<XHEmotionSectionBarDelegate>(self));
        bar->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        bar->setBackgroundColor(ui::Color::white(0.886));
        addSubview(bar);
        sectionBar_ = bar;
    }
}

void XHEmotionManagerView::willMoveToSuperview(const std::shared_ptr<ui::View>& newSuperview) {
    // The new superview is null on removal, when there is nothing to load.
    if (newSuperview) reloadData();
}

XHEmotionManagerPtr XHEmotionManagerView::selectedManager() {
    auto source = dataSource();
    return source ? source->emotionManagerForColumn(selectedIndex_) : nullptr;
}

long XHEmotionManagerView::selectedCount() {
    auto manager = selectedManager();
    return manager ? static_cast<long>(manager->emotions.size()) : 0;
}

void XHEmotionManagerView::reloadData() {
    auto source = dataSource();
    if (!source || source->numberOfEmotionManagers() == 0) return;
    if (auto bar = emotionSectionBar()) {
        bar->setEmotionManagers(source->emotionManagersAtManager());
        bar->reloadData();
    }
    long count = selectedCount();
    long perPage = emotionsPerPage();
    // Rounds up: 50 emotions at 24 a page give (50 + 23) / 24 = 3 pages, and none give 0.
    // numberOfSectionsInCollectionView must use the same sum, or the indicator and the grid would
    // disagree.
    if (auto pages = emotionPageControl()) pages->setNumberOfPages((count + perPage - 1) / perPage);
    if (auto grid = emotionCollectionView()) {
        // Whole pages of true grids, so the pages and the indicator agree.
        grid->setCollectionViewLayout(
            XHEmotionCollectionViewFlowLayout::pagedLayout(grid->frame().size, kRowsPerPage, perPage / kRowsPerPage));
        grid->reloadData();
    }
}

void XHEmotionManagerView::didSelecteEmotionManager(const XHEmotionManagerPtr&, long section) {
    // Has to change before reloadData, which reads the selection through selectedManager.
    selectedIndex_ = section;
    if (auto pages = emotionPageControl()) pages->setCurrentPage(0);
    reloadData();
}

void XHEmotionManagerView::didSelectEmotionStoreButton(const std::shared_ptr<ui::Button>& button) {
    if (auto d = delegate()) d->didSelectEmotionStoreButton(button);
}

long XHEmotionManagerView::numberOfSectionsInCollectionView(ui::CollectionView&) {
    const long perPage = emotionsPerPage();
    return (selectedCount() + perPage - 1) / perPage;
}

long XHEmotionManagerView::numberOfItemsInSection(ui::CollectionView&, long section) {
    const long perPage = emotionsPerPage();
    // Of 50 emotions at 24 a page, section 2 gets 50 - 48 = 2; a section past the end would come
    // out negative and is clamped to 0.
    return std::clamp(selectedCount() - section * perPage, 0L, perPage);
}

std::optional<ui::EdgeInsets> XHEmotionManagerView::insetForSectionAtIndex(ui::CollectionView& grid, long section) {
    const long perPage = emotionsPerPage();
    return XHEmotionCollectionViewFlowLayout::pageInset(grid.collectionViewLayout(), kRowsPerPage, perPage / kRowsPerPage,
                                                        numberOfItemsInSection(grid, section));
}

XHEmotionPtr XHEmotionManagerView::emotionAtIndexPath(ui::IndexPath indexPath) {
    auto manager = selectedManager();
    const long perPage = emotionsPerPage();
    // Checked before the arithmetic: a row of perPage or more would reach into the next page, and
    // a negative index would turn into a huge value in the cast below. At 24 a page, section 1,
    // row 3 is emotion 27.
    if (!manager || indexPath.section < 0 || indexPath.row < 0 || indexPath.row >= perPage) return nullptr;
    const long index = indexPath.section * perPage + indexPath.row;
    if (static_cast<size_t>(index) >= manager->emotions.size()) return nullptr;
    return manager->emotions[static_cast<size_t>(index)];
}

std::shared_ptr<ui::CollectionViewCell> XHEmotionManagerView::cellForItemAtIndexPath(ui::CollectionView& grid,
                                                                                    ui::IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<XHEmotionCollectionViewCell>(
        grid.dequeueReusableCellWithReuseIdentifier(XHEmotionCollectionViewCell::kIdentifier, indexPath));
    if (!cell) cell = XHEmotionCollectionViewCell::initWithFrame({});
    if (auto emotion = emotionAtIndexPath(indexPath)) cell->setEmotion(emotion);
    return cell;
}

void XHEmotionManagerView::didSelectItemAtIndexPath(ui::CollectionView&, ui::IndexPath indexPath) {
    auto d = delegate();
    auto emotion = emotionAtIndexPath(indexPath);
    if (d && emotion) d->didSelecteEmotion(emotion, indexPath);
}

void XHEmotionManagerView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    double width = scrollView.frame().width();
    if (width <= 0) return;
    // Rounds to the nearest page, a half going up: at width 320 an offset of 320 gives floor(160 /
    // 320) + 1 = 1, and an offset of 0 gives floor(-0.5) + 1 = 0.
    long page = static_cast<long>(std::floor((scrollView.contentOffset().x - width / 2) / width)) + 1;
    if (auto pages = emotionPageControl()) pages->setCurrentPage(page);
}
