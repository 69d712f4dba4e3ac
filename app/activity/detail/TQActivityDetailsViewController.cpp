/*
 * Shows one activity: a header that collapses and stretches with the comment list, a bar to
 * comment, like and chat, and the comment rows. viewDidLoad builds the views first, since the fill
 * methods write into them, and fills them from thisActivity_; viewDidAppear then requests the
 * activity again and refills from the answer. The geometry hangs on topConstraint_: scrolling
 * changes its constant, applyOffsetEffects derives scales and offsets from it, and layoutPage
 * turns the constants into frames, in that order. Comment rows live in two parallel lists, with
 * bubble widths cached by row number.
 */
#include "app/activity/detail/TQActivityDetailsViewController.h"

#include <algorithm>

#include "app/activity/TQActivityCommentSelfTableViewCell.h"
#include "app/activity/TQActivityCommentTableViewCell.h"
#include "app/activity/TQCommentRowMeasure.h"
#include "app/activity/TQDetailsLineFit.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQAvatarTagFrame.h"
#include "app/service/TQShareFunction.h"
#include "app/shell/TQCustom.h"
#include "app/shell/TQProfileScreen.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "app/viewmodel/TQNameRowFit.h"
#include "app/viewmodel/TQGenderLook.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/ui/input/Keyboard.h"

namespace {
constexpr double kNavigationHeight = 64;
constexpr double kDetailsFontSize = 11;
constexpr double kDetailsMargin = 10;
constexpr double kDetailsTop = 46;
// The "more" button stands beside the name (its dots on the name's line) and ends where the
// details line begins, so that line never runs under it.
constexpr double kMoreButtonHeight = 26;
// The gap stands between the name and the title pill and again before the "more" button. The
// padding is inside the pill on both sides of its text, so a pill is 8 points wider than its
// title.
constexpr double kTitleGap = 4, kTitlePadding = 4;

ui::ImagePtr bundleImage(const std::string& name) { return ui::Image::named(name); }
}  // namespace

// The keyboard observers are registered under this raw pointer, so they are removed here too, for
// a page destroyed without viewWillDisappear having run.
TQActivityDetailsViewController::~TQActivityDetailsViewController() {
    fnd::NotificationCenter::defaultCenter()->removeObserver(this);
}

// shared_from_this needs a living shared_ptr owner, so neither the constructor nor the destructor
// may call this or a method that uses it, such as buildViews.
std::shared_ptr<TQActivityDetailsViewController> TQActivityDetailsViewController::self() {
    return std::static_pointer_cast<TQActivityDetailsViewController>(shared_from_this());
}

std::shared_ptr<TQNetworkAction> TQActivityDetailsViewController::networkAction() {
    if (!networkAction_) networkAction_ = std::make_shared<TQNetworkAction>();
    return networkAction_;
}

// False when nobody is signed in or the activity or its creator is absent. The check for an empty
// id keeps two users without an id from counting as the same person.
bool TQActivityDetailsViewController::isAuthor() const {
    auto me = backend::BackendUser::currentUser();
    auto creator = thisActivity_ ? thisActivity_->creator() : nullptr;
    return me && creator && !me->objectId().empty() && me->objectId() == creator->objectId();
}

// Does nothing for the user's own activity or before an author is known. The profile opens in the
// activity's appearance (isSpecial of 1), and the progress display is taken down whether or not a
// profile could be made.
void TQActivityDetailsViewController::goToProfile() {
    auto author = thisActivity_ ? thisActivity_->creator() : nullptr;
    if (!author || isAuthor()) return;
    auto root = view();
    kinds::ProgressHud::show(root, true);
    if (auto profile = TQProfileScreen::profileOfUserId(author->objectId(), thisActivity_->isSpecial() == 1))
        presentViewController(profile, true);
    kinds::ProgressHud::hideAll(root, true);
}

// Rows must be looked up here and not in thisActivity_->comments(): buildCommentRows leaves some
// entries out, so the two numberings can differ. The negative check comes before the cast, which
// would turn -1 into a huge index.
std::shared_ptr<TQComment> TQActivityDetailsViewController::commentAtRow(long row) const {
    if (row < 0 || static_cast<size_t>(row) >= shownComments_.size()) return nullptr;
    return shownComments_[static_cast<size_t>(row)];
}

// ---- views ----

