/*
 * Declares the controller that joins the pager, the two feed pages and the filter panel. Its views
 * and pages are created in viewDidLoad, so the pointer accessors return null before that. The bar
 * and the pages reach it through two delegate interfaces, while the storyboard finds it through
 * the string constants, which therefore have to agree with the registration.
 */
#pragma once

#include <memory>

#include "app/activity/TQActivityViewController.h"
#include "app/activity/TQActivityViewControllerDelegate.h"
#include "app/shell/TQFilterPanel.h"
#include "app/shell/YVSegmentViewButtonView.h"
#include "app/shell/YVSegmentViewSubview.h"
#include "platform/ui/control/SegmentedControl.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/widgets/ImageView.h"

// The activity tab: the "全球" and "同城" feed pages in a pager, and the gender and appearance
// filter panel that drops down under the title bar. It presents what the pages open.
class TQActivityRootViewController : public ui::ViewController,
                                     public TQActivityViewControllerDelegate,
                                     public YVSegmentViewButtonDelegate {
public:
    static constexpr const char* kClassName = "TQActivityRootViewController";
    std::string className() const override { return kClassName; }
    // Used to register the segue, to perform it and to recognise it in prepareForSegue; all three
    // must see the same string.
    static constexpr const char* kChatSegue = "showChatViewFromActivity";
    // The spelling is part of the key: the storyboard's unwind segue uses the same word without
    // the colon.
    static constexpr const char* kUnwindAction = "unwindToActivityRootVeiw:";
    // Has to hold both filter rows, which viewDidLoad places at 20 and 70.
    static constexpr double kPanelHeight = 130;
    static constexpr double kPanelDuration = TQFilterPanel::kDuration;

    const std::shared_ptr<YVSegmentViewButtonView>& svButtonView() const { return svButtonView_; }
    const std::shared_ptr<YVSegmentViewSubview>& svSubview() const { return svSubview_; }
    const std::shared_ptr<TQActivityViewController>& aavc() const { return aavc_; }
    const std::shared_ptr<TQActivityViewController>& avc() const { return avc_; }
    const std::shared_ptr<TQFilterPanel>& selectView() const { return selectView_; }
    // Belongs to the panel, so it is null until the panel exists.
    std::shared_ptr<ui::ImageView> boundary() const { return selectView_ ? selectView_->boundary() : nullptr; }
    const std::shared_ptr<ui::SegmentedControl>& segment1() const { return segment1_; }
    const std::shared_ptr<ui::SegmentedControl>& segment2() const { return segment2_; }
    bool chatViewSpecial() const { return chatViewSpecial_; }

    void viewDidLoad() override;

    void segment1Action(const std::shared_ptr<ui::SegmentedControl>& sender);
    void segment2Action(const std::shared_ptr<ui::SegmentedControl>& sender);
    void doActivityGenderSelectAction(long index);
    void doActivitySpecialSelectAction(long index);
    void showSelectView(int tag);

    // YVSegmentViewButtonDelegate
    void segmentViewButton(YVSegmentViewButtonView& bar, const std::shared_ptr<ui::Button>& rightButton) override;
    void doAfterViewChanged() override {}

    // TQActivityViewControllerDelegate
    using ui::ViewController::presentViewController;
    bool respondsToPresentViewController() const override { return true; }
    void presentViewController(const std::shared_ptr<ui::ViewController>& controller) override;
    void presentChatViewWithConversation(const backend::ImConversationPtr& conversation, bool special) override;
    void prepareForSegue(const ui::StoryboardSegue& segue, const fnd::Value& sender) override;

private:
    // Needs svButtonView_ to be set, because the page receives it.
    std::shared_ptr<TQActivityViewController> makePage(int64_t tag, bool forLocation);

    std::shared_ptr<YVSegmentViewButtonView> svButtonView_;
    std::shared_ptr<YVSegmentViewSubview> svSubview_;
    // aavc_ is the global page and first in the pager; avc_ is the same-city page.
    std::shared_ptr<TQActivityViewController> aavc_, avc_;
    std::shared_ptr<TQFilterPanel> selectView_;
    std::shared_ptr<ui::SegmentedControl> segment1_, segment2_;
    // Keeps the flag of the chat opened last and is not reset when that chat closes.
    bool chatViewSpecial_ = false;
};
