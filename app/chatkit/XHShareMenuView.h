#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/chatkit/XHShareMenuItem.h"
#include "app/chatkit/XHShareMenuItemView.h"
#include "app/chatkit/XHShareMenuSkill.h"
#include "platform/foundation/Timer.h"
#include "platform/kinds/badge/CountBadge.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/control/PageControl.h"
#include "platform/ui/scroll/ScrollView.h"

class XHShareMenuViewDelegate {
public:
    virtual ~XHShareMenuViewDelegate() = default;
    virtual void didSelecteShareMenuItem(const XHShareMenuItemPtr& /*item*/, int64_t /*index*/) {}
};

// The panel under the input bar with the share items in pages of two rows. The item at index
// 2 is the skill: it shows the skill's cool-down filling up second by second and the uses
// left as a count badge.
class XHShareMenuView : public ui::View, public ui::ScrollViewDelegate {
public:
    static constexpr double kItemWidth = 60;
    static constexpr double kItemHeight = 80;
    static constexpr double kPaddingX = 16;
    static constexpr double kPaddingY = 10;
    static constexpr long kRowsPerPage = 2;
    static constexpr double kPageControlHeight = 30;
    static constexpr long kSkillIndex = 2;
    static constexpr double kSkillTick = 1;

    static std::shared_ptr<XHShareMenuView> initWithFrame(ui::Rect frame);
    explicit XHShareMenuView(ui::Rect frame) : ui::View(frame) {}
    ~XHShareMenuView() override;
    void awakeFromNib() override { setup(); }

    void willMoveToSuperview(const std::shared_ptr<ui::View>& newSuperview) override;
    void willMoveToWindow(const std::shared_ptr<ui::Window>& newWindow) override;

    const std::vector<XHShareMenuItemPtr>& shareMenuItems() const { return shareMenuItems_; }
    void setShareMenuItems(std::vector<XHShareMenuItemPtr> items) { shareMenuItems_ = std::move(items); }
    std::shared_ptr<XHShareMenuViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XHShareMenuViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ui::ScrollView> shareMenuScrollView() const { return scrollView_.lock(); }
    std::shared_ptr<ui::PageControl> shareMenuPageControl() const { return pageControl_.lock(); }

    // Where the skill item reads its numbers (the current user's card unless set).
    void setSkillSource(std::function<std::shared_ptr<XHShareMenuSkill>()> source) {
        skillSource_ = std::move(source);
        skill_.reset();
    }

    // 10 items a row on a tablet, 4 otherwise; two rows a page.
    static long itemsPerRow();
    static long itemsPerPage() { return itemsPerRow() * kRowsPerPage; }

    void reloadData();
    ui::Rect getFrameWithPerRowItemCount(long perRowItemCount, long perColumItemCount, double itemWidth,
                                         long itemHeight, double paddingX, double paddingY, long index,
                                         long page) const;
    void shareMenuItemButtonClicked(const std::shared_ptr<ui::Button>& sender);

    void startSkillCD();
    void runCurrentSkillCd();
    void cancleRunSkillCD();

    // ---- the skill item's state (tests read it) ----
    const std::shared_ptr<kinds::ProgressHud>& hud() const { return hud_; }
    const std::shared_ptr<kinds::CountBadge>& hub() const { return hub_; }
    bool isSkillCDRunning() const { return skillCDTimer_ != nullptr; }
    double cdTime() const { return cdTime_; }
    double skillCD() const { return skillCD_; }

    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

private:
    void setup();

    std::vector<XHShareMenuItemPtr> shareMenuItems_;
    std::weak_ptr<XHShareMenuViewDelegate> delegate_;
    std::weak_ptr<ui::ScrollView> scrollView_;
    std::weak_ptr<ui::PageControl> pageControl_;
    std::function<std::shared_ptr<XHShareMenuSkill>()> skillSource_;

    std::shared_ptr<kinds::ProgressHud> hud_;
    std::shared_ptr<kinds::CountBadge> hub_;
    std::shared_ptr<fnd::Timer> skillCDTimer_;
    std::shared_ptr<XHShareMenuSkill> skill_;
    double cdTime_ = 0;
    double skillCD_ = 0;
    double cdEnd_ = 0;  // monotonic time the cool-down ends
};

using XHShareMenuViewPtr = std::shared_ptr<XHShareMenuView>;
