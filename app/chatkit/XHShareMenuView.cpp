/*
 * Lays the share items out as pages of buttons in a horizontal scroll view and runs the cool-down
 * display on the skill item. setup builds the scroll view and page control once; reloadData then
 * rebuilds the cells from the item list whenever the menu joins a superview or is asked to. For
 * the skill item it also reads the skill's numbers, fixes the time the cool-down ends and starts a
 * repeating timer that redraws the overlay from that end time. Button tags carry the item index
 * back to the delegate.
 */
#include "app/chatkit/XHShareMenuView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/ui/app/Device.h"

std::shared_ptr<XHShareMenuView> XHShareMenuView::initWithFrame(ui::Rect frame) {
    auto view = std::make_shared<XHShareMenuView>(frame);
    view->setup();
    return view;
}

XHShareMenuView::~XHShareMenuView() {
    if (skillCDTimer_) skillCDTimer_->invalidate();
}

long XHShareMenuView::itemsPerRow() {
    return ui::Device::currentDevice()->userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad ? 10 : 4;
}

// Needs shared_from_this for the delegate, so it cannot run from the constructor; initWithFrame
// calls it once the view is owned.
void XHShareMenuView::setup() {
    setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    ui::Rect f = frame();
    if (!scrollView_.lock()) {
        auto scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, f.width(), f.height() - kPageControlHeight));
        scroll->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(
            std::static_pointer_cast<XHShareMenuView>(shared_from_this())));
        scroll->setCanCancelContentTouches(false);
        scroll->setDelaysContentTouches(true);
        scroll->setBackgroundColor(backgroundColor());
        scroll->setShowsHorizontalScrollIndicator(false);
        scroll->setShowsVerticalScrollIndicator(false);
        scroll->setScrollsToTop(false);
        scroll->setPagingEnabled(true);
        addSubview(scroll);
        scrollView_ = scroll;
    }
    if (!pageControl_.lock()) {
        // The page control sits right under the scroll view, so that one must exist first: in a
        // menu 216 high the scroll view takes 186 and the page control the last 30.
        auto scroll = scrollView_.lock();
        auto pages = std::make_shared<ui::PageControl>(
            ui::Rect(0, scroll->frame().maxY(), f.width(), kPageControlHeight));
        pages->setBackgroundColor(backgroundColor());
        pages->setHidesForSinglePage(true);
        addSubview(pages);
        pageControl_ = pages;
    }
}

void XHShareMenuView::willMoveToSuperview(const std::shared_ptr<ui::View>& newSuperview) {
    // The argument is null when the menu is being removed, and then nothing is rebuilt.
    if (newSuperview) reloadData();
}

// A menu that leaves the screen stops its cool-down tick; the next reload starts it again.
void XHShareMenuView::willMoveToWindow(const std::shared_ptr<ui::Window>& newWindow) {
    if (!newWindow) cancleRunSkillCD();
}

// Rows are counted through all pages, then the rows of earlier pages are taken off. With 4 per
// row, 2 rows and a width of 320, index 9 on page 1 is row 2, column 1: x = 76 + 16 + 320 = 412
// and y = 90 * 0 + 10 = 10.
ui::Rect XHShareMenuView::getFrameWithPerRowItemCount(long perRowItemCount, long perColumItemCount, double itemWidth,
                                                      long itemHeight, double paddingX, double paddingY, long index,
                                                      long page) const {
    long row = index / perRowItemCount;
    long column = index - row * perRowItemCount;
    double x = (itemWidth + paddingX) * column + paddingX + page * frame().width();
    double y = (itemHeight + paddingY) * (row - page * perColumItemCount) + paddingY;
    return ui::Rect(x, y, itemWidth, static_cast<double>(itemHeight));
}

