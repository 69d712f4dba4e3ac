/*
 * Shows one channel: a header with its picture and follow button, a tab strip, and a
 * sideways-paged area with a newest and a hottest table. viewDidLoad builds the views, then fills
 * and wires them. Two constraints drive the layout: topConstraint_ places the strip and what lies
 * below it, boundryPopularConstraint_ the tab indicator, and viewLayoutIfNeeded turns both into
 * frames. Tab taps and sideways drags go through showLeft and showRight, which keep offset,
 * selected tab and current table in step. A post travels from the popup, by way of the picker if a
 * photo is wanted, to networkAction.
 */
#include "app/channel/detail/TQChannelDetailsViewController.h"

#include <algorithm>

#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/viewmodel/TQChannelViewModel.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/Log.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/kinds/refresh/PullToRefresh.h"

namespace {

const ui::Color kAccent = ui::Color::rgb(35, 203, 54);

// Centred white text with a dark shadow, so that it stays readable on whatever picture the channel
// has.
std::shared_ptr<ui::Label> headerLabel(ui::Rect frame, ui::Font font) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(font);
    label->setTextColor(ui::Color::whiteColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setShadowColor(ui::Color::black().withAlpha(0.5));
    label->setShadowOffset(ui::Size{0, 1});
    return label;
}

}  // namespace

TQChannelDetailsViewController::~TQChannelDetailsViewController() = default;

// shared_from_this needs a shared pointer that already owns the page, so this must not be called
// from the constructor.
std::shared_ptr<TQChannelDetailsViewController> TQChannelDetailsViewController::self() {
    return std::static_pointer_cast<TQChannelDetailsViewController>(shared_from_this());
}

std::shared_ptr<TQNetworkAction> TQChannelDetailsViewController::networkAction() {
    // Created on first use and then kept, so later calls share the same object.
    if (!networkAction_) networkAction_ = std::make_shared<TQNetworkAction>();
    return networkAction_;
}

void TQChannelDetailsViewController::viewDidLoad() {
    TQBaseVC::viewDidLoad();
    // Has to come before viewInit, which uses the views without null checks.
    buildViews();
    viewInit();
}

