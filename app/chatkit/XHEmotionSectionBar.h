/*
 * Keeps a list of emotion sets, shows them as buttons and tells a weakly held delegate which set,
 * or the send button, was tapped. Storing a list does not change the buttons; reloadData builds
 * them from it and also runs when the bar is given a superview.
 */
#pragma once

#include <memory>
#include <vector>

#include "app/chatkit/XHEmotionManager.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/scroll/ScrollView.h"

// The section passed along is the set's index in the bar's list, and the set itself is null if the
// list holds a null there.
class XHEmotionSectionBarDelegate {
public:
    virtual ~XHEmotionSectionBarDelegate() = default;
    virtual void didSelecteEmotionManager(const XHEmotionManagerPtr& emotionManager, long section) = 0;
    virtual void didSelectEmotionStoreButton(const std::shared_ptr<ui::Button>& button) = 0;
};

// The bar under the emotion grid: one button per emotion set and, at the right, the send
// button.
class XHEmotionSectionBar : public ui::View {
public:
    // Shared by the set buttons and the send button; the set at index 2 starts at x = 80.
    static constexpr double kButtonWidth = 40;
    static constexpr const char* kStoreButtonTitle = "发送";

    static std::shared_ptr<XHEmotionSectionBar> initWithFrame(ui::Rect frame, bool showEmotionStoreButton);
    explicit XHEmotionSectionBar(ui::Rect frame) : ui::View(frame) {}
    ~XHEmotionSectionBar() override { emotionManagers_.clear(); }

    void willMoveToSuperview(const std::shared_ptr<ui::View>& newSuperview) override;

    std::shared_ptr<XHEmotionSectionBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XHEmotionSectionBarDelegate> d) { delegate_ = std::move(d); }
    const std::vector<XHEmotionManagerPtr>& emotionManagers() const { return emotionManagers_; }
    // Until reloadData runs, the old buttons stay and their tags look up sets in the new list.
    void setEmotionManagers(std::vector<XHEmotionManagerPtr> m) { emotionManagers_ = std::move(m); }
    bool isShowEmotionStoreButton() const { return showStoreButton_; }
    std::shared_ptr<ui::ScrollView> sectionBarScrollView() const { return scrollView_.lock(); }
    // Null when the bar was made without the send button.
    std::shared_ptr<ui::Button> storeManagerItemButton() const { return storeButton_.lock(); }

    std::shared_ptr<ui::Button> createdButton();
    void sectionButtonClicked(const std::shared_ptr<ui::Button>& sender);
    void storeButtonClicked(const std::shared_ptr<ui::Button>& sender);
    void reloadData();

private:
    void setup();

    std::weak_ptr<XHEmotionSectionBarDelegate> delegate_;
    std::vector<XHEmotionManagerPtr> emotionManagers_;
    bool showStoreButton_ = false;
    std::weak_ptr<ui::ScrollView> scrollView_;
    std::weak_ptr<ui::Button> storeButton_;
};
