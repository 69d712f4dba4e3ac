#pragma once

#include <memory>
#include <vector>

#include "platform/ui/controller/ViewController.h"
#include "platform/ui/scroll/ScrollView.h"

class YVSegmentViewButtonView;
class YVSegmentPageHost;

// The pager's page container: a horizontally paging scroll view holding the views of the
// controllers in viewArr side by side. It is its own scroll delegate. Once it sits inside a
// controller's view, the pages become child controllers of that screen (through a small host
// controller) and only the visible page hears will/did appear and disappear: when the screen
// appears or disappears and whenever the selected page changes.
class YVSegmentViewSubview : public ui::ScrollView, public ui::ScrollViewDelegate {
public:
    explicit YVSegmentViewSubview(ui::Rect frame = {});
    ~YVSegmentViewSubview() override;

    const std::vector<std::shared_ptr<ui::ViewController>>& viewArr() const { return viewArr_; }
    void setViewArr(std::vector<std::shared_ptr<ui::ViewController>> pages) { viewArr_ = std::move(pages); }
    std::shared_ptr<YVSegmentViewButtonView> svButtonView() const { return svButtonView_.lock(); }
    void setSvButtonView(const std::shared_ptr<YVSegmentViewButtonView>& bar) { svButtonView_ = bar; }
    double viewWidth() const { return viewWidth_; }
    void setViewWidth(double w) { viewWidth_ = w; }

    void viewsInit();
    void adjustTopScrollViewButton(ui::ScrollView& scrollView);
    // Called after the pages stopped moving; the base does nothing.
    virtual void loadData() {}

    // The bar tells the container which page is selected now; the appearance follows.
    void selectedPageDidChange(long index);
    long visiblePageIndex() const { return visiblePage_; }

    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

    void didMoveToSuperview() override;

private:
    void adoptDelegate();
    void attachToScreen();
    std::shared_ptr<ui::ViewController> page(long index) const;

    std::vector<std::shared_ptr<ui::ViewController>> viewArr_;
    std::weak_ptr<YVSegmentViewButtonView> svButtonView_;
    double viewWidth_ = 0, viewHeight_ = 0;
    long visiblePage_ = 0;
    std::weak_ptr<YVSegmentPageHost> host_;
};