void TQActivityDetailsViewController::viewDidLoad() {
    TQBaseVC::viewDidLoad();
    // Made before anything else because buildCommentRows clears it and the table's height and cell
    // callbacks use it without a null check. It takes the view's width once, so later measurements
    // assume that same width.
    commentBgSizeArr_ = std::make_unique<TQCommentBubbleWidths>(view()->bounds().width());
    buildViews();
    noticeImageView_->setHidden(false);
    // Opened by id: nothing to act on until the activity is loaded.
    loaded_ = static_cast<bool>(thisActivity_) && !activityId_;
    // The fill methods run even without an activity: they then set empty texts, default images and
    // no rows, so a page opened by id has a complete look while it waits.
    buildCommentRows();
    buildHead();
    buildHeader();
    buildToolBar();
    refreshButtonsEnabled();
    layoutPage();
}

// Creates the views in their open position. Widths given as 0 here, such as those of the name, the
// title and the channel tag, are placeholders until buildHead and buildHeader measure the texts.
// The order of addSubview matters: a later view lies over an earlier one and gets the touch first.
void TQActivityDetailsViewController::buildViews() {
    auto root = view();
    root->setBackgroundColor(ui::Color::whiteColor());
    const double w = root->bounds().width();
    auto me = self();

    headView_ = std::make_shared<ui::View>(ui::Rect(0, 0, w, kExpanded));
    headView_->setClipsToBounds(true);
    activityImageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, kExpanded));
    activityImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    headView_->addSubview(activityImageView_);
    // The text shows in the picture below the author row only: as the header collapses it
    // slides up under that edge and is gone, never drawn over the name and details.
    textArea_ = std::make_shared<ui::View>(ui::Rect(0, kAuthorRowBottom, w, kExpanded - kAuthorRowBottom));
    textArea_->setClipsToBounds(true);
    textArea_->setUserInteractionEnabled(false);
    headView_->addSubview(textArea_);
    activityContentLabel_ = std::make_shared<UILabel_Custom>(ui::Rect(20, 90 - kAuthorRowBottom, w - 40, 150));
    activityContentLabel_->setNumberOfLines(0);
    activityContentLabel_->setTextAlignment(ui::TextAlignment::Center);
    activityContentLabel_->setTextColor(ui::Color::whiteColor());
    activityContentLabel_->setFont(ui::Font::systemFont(17));
    textArea_->addSubview(activityContentLabel_);
    toChannelView_ = std::make_shared<ui::View>(ui::Rect(w - 10, kExpanded - 88 - 20, 0, 20));
    toChannelBg_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 0, 20));
    toChannelNameLabel_ = std::make_shared<ui::Label>(ui::Rect(5, 0, 0, 20));
    toChannelNameLabel_->setFont(ui::Font::systemFont(12));
    toChannelNameLabel_->setTextColor(ui::Color::whiteColor());
    toChannelButton_ = std::make_shared<ui::Button>(ui::Rect(0, 0, 0, 20));
    // Background, then name, then button: the button goes last so that it covers the whole tag and
    // takes the tap.
    toChannelView_->addSubview(toChannelBg_);
    toChannelView_->addSubview(toChannelNameLabel_);
    toChannelView_->addSubview(toChannelButton_);
    headView_->addSubview(toChannelView_);
    root->addSubview(headView_);

    navigationBarView_ = std::make_shared<ui::View>(ui::Rect(0, 0, w, kNavigationHeight + 30));
    back_ = std::make_shared<ui::Button>(ui::Rect(5, 24, 40, 40));
    back_->setTitle("返回");
    back_->setTitleColor(ui::Color::whiteColor());
    headPhoto_ = std::make_shared<ui::ImageView>(ui::Rect(50, 22, 45, 45));
    headPhoto_->layer().setCornerRadius(22.5);
    headPhoto_->setClipsToBounds(true);
    avatarTagImageView_ = std::make_shared<ui::ImageView>(tq::avatarTagFrameForAvatar(headPhoto_->frame()));
    avatarTagImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    headButton_ = std::make_shared<ui::Button>(headPhoto_->frame());
    userName_ = std::make_shared<ui::Label>(ui::Rect(102, 24, 0, 20));
    userName_->setFont(ui::Font::systemFont(15));
    userName_->setTextColor(ui::Color::whiteColor());
    gender_ = std::make_shared<ui::ImageView>(ui::Rect(102, 48, 12, 12));
    genderLine_ = std::make_shared<ui::ImageView>(ui::Rect(116, 48, 1, 12));
    location_ = std::make_shared<ui::ImageView>(ui::Rect(120, 48, 12, 12));
    // The line runs to the margin below the "more" button's frame, which keeps to the name's
    // line: with a time of an earlier year the count and the start of the city still read.
    details_ = std::make_shared<ui::Label>(ui::Rect(136, kDetailsTop, w - kDetailsMargin - 136, 16));
    details_->setFont(ui::Font::systemFont(kDetailsFontSize));
    details_->setTextColor(ui::Color::whiteColor());
    userTitlebg_ = std::make_shared<ui::ImageView>(ui::Rect(0, 26, 0, 16));
    userTitle_ = std::make_shared<ui::Label>(ui::Rect(0, 26, 0, 16));
    userTitle_->setFont(ui::Font::systemFont(10));
    userTitle_->setTextColor(ui::Color::whiteColor());
    isSpecial_ = std::make_shared<ui::ImageView>(ui::Rect(80, 52, 15, 15));
    more_ = std::make_shared<ui::Button>(ui::Rect(w - 45, kDetailsTop - kMoreButtonHeight, 40, kMoreButtonHeight));
    // A drawn mark: typed middle dots come out uneven (one large, a gap, three small).
    more_->setImage(bundleImage(kMoreImage));
    for (const std::shared_ptr<ui::View>& v :
         std::vector<std::shared_ptr<ui::View>>{back_, headPhoto_, avatarTagImageView_, headButton_, userName_, gender_, genderLine_,
                                                location_, details_, userTitlebg_, userTitle_, isSpecial_, more_})
        navigationBarView_->addSubview(v);
    root->addSubview(navigationBarView_);

    toolView_ = std::make_shared<ui::View>(ui::Rect(0, kExpanded, w, kToolHeight));
    toolView_->setBackgroundColor(ui::Color::whiteColor());
    // Three equal buttons share what is left after 40 points of margin and 35 of spacing. On a
    // page 375 points wide each gets 100, and they start at 20, 125 and 230.
    const double buttonWidth = (w - 40 - 35) / 3;
    commentButton_ = std::make_shared<ui::Button>(ui::Rect(20, 0, buttonWidth, kToolHeight));
    commentButton_->setTitle("评论");
    // The button's own title is invisible: commentNumLabel_, at the same frame beneath it, shows
    // either the word or the count, and the button only takes the tap.
    commentButton_->setTitleColor(ui::Color::clear());
    commentNumLabel_ = std::make_shared<ui::Label>(ui::Rect(20, 0, buttonWidth, kToolHeight));
    commentNumLabel_->setTextAlignment(ui::TextAlignment::Center);
    commentNumLabel_->setFont(ui::Font::systemFont(14));
    likeImage_ = std::make_shared<ui::ImageView>(ui::Rect(20 + buttonWidth + 10, 11, 20, 17));
    likeNumLabel_ = std::make_shared<ui::Label>(ui::Rect(20 + buttonWidth + 34, 0, buttonWidth - 24, kToolHeight));
    likeNumLabel_->setFont(ui::Font::systemFont(14));
    likeButton_ = std::make_shared<ui::Button>(ui::Rect(20 + buttonWidth + 5, 0, buttonWidth, kToolHeight));
    chatButton_ = std::make_shared<ui::Button>(ui::Rect(20 + 2 * buttonWidth + 10, 0, buttonWidth, kToolHeight));
    chatButton_->setTitle("私聊");
    chatButton_->setTitleColor(ui::Color::rgb(35, 203, 54));
    for (const std::shared_ptr<ui::View>& v : std::vector<std::shared_ptr<ui::View>>{
             commentNumLabel_, commentButton_, likeImage_, likeNumLabel_, likeButton_, chatButton_})
        toolView_->addSubview(v);
    root->addSubview(toolView_);

    tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, kExpanded + kToolHeight, w, 0));
    tableView_->setDataSource(me);
    tableView_->setDelegate(me);
    // Below the navigation bar but above the header picture, so rows can't cover the back button
    // or the author. The tool bar, added earlier, stays above the table as well.
    root->insertSubviewBelow(tableView_, navigationBarView_);

    noticeImageView_ = std::make_shared<ui::ImageView>(ui::Rect((w - 120) / 2, 371, 120, 60));
    noticeImageView_->setImage(bundleImage("dynamic_no_comment"));
    root->addSubview(noticeImageView_);

    // These objects hold numbers that the page's own code reads back: layoutPage uses the top,
    // channel and notice constants, buildHeader the name and title widths. Changing a constant
    // that layoutPage reads must be followed by a call to it.
    topConstraint_ = std::make_shared<ui::LayoutConstraint>(tableView_, ui::LayoutConstraint::Attribute::Top, kExpanded);
    userNameWidth_ = std::make_shared<ui::LayoutConstraint>(userName_, ui::LayoutConstraint::Attribute::Width, 0);
    userTitleWidth_ = std::make_shared<ui::LayoutConstraint>(userTitle_, ui::LayoutConstraint::Attribute::Width, 0);
    toChannelViewWidthConstraint_ =
        std::make_shared<ui::LayoutConstraint>(toChannelView_, ui::LayoutConstraint::Attribute::Width, 0);
    toChannelViewBottomConstraint_ =
        std::make_shared<ui::LayoutConstraint>(toChannelView_, ui::LayoutConstraint::Attribute::Bottom, 88);
    noticeImageViewTopConstraint_ =
        std::make_shared<ui::LayoutConstraint>(noticeImageView_, ui::LayoutConstraint::Attribute::Top, 371);

    back_->addTarget(me, &TQActivityDetailsViewController::backActivityDetails, ui::ControlEvent::TouchUpInside);
    more_->addTarget(me, &TQActivityDetailsViewController::deleteActivityAction, ui::ControlEvent::TouchUpInside);
    headButton_->addTarget(me, &TQActivityDetailsViewController::goToProfile, ui::ControlEvent::TouchUpInside);
    commentButton_->addTarget(me, &TQActivityDetailsViewController::commentActivity, ui::ControlEvent::TouchUpInside);
    likeButton_->addTarget(me, &TQActivityDetailsViewController::likeActivity, ui::ControlEvent::TouchUpInside);
    chatButton_->addTarget(me, &TQActivityDetailsViewController::chaActivity, ui::ControlEvent::TouchUpInside);
    toChannelButton_->addTarget(me, &TQActivityDetailsViewController::goToChannel, ui::ControlEvent::TouchUpInside);
}

