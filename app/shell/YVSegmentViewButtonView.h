#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control/Button.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/view/View.h"
#include "platform/ui/widgets/ImageView.h"

class YVSegmentViewButtonView;
class YVSegmentViewSubview;

// Both operations are optional.
class YVSegmentViewButtonDelegate {
public:
    virtual ~YVSegmentViewButtonDelegate() = default;
    // The selected page changed; scrollViewSelectedButtonId already holds the new tag.
    virtual void doAfterViewChanged() {}
    // The right button was pressed; its tag is its state (1 or 2) after the press.
    virtual void segmentViewButton(YVSegmentViewButtonView& /*bar*/, const std::shared_ptr<ui::Button>& /*rightButtonAction*/) {}
};

// The pager's title bar: one button per page (tags 100, 101, ...), a sliding indicator under
// the selected title and a right-hand button with two states. scrollViewSelectedButtonId is
// the one place that records the visible page. Set the properties, then buttonViewInit.
class YVSegmentViewButtonView : public ui::View {
public:
    static constexpr int64_t kFirstButtonTag = 100;
    static constexpr double kIndicatorY = 42;
    static constexpr double kIndicatorHeight = 2;
    static constexpr double kSlideDuration = 0.25;

    explicit YVSegmentViewButtonView(ui::Rect frame = {});

    const std::vector<std::string>& buttonNameArr() const { return buttonNameArr_; }
    void setButtonNameArr(std::vector<std::string> names) { buttonNameArr_ = std::move(names); }
    double buttonWidth() const { return buttonWidth_; }
    void setButtonWidth(double w) { buttonWidth_ = w; }
    ui::ImagePtr selectedImage() const { return selectedImage_; }
    void setSelectedImage(ui::ImagePtr image) { selectedImage_ = std::move(image); }
    ui::ImagePtr buttonImage1() const { return buttonImage1_; }
    void setButtonImage1(ui::ImagePtr image) { buttonImage1_ = std::move(image); }
    ui::ImagePtr buttonImage2() const { return buttonImage2_; }
    void setButtonImage2(ui::ImagePtr image) { buttonImage2_ = std::move(image); }
    // 0: the right button changes state on every page; otherwise not on the first page.
    int64_t segmentCategory() const { return segmentCategory_; }
    void setSegmentCategory(int64_t c) { segmentCategory_ = c; }
    // Held weakly: the owning screen outlives its bar.
    std::shared_ptr<YVSegmentViewButtonDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<YVSegmentViewButtonDelegate> d) { delegate_ = std::move(d); }
    // The page container; bar and container know each other weakly (their screen owns both).
    std::shared_ptr<YVSegmentViewSubview> svSubview() const { return svSubview_.lock(); }
    void setSvSubview(const std::shared_ptr<YVSegmentViewSubview>& s) { svSubview_ = s; }
    int64_t scrollViewSelectedButtonId() const { return selectedId_; }
    void setScrollViewSelectedButtonId(int64_t id) { selectedId_ = id; }
    const std::shared_ptr<ui::Button>& rightButton() const { return rightButton_; }
    // The sliding indicator (empty before buttonViewInit).
    const std::shared_ptr<ui::ImageView>& indicatorView() const { return indicator_; }
    // The title button of a page tag (empty when there is none).
    std::shared_ptr<ui::Button> titleButton(int64_t tag);

    void buttonViewInit();
    void selectNameButton(const std::shared_ptr<ui::Button>& button);
    void setButtonUnselected();
    void setButtonSelected();
    void rightButtonAction();

private:
    void reportPageChange();
    ui::Rect indicatorFrameAt(double x) const;

    std::vector<std::string> buttonNameArr_;
    double buttonWidth_ = 0;
    ui::ImagePtr selectedImage_, buttonImage1_, buttonImage2_;
    int64_t segmentCategory_ = 0;
    std::weak_ptr<YVSegmentViewButtonDelegate> delegate_;
    std::weak_ptr<YVSegmentViewSubview> svSubview_;
    int64_t selectedId_ = kFirstButtonTag;
    std::shared_ptr<ui::Button> rightButton_;
    std::shared_ptr<ui::ImageView> indicator_;
    double barWidth_ = 0, barHeight_ = 0;
    int rightState_ = 1;
};