// The nib's views: header, tab strip, the paged area with its two tables and the notices.
void TQChannelDetailsViewController::buildViews() {
    auto root = view();
    root->setBackgroundColor(ui::Color::rgb(239, 239, 239));
    const double w = root->bounds().width();
    const double h = root->bounds().height();
    auto me = self();

    channelDetailsView_ = std::make_shared<ui::View>(ui::Rect(0, 0, w, kHeaderShown));
    // The picture fills by aspect and may be larger than its frame; clipping keeps it inside the
    // header.
    channelDetailsView_->setClipsToBounds(true);
    channelImageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, kHeaderShown));
    channelImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    channelDetailsView_->addSubview(channelImageView_);
    auto shade = std::make_shared<ui::View>(ui::Rect(0, 0, w, kHeaderShown));
    shade->setBackgroundColor(ui::Color::black().withAlpha(0.25));
    channelDetailsView_->addSubview(shade);
    channelNameLabel_ = headerLabel(ui::Rect(50, 52, w - 100, 28), ui::Font::boldSystemFont(20));
    channelCreatorLabel_ = headerLabel(ui::Rect(20, 86, w - 40, 16), ui::Font::systemFont(12));
    channelContentNumLabel_ = headerLabel(ui::Rect(20, 106, w - 40, 16), ui::Font::systemFont(12));
    // Centred by hand: with a width of 320 the icon starts at 140 and ends at 180.
    channelSpecialIcon_ = std::make_shared<ui::ImageView>(ui::Rect((w - 40) / 2, 30, 40, 16));
    channelSpecialIcon_->setImage(ui::Image::named("create_label_shapeshifting"));
    backButton_ = std::make_shared<ui::Button>(ui::Rect(5, 20, 44, 44));
    backButton_->setTitle("返回");
    backButton_->setTitleColor(ui::Color::whiteColor());
    collectionButton_ = std::make_shared<ui::Button>(ui::Rect((w - 80) / 2, 128, 80, 26));
    collectionButton_->setTitle("+ 关注", ui::ControlState::Normal);
    collectionButton_->setTitle("已关注", ui::ControlState::Selected);
    collectionButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
    collectionButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Selected);
    collectionButton_->setTitleFont(ui::Font::systemFont(13));
    collectionButton_->setBackgroundColor(kAccent);
    collectionButton_->layer().setCornerRadius(13);
    postButton_ = std::make_shared<ui::Button>(ui::Rect(w - 49, 20, 44, 44));
    postButton_->setTitle("发布");
    postButton_->setTitleColor(ui::Color::whiteColor());
    for (const std::shared_ptr<ui::View>& v : std::vector<std::shared_ptr<ui::View>>{
             channelNameLabel_, channelCreatorLabel_, channelContentNumLabel_, channelSpecialIcon_, backButton_,
             postButton_, collectionButton_})
        channelDetailsView_->addSubview(v);
    root->addSubview(channelDetailsView_);

    // The heights of 0 here and in the tables are provisional. The viewLayoutIfNeeded call at the
    // end of this method sets the real ones.
    channelActivityScollView_ = std::make_shared<ui::ScrollView>(ui::Rect(0, kHeaderShown + kTabHeight, w, 0));
    channelActivityScollView_->setPagingEnabled(true);
    channelActivityScollView_->setShowsHorizontalScrollIndicator(false);
    newestTableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, w, 0));
    // Starts one page width to the right, which makes it the second page of the scroll view.
    hotestTableView_ = std::make_shared<ui::TableView>(ui::Rect(w, 0, w, 0));
    for (auto& table : {newestTableView_, hotestTableView_}) {
        table->setBackgroundColor(ui::Color::rgb(239, 239, 239));
        table->setRowHeight(kRowHeight);
        // Both tables have this page as data source and delegate, so a callback has to tell them
        // apart by the table it is given.
        table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(me));
        table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(me));
        channelActivityScollView_->addSubview(table);
    }
    root->addSubview(channelActivityScollView_);

    noticeView_ = std::make_shared<ui::ImageView>(ui::Rect((w - 120) / 2, 80, 120, 60));
    // Shifted by one page to lie over the second table. With a width of 320 the notices start at
    // 100 and 420.
    anotherNoticeView_ = std::make_shared<ui::ImageView>(ui::Rect(w + (w - 120) / 2, 80, 120, 60));
    noticeView_->setImage(ui::Image::named(kNoActivityImage));
    anotherNoticeView_->setImage(ui::Image::named(kNoActivityImage));
    channelActivityScollView_->addSubview(noticeView_);
    channelActivityScollView_->addSubview(anotherNoticeView_);

    // Added to the root after the header, so it is drawn on top when it slides up over it.
    headView_ = std::make_shared<ui::View>(ui::Rect(0, kHeaderShown, w, kTabHeight));
    headView_->setBackgroundColor(ui::Color::whiteColor());
    selectNewButton_ = std::make_shared<ui::Button>(ui::Rect(0, 0, w / 2, kTabHeight));
    selectHotButton_ = std::make_shared<ui::Button>(ui::Rect(w / 2, 0, w / 2, kTabHeight));
    selectNewButton_->setTitle("最新");
    selectHotButton_->setTitle("最热");
    for (auto& b : {selectNewButton_, selectHotButton_}) {
        b->setTitleColor(ui::Color::rgb(153, 153, 153), ui::ControlState::Normal);
        b->setTitleColor(kAccent, ui::ControlState::Selected);
        b->setTitleFont(ui::Font::systemFont(15));
        headView_->addSubview(b);
    }
    // The width of 60 is set only here; viewLayoutIfNeeded reads it back from the frame when it
    // moves the indicator.
    boundryImageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, kTabHeight - 2, 60, 2));
    boundryImageView_->setImage(ui::Image::named("dynamic_nav_selected_boundary"));
    boundryImageView_->setBackgroundColor(kAccent);
    headView_->addSubview(boundryImageView_);
    root->addSubview(headView_);

    // Both constraints must exist before the layout call below, which reads their constants.
    topConstraint_ = std::make_shared<ui::LayoutConstraint>(headView_, ui::LayoutConstraint::Attribute::Top, kHeaderShown);
    // The indicator's centre is this far left of the strip's centre.
    boundryPopularConstraint_ =
        std::make_shared<ui::LayoutConstraint>(boundryImageView_, ui::LayoutConstraint::Attribute::CenterX, kIndicatorNewest);

    selectNewButton_->addTarget(me, &TQChannelDetailsViewController::selectNewAction, ui::ControlEvent::TouchUpInside);
    selectHotButton_->addTarget(me, &TQChannelDetailsViewController::selectHotAction, ui::ControlEvent::TouchUpInside);
    collectionButton_->addTarget(me, &TQChannelDetailsViewController::collectAction, ui::ControlEvent::TouchUpInside);
    backButton_->addTarget(me, &TQChannelDetailsViewController::backAction, ui::ControlEvent::TouchUpInside);
    postButton_->addTarget(me, &TQChannelDetailsViewController::createActivityInChannel, ui::ControlEvent::TouchUpInside);
    (void)h;
    viewLayoutIfNeeded();
}