// Everything below the header follows `topConstraint`.
void TQActivityDetailsViewController::layoutPage() {
    auto root = view();
    const double w = root->bounds().width();
    const double h = root->bounds().height();
    // The height of the header and the start of all that lies under it. Both the finger and the
    // snap animation move the page by changing this one value.
    const double top = topConstraint_->constant();
    headView_->setFrame(ui::Rect(0, 0, w, top));
    // The photo, the text and the channel tag grow by their transform while the header is
    // pulled open: they are placed by centre and size, so the size stays the one they are laid
    // out in (a frame set through a scale would shrink it, and the text would wrap narrower).
    auto place = [](const std::shared_ptr<ui::View>& v, ui::Rect r) {
        v->setBounds(ui::Rect(v->bounds().origin, r.size));
        v->setCenter(ui::Point(r.midX(), r.midY()));
    };
    // The picture keeps its full height and is shifted so that its lower edge stays on the
    // header's lower edge. With the header 30 points short of open it starts at -30, and headView_
    // clips the part above.
    place(activityImageView_, ui::Rect(0, top - kExpanded, w, kExpanded));
    textArea_->setFrame(ui::Rect(0, kAuthorRowBottom, w, std::max(0.0, top - kAuthorRowBottom)));
    // The label is a child of textArea_, which starts at kAuthorRowBottom, hence the subtraction:
    // in an open header the text begins 90 points from the top of the page.
    place(activityContentLabel_, ui::Rect(20, top - kExpanded + 90 - kAuthorRowBottom, w - 40, 150));
    const double channelWidth = toChannelViewWidthConstraint_->constant();
    place(toChannelView_,
          ui::Rect(w - 10 - channelWidth, top - toChannelViewBottomConstraint_->constant() - 20, channelWidth, 20));
    toolView_->setFrame(ui::Rect(0, top, w, kToolHeight));
    // The lower bound of 0 keeps the height from going negative when the header and the tool bar
    // take up the whole page.
    tableView_->setFrame(ui::Rect(0, top + kToolHeight, w, std::max(0.0, h - top - kToolHeight)));
    auto n = noticeImageView_->frame();
    noticeImageView_->setFrame(ui::Rect(n.origin.x, noticeImageViewTopConstraint_->constant(), n.size.width, n.size.height));
}

