#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/control/PageControl.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/widgets/ImageView.h"

class YVCycleScrollview;

class YVCycleScrollViewDelegate {
public:
    virtual ~YVCycleScrollViewDelegate() = default;
    // A tap on the carousel; `index` is the 0-based index of the picture shown.
    virtual void cycleScrollView(YVCycleScrollview& /*carousel*/, int64_t /*doTapImageIndex*/) {}
};

// Shows a fixed number of pictures one at a time in an endless loop, with a page control and
// a tap report. Only three image views (previous, current, next) live in a paging scroll
// view of three pages; after every page change the carousel re-centres on the middle one.
// The pictures array is the caller's, kept by reference: the caller may replace its elements
// (keeping the count) and call refreshScrollView.
class YVCycleScrollview : public ui::View, public ui::ScrollViewDelegate {
public:
    enum Direction : int64_t { kVertical = 0, kHorizontal = 1 };
    using Pictures = std::shared_ptr<std::vector<ui::ImagePtr>>;
    static constexpr double kPageControlHeight = 30;

    // initWithFrame:cycleDirection:pictures:
    static std::shared_ptr<YVCycleScrollview> initWithFrame(ui::Rect frame, int64_t direction, Pictures pictures);
    YVCycleScrollview(ui::Rect frame, int64_t direction, Pictures pictures);

    void refreshScrollView();
    void getDisplayImagesWithCurpage(int64_t page);
    int64_t validPageValue(int64_t value) const;
    void selectImageAction();

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    std::shared_ptr<YVCycleScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<YVCycleScrollViewDelegate> d) { delegate_ = std::move(d); }
    const std::vector<ui::ImagePtr>& imageArray() const { return imageArray_; }
    void setImageArray(std::vector<ui::ImagePtr> images) { imageArray_ = std::move(images); }

    int64_t currentPage() const { return curPage_; }
    int64_t totalPages() const { return totalPages_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
    // The image views now in the scroll view: previous, current, next.
    std::vector<std::shared_ptr<ui::ImageView>> imageViews() const;

private:
    void build();

    Pictures pictures_;
    int64_t totalPages_ = 0;
    int64_t curPage_ = 1;
    int64_t direction_ = kHorizontal;
    ui::Rect scrollFrame_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::PageControl> pageControl_;
    std::vector<ui::ImagePtr> curImages_;
    std::weak_ptr<YVCycleScrollViewDelegate> delegate_;
    std::vector<ui::ImagePtr> imageArray_;
};