void TQChannelDetailsViewController::viewInit() {
    channelDetailsViewInit();
    channelActivityScollView_->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(self()));
    for (auto& table : {newestTableView_, hotestTableView_})
        table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    selectNewButton_->setSelected(true);
    selectHotButton_->setSelected(false);
    // The refresh handler is attached to a table that the page owns. Strong pointers to the page
    // or the table would form a cycle, so both are weak and the handler does nothing once either
    // is gone.
    std::weak_ptr<TQChannelDetailsViewController> weak = self();
    for (auto& table : {newestTableView_, hotestTableView_}) {
        std::weak_ptr<ui::TableView> weakTable = table;
        kinds::PullToRefresh::addPullToRefresh(table, [weak, weakTable] {
            auto s = weak.lock();
            auto t = weakTable.lock();
            if (s && t) s->dataRefreshForTableView(t);
        });
    }
    // No rows are loaded in this method, so both empty-page notices start visible.
    noticeView_->setHidden(false);
    anotherNoticeView_->setHidden(false);
    // Must agree with the tab selected above.
    currentTableView_ = newestTableView_;
}

void TQChannelDetailsViewController::channelDetailsViewInit() {
    auto model = TQChannelViewModel::initWithChannel(channel_);
    // Theme 0 means a custom picture loaded by URL; other numbers pick a built-in one and need no
    // loading.
    if (model.channelThemeNo() != 0) {
        channelImageView_->setImage(TQShareFunction::defaultFunc()->getChannelDefaultThemeImage(model.channelThemeNo()));
    } else {
        // The page may close before the picture arrives, so the callback does not keep the view
        // alive. Without an image it changes nothing.
        std::weak_ptr<ui::ImageView> weak = channelImageView_;
        kinds::RemoteImageView::setImageWithURL(channelImageView_, model.channelBgUrl().value_or(""),
                                                ui::Image::named("channel_loading"),
                                                [weak](ui::ImagePtr image, fnd::MaybeError) {
                                                    if (auto v = weak.lock(); v && image) v->setImage(image);
                                                });
    }
    channelNameLabel_->setText(model.channelName().value_or(""));
    channelCreatorLabel_->setText(model.channelCreatorName());
    channelContentNumLabel_->setText(model.numberOfActivity());
    channelSpecialIcon_->setHidden(!model.isSpecial());
    collectionButtonInit();
}

void TQChannelDetailsViewController::collectionButtonInit() {
    // The state is worked out from the user's follow list rather than toggled. With no signed-in
    // user or no channel the button shows as not followed.
    bool followed = false;
    if (auto me = backend::BackendUser::currentUser(); me && channel_) {
        for (const auto& value : TQCustomUser(me).followChannels()) {
            auto followedChannel = value.as<backend::BackendObject>();
            // Records are compared by id, since the list may hold a different object for the same
            // channel. Entries that are not records give null and are passed over.
            if (followedChannel && followedChannel->objectId() == channel_->objectId()) followed = true;
        }
    }
    // collectAction reads this selected state to decide between follow and unfollow, so it has to
    // match the list before the next tap.
    collectionButton_->setSelected(followed);
    collectionButton_->setBackgroundColor(followed ? ui::Color::black().withAlpha(0.3) : kAccent);
}

// ---- follow ----