// Commenting, liking, chatting and the "more" menu need a loaded activity. The back button is left
// out on purpose of the list, so the page can be left while loading or after a failed load.
void TQActivityDetailsViewController::refreshButtonsEnabled() {
    for (auto& b : {commentButton_, likeButton_, chatButton_, more_})
        if (b) b->setEnabled(loaded_);
}

// ---- appearance ----

void TQActivityDetailsViewController::viewDidAppear(bool animated) {
    TQBaseVC::viewDidAppear(animated);
    // Guards against registering the same observers twice if the page appears again without having
    // disappeared. viewWillDisappear resets the flag together with removing them, and the two must
    // stay paired.
    if (!observing_) {
        observing_ = true;
        auto center = fnd::NotificationCenter::defaultCenter();
        std::weak_ptr<TQActivityDetailsViewController> weak = self();
        center->addObserver(this, ui::Keyboard::kWillShowNotification, [weak](const fnd::Notification& n) {
            if (auto s = weak.lock()) s->keyboardShow(n);
        });
        center->addObserver(this, ui::Keyboard::kWillHideNotification, [weak](const fnd::Notification& n) {
            if (auto s = weak.lock()) s->keyboardHide(n);
        });
    }
    auto root = view();
    kinds::ProgressHud::show(root, true);
    // An id the page was opened with wins over the id of the activity it holds. This runs at each
    // appearance, so coming back from another page also brings the likes and comments up to date.
    std::string id = activityId_ ? *activityId_ : (thisActivity_ ? thisActivity_->objectId() : std::string());
    const bool byId = activityId_.has_value();
    std::weak_ptr<TQActivityDetailsViewController> weak = self();
    // The callback holds the page weakly, so an answer that arrives after the page is gone is
    // dropped. Without an activity in the answer the page keeps what it shows, and loaded_ keeps
    // its value.
    networkAction()->refreshActivityById(id, [weak, byId](std::shared_ptr<TQActivity> activity, fnd::MaybeError) {
        auto s = weak.lock();
        if (!s) return;
        if (activity) {
            s->thisActivity_ = std::move(activity);
            s->loaded_ = true;
            // A page opened with an activity already filled its picture and author in viewDidLoad;
            // one opened by id had nothing to fill them with until now.
            if (byId) {
                s->buildHead();
                s->buildHeader();
            }
            // The rows must be rebuilt before reloadData, which makes the table ask for counts,
            // heights and cells from the new lists.
            s->buildCommentRows();
            s->buildToolBar();
            s->tableView_->reloadData();
            s->refreshButtonsEnabled();
        }
        // Outside the success branch, so the progress display also goes away when the load failed.
        kinds::ProgressHud::hideAll(s->view(), true);
    });
}