void XHShareMenuView::reloadData() {
    // An empty list returns before anything is removed, so cells from an earlier reload stay.
    if (shareMenuItems_.empty()) return;
    auto scroll = scrollView_.lock();
    auto pages = pageControl_.lock();
    if (!scroll || !pages) return;
    auto self = std::static_pointer_cast<XHShareMenuView>(shared_from_this());
    // Goes through a copy of the list, since removing a subview changes the original during the
    // loop.
    for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(scroll->subviews())) sub->removeFromSuperview();
    hud_.reset();
    hub_.reset();

    const long perRow = itemsPerRow();
    const long perPage = itemsPerPage();
    for (size_t n = 0; n < shareMenuItems_.size(); ++n) {
        long i = static_cast<long>(n);
        const auto& item = shareMenuItems_[n];
        auto itemView = XHShareMenuItemView::initWithFrame(getFrameWithPerRowItemCount(
            perRow, kRowsPerPage, kItemWidth, static_cast<long>(kItemHeight), kPaddingX, kPaddingY, i, i / perPage));
        auto button = itemView->shareMenuItemButton();
        button->setTag(static_cast<int>(i));
        button->addTarget(self, &XHShareMenuView::shareMenuItemButtonClicked, ui::ControlEvent::TouchUpInside);
        button->setImage(item ? item->normalIconImage : nullptr, ui::ControlState::Normal);
        itemView->shareMenuItemTitleLabel()->setText(item ? item->title : std::string());
        scroll->addSubview(itemView);

        if (i != kSkillIndex) continue;
        // The skill object is kept across reloads until setSkillSource clears it; its numbers are
        // read again below each time.
        if (!skill_) skill_ = skillSource_ ? skillSource_() : XHShareMenuSkill::currentUserSkill();
        // Stops the tick of the previous build before the times it reads are replaced.
        cancleRunSkillCD();
        cdTime_ = skill_ ? skill_->skillCDTimeInterval() : 0;
        skillCD_ = skill_ ? skill_->skillCDTimeForLevel() : 0;
        cdEnd_ = fnd::Clock::shared().monotonic() + cdTime_;
        // A skill without a cool-down length has nothing to fill.
        if (cdTime_ > 0 && skillCD_ > 0) {
            // The skill's button is round: the overlay is a disc on it, centred like the icon,
            // as wide as the overlay's bezel, so no square corner darkens the icon's edge.
            auto round = std::make_shared<ui::View>(button->bounds());
            round->setBackgroundColor(ui::Color::clear());
            round->setClipsToBounds(true);
            button->addSubview(round);
            hud_ = kinds::ProgressHud::show(round, true);
            hud_->setMode(kinds::ProgressHud::Mode::Determinate);
            hud_->setMargin(6);
            hud_->setCornerRadius(2);
            const ui::Rect bezel = hud_->bezelRect();
            // The smallest side keeps the disc inside both bezel and button: a bezel 50 wide and
            // high on a 60-point button gives a frame of (5, 5, 50, 50) and a radius of 25.
            const double side = std::min({bezel.width(), bezel.height(), button->bounds().width(), button->bounds().height()});
            round->setFrame(ui::Rect(button->bounds().midX() - side / 2, button->bounds().midY() - side / 2, side, side));
            round->layer().setCornerRadius(side / 2);
            startSkillCD();
        }
        hub_ = kinds::CountBadge::onView(button, skill_ ? static_cast<long>(skill_->skillNum()) : 0);
    }
    long count = static_cast<long>(shareMenuItems_.size());
    // Rounds up, so 9 items at 8 a page make (9 + 7) / 8 = 2 pages.
    long pageCount = (count + perPage - 1) / perPage;
    pages->setNumberOfPages(pageCount);
    scroll->setContentSize({frame().width() * pageCount, scroll->frame().height()});
}

void XHShareMenuView::shareMenuItemButtonClicked(const std::shared_ptr<ui::Button>& sender) {
    auto d = delegate();
    // The tag is checked against the present list because setShareMenuItems does not rebuild the
    // cells, and an old button may point past the end of a shorter list.
    if (!d || sender->tag() < 0 || static_cast<size_t>(sender->tag()) >= shareMenuItems_.size()) return;
    d->didSelecteShareMenuItem(shareMenuItems_[static_cast<size_t>(sender->tag())], sender->tag());
}

void XHShareMenuView::startSkillCD() {
    cancleRunSkillCD();
    // Held weakly so the repeating timer does not keep the menu alive.
    std::weak_ptr<XHShareMenuView> weak = std::static_pointer_cast<XHShareMenuView>(shared_from_this());
    skillCDTimer_ = fnd::Timer::scheduled(kSkillTick, true, [weak] {
        if (auto self = weak.lock()) self->runCurrentSkillCd();
    });
}

// The time left is read from the cool-down's end on every tick, so a late or missed tick
// never leaves the overlay behind the real time. The tick that finds the cool-down over
// shows it full; the next one takes the overlay away.
void XHShareMenuView::runCurrentSkillCd() {
    if (cdTime_ > 0 && skillCD_ > 0) {
        cdTime_ = std::max(0.0, cdEnd_ - fnd::Clock::shared().monotonic());
        // The share of the cool-down still left; with 45 of 60 seconds to go it is 0.75 and the
        // overlay shows 0.25.
        float fraction = static_cast<float>(cdTime_ / skillCD_);
        char line[64];
        std::snprintf(line, sizeof line, "skillCDProgress:%f", static_cast<double>(fraction));
        fnd::Log::line(line);
        if (hud_) hud_->setProgress(1 - static_cast<double>(fraction));
        return;
    }
    if (hud_) hud_->hide(true);
    cancleRunSkillCD();
}

// Harmless when no timer runs. Clearing the pointer is what makes isSkillCDRunning report false.
void XHShareMenuView::cancleRunSkillCD() {
    if (skillCDTimer_) skillCDTimer_->invalidate();
    skillCDTimer_.reset();
}

void XHShareMenuView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    double width = scrollView.frame().width();
    if (width <= 0) return;
    // Rounds to the nearest page: at width 320, offset 0 gives floor(-0.5) + 1 = 0 and offset 320
    // gives floor(0.5) + 1 = 1.
    long page = static_cast<long>(std::floor((scrollView.contentOffset().x - width / 2) / width)) + 1;
    if (auto pages = pageControl_.lock()) pages->setCurrentPage(page);
}