void TQChannelDetailsViewController::collectAction(const std::shared_ptr<ui::Button>&) {
    auto me = backend::BackendUser::currentUser();
    // Checked before the waiting animation starts, so this early return leaves no animation
    // running.
    if (!me || !channel_) return;
    auto root = view();
    TQShareFunction::showDefaultWaitingAnimation(root);
    TQCustomUser user(me);
    const fnd::Value entry(std::static_pointer_cast<backend::BackendObject>(channel_));
    // Works on a copy and drops each entry for this channel, duplicates included. Both the change
    // and its undoing start from such a list, so the channel cannot end up in it twice.
    auto without = [this](fnd::Array list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const fnd::Value& v) {
                                      auto o = v.as<backend::BackendObject>();
                                      return o && channel_->isSameRecord(o);
                                  }),
                   list.end());
        return list;
    };
    const fnd::Array before = user.followChannels();
    const bool unfollow = collectionButton_->isSelected();
    // Taking the channel out first makes following repeatable. Following C with [A, C, B] gives
    // [A, B, C], and unfollowing it gives [A, B].
    fnd::Array after = without(before);
    if (!unfollow) after.push_back(entry);
    user.setFollowChannels(after);
    const bool saved = me->save().ok();
    if (!saved) {
        // Back to what the record held, in memory only.
        fnd::Array restored = without(user.followChannels());
        if (unfollow) restored.push_back(entry);
        user.setFollowChannels(restored);
    }
    fnd::Log::line(unfollow ? (saved ? "取消关注成功！" : "取消关注失败！") : (saved ? "关注成功！" : "关注失败！"));
    // Runs after a possible rollback, so the button shows the list as it now stands, whether or
    // not the save worked.
    collectionButtonInit();
    TQShareFunction::hiddenDefaultWaitingAnimation(root);
}

// ---- tabs and header ----

void TQChannelDetailsViewController::selectNewAction(const std::shared_ptr<ui::Button>&) { showLeft(); }
void TQChannelDetailsViewController::selectHotAction(const std::shared_ptr<ui::Button>&) { showRight(); }

void TQChannelDetailsViewController::backAction(const std::shared_ptr<ui::Button>&) {
    dismissViewControllerAnimated(true);
}

void TQChannelDetailsViewController::showLeft() {
    // The newest table is the first page, at offset 0.
    channelActivityScollView_->setContentOffset(ui::Point(0, 0), true);
    // Both buttons must be set before boundryViewAnimation, which reads the hot button to choose
    // the indicator's place.
    selectNewButton_->setSelected(true);
    selectHotButton_->setSelected(false);
    boundryViewAnimation();
    currentTableView_ = newestTableView_;
}

void TQChannelDetailsViewController::showRight() {
    // The hottest table is the second page, one view width in. The rest mirrors showLeft,
    // including the order of the steps.
    channelActivityScollView_->setContentOffset(ui::Point(view()->bounds().width(), 0), true);
    selectHotButton_->setSelected(true);
    selectNewButton_->setSelected(false);
    boundryViewAnimation();
    currentTableView_ = hotestTableView_;
}

void TQChannelDetailsViewController::boundryViewAnimation() {
    std::weak_ptr<TQChannelDetailsViewController> weak = self();
    // Taken now and copied into the closure, so the target does not depend on the buttons' state
    // when the animation block runs.
    const double constant = selectHotButton_->isSelected() ? kIndicatorHottest : kIndicatorNewest;
    ui::View::animate(0.3, [weak, constant] {
        auto s = weak.lock();
        if (!s) return;
        s->boundryPopularConstraint_->setConstant(constant);
        s->viewLayoutIfNeeded();
    });
}

// Everything below the header follows `topConstraint`; the indicator follows its own constraint.
void TQChannelDetailsViewController::viewLayoutIfNeeded() {
    auto root = view();
    const double w = root->bounds().width();
    const double h = root->bounds().height();
    const double top = topConstraint_->constant();
    // The header keeps its full height whatever the constant is. As top shrinks, the strip slides
    // over it and the tables grow by the same amount.
    channelDetailsView_->setFrame(ui::Rect(0, 0, w, kHeaderShown));
    headView_->setFrame(ui::Rect(0, top, w, kTabHeight));
    // Takes what is left below the strip and never goes negative. With a height of 568, a top of
    // 100 and a strip of 40, the tables get 428.
    const double areaHeight = std::max(0.0, h - top - kTabHeight);
    channelActivityScollView_->setFrame(ui::Rect(0, top + kTabHeight, w, areaHeight));
    // Two pages wide but no taller than its frame, so this view scrolls sideways and up-and-down
    // scrolling is left to the tables.
    channelActivityScollView_->setContentSize(ui::Size{2 * w, areaHeight});
    newestTableView_->setFrame(ui::Rect(0, 0, w, areaHeight));
    hotestTableView_->setFrame(ui::Rect(w, 0, w, areaHeight));
    const double indicatorWidth = boundryImageView_->frame().size.width;
    // A positive constant moves the indicator left of the centre, a negative one right. With a
    // width of 320, a constant of 80 and an indicator of 60, it starts at 160 - 80 - 30 = 50.
    boundryImageView_->setFrame(ui::Rect(w / 2 - boundryPopularConstraint_->constant() - indicatorWidth / 2,
                                         kTabHeight - 2, indicatorWidth, 2));
}