void TQActivityDetailsViewController::viewWillDisappear(bool animated) {
    TQBaseVC::viewWillDisappear(animated);
    // While another page is in front, its keyboard must not move this one. Clearing the flag lets
    // the next viewDidAppear register again.
    observing_ = false;
    fnd::NotificationCenter::defaultCenter()->removeObserver(this);
}

// ---- building from the activity ----

void TQActivityDetailsViewController::buildCommentRows() {
    commentViewModels_.clear();
    shownComments_.clear();
    if (thisActivity_) {
        for (const auto& value : thisActivity_->comments()) {
            auto comment = value.as<TQComment>();
            // An entry that is not a comment object, or one without content, gets no row. Both
            // lists are appended to together, so one index means the same comment in each.
            if (!comment || !comment->commentContent()) continue;
            shownComments_.push_back(comment);
            commentViewModels_.push_back(TQActivityCommentViewModel::initWithData(comment));
        }
    }
    // The kept widths belong to row numbers, not comments. Without this, a comment that moved to
    // another row would be drawn with its predecessor's bubble width.
    commentBgSizeArr_->clear();
    noticeImageView_->setHidden(!commentViewModels_.empty());
}

// Fills the picture, the text and the channel tag. An activity without a photo address gets the
// theme picture for its imageType; with no activity at all it is theme 0. It can run again once
// the activity arrives, so each branch sets both the shown and the hidden state of the tag.
void TQActivityDetailsViewController::buildHead() {
    if (!thisActivity_) {
        activityContentLabel_->setText("");
        activityImageView_->setImage(TQShareFunction::defaultFunc()->getActivityDefaultThemeImage(0));
        return;
    }
    activityContentLabel_->setText(thisActivity_->activityContent().value_or(""));
    auto photo = thisActivity_->activityPhoto();
    if (photo && !photo->url().empty()) {
        kinds::RemoteImageView::setImageWithURL(activityImageView_, photo->url(), bundleImage("dynamic_loading"));
        // Added once and kept: a second recognizer from a later call would open the picture twice
        // for one tap.
        if (!headTap_) {
            std::weak_ptr<TQActivityDetailsViewController> weak = self();
            headTap_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
                if (g.state() != ui::GestureRecognizerStateRecognized) return;
                if (auto s = weak.lock()) s->tapActivityImageAction();
            });
            headView_->addGestureRecognizer(headTap_);
        }
    } else {
        activityImageView_->setImage(
            TQShareFunction::defaultFunc()->getActivityDefaultThemeImage(thisActivity_->imageType()));
    }
    auto channel = thisActivity_->channel();
    std::string name = channel ? channel->channelName().value_or("") : std::string();
    if (name.empty()) {
        toChannelView_->setHidden(true);
        toChannelViewWidthConstraint_->setConstant(0);
    } else {
        toChannelView_->setHidden(false);
        toChannelNameLabel_->setText(name);
        toChannelNameLabel_->sizeToFit();
        // The text is limited to the page width, and the tag adds 5 points on either side. A name
        // 40 points wide gives a tag of 50, which layoutPage places from 315 to 365 on a page 375
        // points wide.
        const double textWidth = std::min(toChannelNameLabel_->frame().size.width, view()->bounds().width());
        const double width = textWidth + 10;
        toChannelViewWidthConstraint_->setConstant(width);
        toChannelNameLabel_->setFrame(ui::Rect(5, 0, textWidth, 20));
        // The outer 2 and 7 points of the image keep their shape and only the middle stretches, so
        // its ends look the same at any tag width.
        if (auto bg = bundleImage("dynamic_channel-name_bg"))
            toChannelBg_->setImage(bg->resizable(ui::EdgeInsets{2, 7, 2, 7}, ui::ImageResizingMode::Stretch));
        toChannelBg_->setFrame(ui::Rect(0, 0, width, 20));
        toChannelButton_->setFrame(ui::Rect(0, 0, width, 20));
    }
    // The tag's new width is just a stored constant up to here; this call gives it a frame.
    layoutPage();
}

