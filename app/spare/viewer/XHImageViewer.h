#pragma once

#include <memory>
#include <vector>

#include "app/spare/viewer/XHImageViewerDelegate.h"
#include "app/spare/viewer/XHZoomingImageView.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/touch/GestureRecognizer.h"
#include "platform/ui/view/Window.h"

// A full-screen viewer for image views that stand on a screen: the chosen one is lifted into
// the window and grows to fit over 0.3 s while the screen behind shrinks a little; the user
// pages sideways, zooms each picture, and closes with a tap or by dragging the picture up or
// down, after which every image view is back in its place as it was.
class XHImageViewer : public ui::View {
public:
    static constexpr double kAnimationDuration = 0.3;

    static std::shared_ptr<XHImageViewer> init();
    explicit XHImageViewer(ui::Rect ignored = {});

    std::weak_ptr<XHImageViewerDelegate> delegate;
    double backgroundScale = 0.95;

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::vector<std::shared_ptr<ui::ImageView>>& imgViews() const { return imgViews_; }

    // The viewer's own background stays transparent; the colour (with alpha 1) becomes the
    // background of the pages when they are first made.
    void setBackgroundColor(ui::Color color);
    ui::Color pageBackgroundColor() const { return pageColor_; }

    void showWithImageViews(const std::vector<std::shared_ptr<ui::View>>& views, const std::shared_ptr<ui::View>& selectedView);
    void showWithSelectedView(const std::shared_ptr<ui::ImageView>& selectedView);
    void setImageViewsFromArray(const std::vector<std::shared_ptr<ui::View>>& views);

    long pageIndex() const;
    std::shared_ptr<ui::ImageView> currentView() const;

    void prepareToDismiss();
    void dismissWithAnimate();
    void tappedScrollView();
    // The pan's steps, with the vertical translation in the viewer.
    void didPan(ui::GestureRecognizerState state, double translationY);

    // The image view a pan is dragging, shared by every viewer (none when no drag runs).
    static std::shared_ptr<ui::ImageView> draggedView();

private:
    void setup();
    std::shared_ptr<ui::Window> window() const;
    void fit(ui::View& view, double width, double height) const;
    void moveIntoWindow(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::Window>& window);
    void putBack(const std::shared_ptr<ui::ImageView>& view);
    std::shared_ptr<ui::View> behindView() const;

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::vector<std::shared_ptr<ui::ImageView>> imgViews_;
    ui::Color pageColor_ = ui::Color::white(0.1, 1);
    bool tapAdded_ = false;
};