void TQChannelDetailsViewController::tableViewAndHeadViweUpAnimation() {
    // Settles the frames at the present constant first, so the animation starts from where the
    // strip is now.
    viewLayoutIfNeeded();
    std::weak_ptr<TQChannelDetailsViewController> weak = self();
    ui::View::animate(0.3, [weak] {
        if (auto s = weak.lock()) {
            // Constant and layout change together inside the block; the constant alone moves no
            // frame.
            s->topConstraint_->setConstant(kHeaderCovered);
            s->viewLayoutIfNeeded();
        }
    });
}

void TQChannelDetailsViewController::tableViewAndHeadViewDownAnimation() {
    // Same pattern as the upward animation: settle first, then animate to the fully shown header.
    viewLayoutIfNeeded();
    std::weak_ptr<TQChannelDetailsViewController> weak = self();
    ui::View::animate(0.3, [weak] {
        if (auto s = weak.lock()) {
            s->topConstraint_->setConstant(kHeaderShown);
            s->viewLayoutIfNeeded();
        }
    });
}

void TQChannelDetailsViewController::scrollViewWillBeginDragging(ui::ScrollView& scroll) {
    // The later drag callbacks compare against these two values: the strip's position decides the
    // vertical snap, the sideways offset the direction of paging.
    beginDraggingConstant_ = topConstraint_->constant();
    beginContentOffsetX_ = scroll.contentOffset().x;
}

void TQChannelDetailsViewController::scrollViewDidScroll(ui::ScrollView& scroll) {
    const double c = topConstraint_->constant();
    if (c >= kHeaderCovered && c <= kHeaderShown) {
        // Scrolling down moves the strip up by the offset and pulling down (a negative offset)
        // lowers it, within the two limits. A constant of 150 and an offset of 30 give 120 if that
        // lies in the range.
        topConstraint_->setConstant(std::clamp(c - scroll.contentOffset().y, kHeaderCovered, kHeaderShown));
        viewLayoutIfNeeded();
    }
    const double x = scroll.contentOffset().x;
    // 0 means still on the first page, 1 a move towards the second page, and 2 everything else. A
    // drag that starts and stays at 320 also counts as 2; scrollViewWillEndDragging settles that
    // case by the distance.
    if (beginContentOffsetX_ == 0 && x == 0) moveAction_ = 0;
    else if (beginContentOffsetX_ < x) moveAction_ = 1;
    else moveAction_ = 2;
}

void TQChannelDetailsViewController::scrollViewWillEndDragging(ui::ScrollView& scroll, ui::Point, ui::Point&) {
    const double c = topConstraint_->constant();
    // Exact comparison works because the clamp and both animations set these very constants. A
    // drag that began between the two limits gets no snap.
    if (beginDraggingConstant_ == kHeaderCovered) {
        // The strip must have moved at least 10 points from its starting end to go on to the other
        // one; with less it returns.
        if (c >= kHeaderCovered + 10) tableViewAndHeadViewDownAnimation();
        else tableViewAndHeadViweUpAnimation();
    } else if (beginDraggingConstant_ == kHeaderShown) {
        if (c <= kHeaderShown - 10) tableViewAndHeadViweUpAnimation();
        else tableViewAndHeadViewDownAnimation();
    }
    const double x = scroll.contentOffset().x;
    const double w = view()->bounds().width();
    if (moveAction_ == 1) {
        // 20 points are enough to turn the page; a shorter drag goes back to the first one.
        if (x >= 20) showRight();
        else showLeft();
    } else if (moveAction_ == 2) {
        // Measured from the second page. With a width of 320, an offset of 290 is 30 points away
        // and goes to the newest table, while 310 is only 10 away and stays on the hottest.
        if (w - x >= 20) showLeft();
        else showRight();
    }
}