void TQActivityDetailsViewController::buildHeader() {
    if (!thisActivity_) {
        userName_->setText("");
        details_->setText("");
        return;
    }
    auto model = TQActivityViewModel::initWithModel(thisActivity_);
    if (model.isSpecial()) {
        // In the special appearance the avatar is a picture of the application, so the model's
        // avatarImageUrl is used as an image name and not loaded as an address.
        headPhoto_->setImage(bundleImage(model.avatarImageUrl().value_or("")));
    } else {
        // A profile hands its user: the avatar as it is now, read from the user's avatar file.
        std::optional<std::string> url = activityUser_ ? TQCustomUser(activityUser_).avatarUrl() : std::nullopt;
        if (!url) url = model.avatarImageUrl();
        kinds::RemoteImageView::setImageWithURL(headPhoto_, url.value_or(""),
                                                TQGenderLook::avatarPlaceholderOrNeutral(model.avatarDefaultImage()));
    }
    if (model.avatarTagImageArray()) avatarTagStartAnimationWithImageArray(*avatarTagImageView_, *model.avatarTagImageArray());
    gender_->setImage(model.genderIcon());
    genderLine_->setImage(model.lineIcon());
    location_->setImage(model.locationIcon());
    userName_->setText(model.nickname().value_or(""));
    userName_->sizeToFit();
    userNameWidth_->setConstant(userName_->frame().size.width);
    // Stays 0 without a title icon, which makes the name fit without a pill or a gap.
    double pillWidth = 0;
    if (model.titleIcon()) {
        userTitlebg_->setImage(model.titleIcon());
        const std::string title = model.title().value_or("");
        userTitle_->setText(title);
        userTitle_->sizeToFit();
        userTitleWidth_->setConstant(userTitle_->frame().size.width);
        // An author without a title gets no pill at all, as in the feed rows, not an empty one.
        pillWidth = title.empty() ? 0 : userTitleWidth_->constant() + 2 * kTitlePadding;
    }
    // The name and the pill keep to the room before "•••": a long one is cut with "…".
    const double nameX = userName_->frame().origin.x;
    // The room runs from the name's start to 4 points before the "more" button. On a page 375
    // points wide the button starts at 330 and the name at 102, which leaves 330 - 4 - 102 = 224
    // points for the name, the gap and the pill.
    const auto fit = tq::TQNameRowFit::fit(userNameWidth_->constant(), pillWidth, pillWidth > 0 ? kTitleGap : 0,
                                           more_->frame().minX() - kTitleGap - nameX);
    userName_->setFrame(ui::Rect(nameX, userName_->frame().y(), fit.name, userName_->frame().height()));
    if (model.titleIcon()) {
        const double x = nameX + fit.name + kTitleGap;
        userTitlebg_->setFrame(ui::Rect(x, 26, fit.tag, 16));
        // The padding is taken off the fitted pill, not the wanted one, so a shortened pill
        // shortens its text too. A pill narrower than 8 points would give a negative width, hence
        // the bound of 0.
        userTitle_->setFrame(ui::Rect(x + kTitlePadding, 26, std::max(0.0, fit.tag - 2 * kTitlePadding), 16));
    }
    isSpecial_->setImage(model.specialImage());
    showDetails(model);
}

