#pragma once

#include <memory>

#include "platform/ui/control/ActivityIndicatorView.h"
#include "platform/ui/control/Button.h"

// The load-more footer: a wide button and a spinner. It starts hidden.
class XHLoadMoreView : public ui::View {
public:
    static constexpr const char* kLoadingTitle = "正在载入";
    static constexpr const char* kNextPageTitle = "显示下20条";

    static std::shared_ptr<XHLoadMoreView> make(ui::Rect frame);
    explicit XHLoadMoreView(ui::Rect frame) : ui::View(frame) {}

    const std::shared_ptr<ui::Button>& loadMoreButton();
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicatorView();

    void startLoading();
    void endLoading();
    // Shown, waiting for a tap on the button.
    void configuraManualState();

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> loadMoreButton_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView_;
};