// ---- posting into the channel ----

void TQChannelDetailsViewController::createActivityInChannel(const std::shared_ptr<ui::Button>&) {
    // Kept in a member because the picker callbacks need the same popup again. A new tap replaces
    // it with a new one.
    activityPopupView_ = TQPopupView::make(TQPopupView::kActivityCategory);
    // Ties the popup to this page's channel before it appears.
    activityPopupView_->setToChannel(channel_);
    activityPopupView_->setDelegate(std::static_pointer_cast<TQPopupViewDelegate>(self()));
    activityPopupView_->presentPopupViewAnimation(true);
}

void TQChannelDetailsViewController::goPhotoLibraryByPopupView() { startPicker(false); }
void TQChannelDetailsViewController::useCameraByPopupView() { startPicker(true); }

void TQChannelDetailsViewController::startPicker(bool camera) {
    // Held in a member since the result comes back later through the delegate.
    picker_ = std::make_shared<kinds::MediaPicker>(kinds::MediaPickerMediaType::Photo, kinds::MediaPickerEditMode::Standard);
    picker_->setDelegate(std::static_pointer_cast<kinds::MediaPickerDelegate>(self()));
    auto me = shared_from_this();
    const bool started = camera ? picker_->startCameraFromViewController(me) : picker_->startPhotoLibraryFromViewController(me);
    // If the camera or library cannot be opened, no picker callback is to be expected, so the
    // popup is brought back here.
    if (!started && activityPopupView_) activityPopupView_->showPopView();
}

void TQChannelDetailsViewController::mediaPickerDidFinish(kinds::MediaPicker&, const kinds::PickedMedia& media) {
    // The picker was asked for photos, so another media type is ignored, as is a result that
    // arrives with no popup to receive it.
    if (!activityPopupView_ || media.type != kinds::PickedMedia::Type::Photo) return;
    // The picture is set first, so the popup already has it when it reappears.
    activityPopupView_->setBGImageView(media.image, false);
    activityPopupView_->showPopView();
}

void TQChannelDetailsViewController::mediaPickerDidCancel(kinds::MediaPicker&) {
    // Cancelling returns to the popup and leaves its picture alone.
    if (activityPopupView_) activityPopupView_->showPopView();
}

void TQChannelDetailsViewController::textViewFinishEdited(const TQActivityObject& object) {
    shareView_ = std::make_shared<TQShareView>();
    shareView_->progressViewInitWithFrame(ui::Rect(0, 0, view()->bounds().width(), 2), kAccent);
    // Attached to the tab strip, so the bar moves along with it.
    shareView_->showProgress(headView_);
    TQShareView::showNotificationViewWithTitle("NOTICE", "动态发送中...", 0);
    std::weak_ptr<TQChannelDetailsViewController> weak = self();
    // Captured strongly, unlike the page, so the bar can still be hidden if the page has closed. A
    // later post replaces shareView_, and each callback then hides the bar of its own post.
    auto progress = shareView_;
    networkAction()->createActivityWithActivityObject(
        object, [weak, progress](std::shared_ptr<TQActivity> activity, fnd::MaybeError error) {
            auto s = weak.lock();
            if (s && activity && !error) {
                // The count comes from the channel carried by the new activity; if it carries
                // none, the page's own channel supplies it.
                auto channel = activity->channel();
                s->channelContentNumLabel_->setText(
                    std::to_string(channel ? channel->channelContentSum() : s->channel_->channelContentSum()) + "条动态");
                // Row 0 can be scrolled to only if there is a row, hence the check.
                if (!s->newest_.rows.empty())
                    s->newestTableView_->scrollToRowAtIndexPath(ui::IndexPath{0, 0}, ui::TableViewScrollPosition::Top, false);
                // The new activity is not inserted by hand. Triggering the refresh runs the
                // handler from viewInit, which calls dataRefreshForTableView for the newest table.
                kinds::PullToRefresh::triggerPullToRefresh(s->newestTableView_);
                TQShareView::showNotificationViewWithTitle("SUCCESS", "动态发送成功", 2);
            } else {
                TQShareView::showNotificationViewWithTitle("FAILURE", "动态发送失败", 1);
            }
            // Outside the branches, so the bar goes away after success and failure alike.
            progress->hiddenProgress();
        });
}