// Fits from the full 11-point size and not from the label's present font. A line that was shrunk
// once can so return to full size when a later text is shorter.
void TQActivityDetailsViewController::showDetails(const TQActivityViewModel& model) {
    auto line = TQDetailsLineFit::fit(model.details(), model.commentNumStr(), ui::Font::systemFont(kDetailsFontSize),
                                      details_->bounds().width());
    details_->setFont(line.font);
    details_->setText(line.text);
}

// Shows the counts of thisActivity_ and copies them into the activity object the opening page
// holds, so that page's list agrees without a load of its own.
void TQActivityDetailsViewController::showConfirmedCounts() {
    if (!thisActivity_) return;
    showDetails(TQActivityViewModel::initWithModel(thisActivity_));
    auto opener = openerActivity_;
    // An opener that is the very same object already has the values, and one with another id is a
    // different activity; neither is touched.
    if (!opener || opener == thisActivity_ || opener->objectId() != thisActivity_->objectId()) return;
    // The stored values as they are now, not changes of the opener's own to be saved later.
    for (const char* key : {"comments", "likes", "commentNum", "likeNum", "hotNum"})
        opener->revertField(key, thisActivity_->get(key));
}

void TQActivityDetailsViewController::buildToolBar() {
    auto root = view();
    const double w = root->bounds().width();
    commentButton_->setFrame(ui::Rect(20, 0, (w - 40 - 35) / 3, kToolHeight));
    const size_t comments = thisActivity_ ? thisActivity_->comments().size() : 0;
    commentNumLabel_->setText(comments >= 1 ? std::to_string(comments) : std::string("评论"));
    const auto likes = thisActivity_ ? thisActivity_->likes() : fnd::Array{};
    if (likes.empty()) {
        likeImage_->setImage(bundleImage(kLikeDefaultImage));
        likeNumLabel_->setText("点赞");
    } else {
        auto me = backend::BackendUser::currentUser();
        bool liked = false;
        // The heart is filled when one of the likes is the signed-in user, compared by id because
        // the objects can be different instances. With nobody signed in it stays empty, while the
        // count still shows.
        for (const auto& like : likes) {
            auto user = like.as<backend::BackendObject>();
            if (me && user && user->objectId() == me->objectId()) liked = true;
        }
        likeImage_->setImage(bundleImage(liked ? kLikeSelectedImage : kLikeDefaultImage));
        likeNumLabel_->setText(std::to_string(likes.size()));
    }
    shareView_ = std::make_shared<TQShareView>();
    shareView_->progressViewInitWithFrame(ui::Rect(0, root->bounds().height() - 51, w, 2), ui::Color::black());
}

// ---- table ----

long TQActivityDetailsViewController::numberOfRowsInSection(ui::TableView&, long) {
    return static_cast<long>(commentViewModels_.size());
}

// Besides answering the height, this stores the row's bubble width for cellForRowAtIndexPath. A
// row outside the list gets a fixed height instead of reading past the end.
std::optional<double> TQActivityDetailsViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath p) {
    if (p.row < 0 || static_cast<size_t>(p.row) >= commentViewModels_.size()) return TQCommentRowMeasure::kRowHeightPastTheEnd;
    const auto& m = commentViewModels_[static_cast<size_t>(p.row)];
    return commentBgSizeArr_->measureRow(p.row, m.commentContent(), m.commentDetials());
}

std::shared_ptr<ui::TableViewCell> TQActivityDetailsViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                         ui::IndexPath p) {
    const long row = p.row;
    // The table must get a cell for any row it asks for, so a row outside the list gets a blank
    // one and not null.
    if (row < 0 || static_cast<size_t>(row) >= commentViewModels_.size()) return std::make_shared<ui::TableViewCell>();
    const auto& model = commentViewModels_[static_cast<size_t>(row)];
    // Uses the width kept by the height callback, or measures now if the table asks for the cell
    // first.
    const double width = commentBgSizeArr_->widthForRow(row, model.commentContent(), model.commentDetials());
    if (model.isSelf()) {
        auto cell = std::dynamic_pointer_cast<TQActivityCommentSelfTableViewCell>(
            table.dequeueReusableCellWithIdentifier(TQActivityCommentSelfTableViewCell::kClassName));
        if (!cell) cell = TQActivityCommentSelfTableViewCell::commentSelfCellInit();
        cell->fillWithViewModel(model, width);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<TQActivityCommentTableViewCell>(
        table.dequeueReusableCellWithIdentifier(TQActivityCommentTableViewCell::kClassName));
    if (!cell) cell = TQActivityCommentTableViewCell::commentCellInit();
    cell->fillWithViewModel(model, width, row);
    auto me = self();
    if (auto b = cell->commentReplay()) b->addTarget(me, &TQActivityDetailsViewController::goReplay, ui::ControlEvent::TouchUpInside);
    if (auto b = cell->headButton()) b->addTarget(me, &TQActivityDetailsViewController::goChatView, ui::ControlEvent::TouchUpInside);
    std::weak_ptr<TQActivityDetailsViewController> weak = me;
    // The row is read from the cell's tag at the moment of the press, since a reused cell may
    // stand for another row by then. The page is held weakly: it owns the table, and a strong hold
    // from a cell would keep both alive.
    cell->setLongPressAction([weak](TQActivityCommentTableViewCell& c) {
        if (auto s = weak.lock()) s->goReport(c.tag(), ui::GestureRecognizerState::Began);
    });
    return cell;
}

// ---- collapsing header ----

void TQActivityDetailsViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    // Remembered because the snap at the end of the drag depends on where the header stood when it
    // began.
    beginDraggingConstant_ = topConstraint_->constant();
}

void TQActivityDetailsViewController::scrollViewDidScroll(ui::ScrollView& scroll) {
    double y = scroll.contentOffset().y;
    // A list let go after a pull springs back on its own: that opens nothing (the header is
    // already on its way back to its size).
    if (y < 0 && scroll.isDecelerating()) return;
    if (y <= kPullLimit) {
        scroll.setContentOffset(ui::Point(0, kPullLimit));
        y = kPullLimit;
    }
    // The whole offset is subtracted at each call, not its change since the last one: reported
    // offsets of 8 and then 20 take 28 points off the header. The clamp therefore decides where it
    // stops, between kCollapsed and kMaxTop.
    double c = topConstraint_->constant() - y;
    c = std::clamp(c, kCollapsed, kMaxTop);
    topConstraint_->setConstant(c);
    applyOffsetEffects();
    layoutPage();
}

// Derives what depends on the header's height, but sets only transforms and constants; callers run
// layoutPage afterwards to move the views. d is positive while the header is partly closed and
// negative while it is pulled past open.
void TQActivityDetailsViewController::applyOffsetEffects() {
    const double c = topConstraint_->constant();
    const double d = kExpanded - c;
    // No shrinking while the header closes. Pulled 50 points past open, the scale is 1 + 50 / 200
    // = 1.25.
    const double s = c <= kExpanded ? 1.0 : 1.0 + (c - kExpanded) / 200.0;
    for (const std::shared_ptr<ui::View>& v :
         std::vector<std::shared_ptr<ui::View>>{activityImageView_, activityContentLabel_, toChannelView_})
        v->setTransform(ui::AffineTransform::scale(s, s));
    // At the same 50 points d is -50 and the distance from the lower edge falls from 88 to 38, so
    // the tag moves down along with the growing picture. A closing header leaves the distance
    // alone.
    if (c >= kExpanded) toChannelViewBottomConstraint_->setConstant(d + 88);
    // The notice follows the header point for point: 30 points closed puts it at 341.
    if (!noticeImageView_->isHidden()) noticeImageViewTopConstraint_->setConstant(371 - d);
}

// Ten points of travel decide. From closed, 9 points fall back and 10 open; from open, 9 spring
// back and 10 close. A drag that began in between leaves the header where it is, unless it ended
// past open. The exact comparisons work because the snap and the clamp store these very constants.
void TQActivityDetailsViewController::scrollViewWillEndDragging(ui::ScrollView&, ui::Point, ui::Point&) {
    const double c = topConstraint_->constant();
    // Pulled past open, from wherever the drag began: back to open.
    if (c > kExpanded) animateTopTo(kExpanded);
    else if (beginDraggingConstant_ == kCollapsed)
        animateTopTo(c < kCollapsed + 10 ? kCollapsed : kExpanded);
    else if (beginDraggingConstant_ == kExpanded)
        animateTopTo(c <= kExpanded - 10 ? kCollapsed : kExpanded);
}

void TQActivityDetailsViewController::animateTopTo(double constant) {
    // Puts the frames at the present constant first, so the animation starts from what the finger
    // left and changes only what the new constant moves.
    layoutPage();
    std::weak_ptr<TQActivityDetailsViewController> weak = self();
    ui::View::animate(0.3, [weak, constant] {
        auto s = weak.lock();
        if (!s) return;
        s->topConstraint_->setConstant(constant);
        s->applyOffsetEffects();
        s->layoutPage();
    });
    // Opening the header fully also puts the comment keyboard away. The comparison is exact
    // because callers pass kExpanded itself; key_ is null while there is no input bar.
    if (constant == kExpanded && key_) key_->textView()->resignFirstResponder();
}
