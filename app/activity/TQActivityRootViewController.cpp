/*
 * Runs the activity tab: it builds the title bar, two feed pages and the filter panel, and carries
 * requests between them. A filter choice is saved in TQShareParam and then posted as a
 * notification, so this class does not call the pages for it. In the other direction the pages use
 * the delegate interface to have controllers and chats presented. viewDidLoad depends on its
 * order, because the pages are given the title bar and the panel must lie above both.
 */
#include "app/activity/TQActivityRootViewController.h"

#include "app/service/TQInstallationOwner.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "app/shell/TQConversationScreen.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/NavigationController.h"

std::shared_ptr<TQActivityViewController> TQActivityRootViewController::makePage(int64_t tag, bool forLocation) {
    auto page = std::make_shared<TQActivityViewController>();
    // shared_from_this needs a shared_ptr that already owns this controller, so makePage cannot be
    // used from the constructor.
    page->setDelegate(std::dynamic_pointer_cast<TQActivityViewControllerDelegate>(shared_from_this()));
    page->setViewTag(tag);
    page->setButtonView(svButtonView_);
    // Called for its side effect of loading the view. The delegate, tag and title bar are set
    // before it so that the page already has them while it loads.
    page->view();  // the table and its refresh controls exist before any answer
    page->defaultRefreshForLocation(forLocation);
    return page;
}

void TQActivityRootViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // 1. Pushes about this account reach this device.
    TQClaimInstallationOwner();
    // 2. The card catalogue service loads or refreshes the catalogue.
    TQShareFunction::defaultFunc();

    auto root = view();
    root->setBackgroundColor(ui::Color::rgb(239, 239, 239));
    const ui::Rect screen = ui::Screen::mainScreen()->bounds();
    const double w = screen.width(), h = screen.height();

    // 3. Title bar and page container.
    svButtonView_ = std::make_shared<YVSegmentViewButtonView>(ui::Rect(0, 20, w, 44));
    // The pager fills what is left between the 64 points of status and title bar and the 49 at the
    // bottom: 455 points on a 568-point screen.
    svSubview_ = std::make_shared<YVSegmentViewSubview>(ui::Rect(0, 64, w, h - 64 - 49));
    // The bar and the pager each get the other, so a change in one can be passed on to its
    // partner.
    svButtonView_->setSvSubview(svSubview_);
    svSubview_->setSvButtonView(svButtonView_);
    svButtonView_->setDelegate(std::dynamic_pointer_cast<YVSegmentViewButtonDelegate>(shared_from_this()));
    svButtonView_->setSegmentCategory(0);
    svButtonView_->setSelectedImage(ui::Image::named("dynamic_nav_selected_boundary"));
    svButtonView_->setButtonWidth(w * 0.25);
    svButtonView_->setButtonNameArr({"全球", "同城"});
    svButtonView_->setButtonImage1(ui::Image::named("nav_icon_arrow_down_green"));
    svButtonView_->setButtonImage2(ui::Image::named("nav_icon_arrow_up_green"));
    svButtonView_->buttonViewInit();

    // 4. The pages.
    avc_ = makePage(TQActivityViewController::kSameCityViewTag, true);
    aavc_ = makePage(TQActivityViewController::kGlobalViewTag, false);
    // The order must match the button names above: the global page belongs to the first button and
    // the same-city page to the second, although they are created the other way round.
    svSubview_->setViewArr({aavc_, avc_});
    svSubview_->viewsInit();
    root->addSubview(svButtonView_);
    root->addSubview(svSubview_);

    // 5. - 6. The filter panel, closed.
    selectView_ = TQFilterPanel::make(64, w, kPanelHeight);
    // Added last, so the open panel covers the pages instead of sliding behind them.
    root->addSubview(selectView_);
    auto param = TQShareParam::shareInstance();
    auto self = std::static_pointer_cast<TQActivityRootViewController>(shared_from_this());
    // The saved choices are put in place before any target is added, so restoring them posts no
    // notification.
    segment1_ = selectView_->addSegments({"全部", "男", "女"}, 20, TQFilterPanel::savedIndex(param->selectGender()));
    segment2_ = selectView_->addSegments({"全部", "普通", "变身"}, 70, TQFilterPanel::savedIndex(param->selectSpecial()));
    segment1_->addTarget(self, &TQActivityRootViewController::segment1Action, ui::ControlEvent::ValueChanged);
    segment2_->addTarget(self, &TQActivityRootViewController::segment2Action, ui::ControlEvent::ValueChanged);
}

void TQActivityRootViewController::segment1Action(const std::shared_ptr<ui::SegmentedControl>& sender) {
    long i = sender->selectedSegmentIndex();
    // The segment's index is stored, not the filter code; savedIndex turns it back into a
    // selection in viewDidLoad. Saving comes first, so a listener to the notification already
    // finds the new value.
    TQShareParam::shareInstance()->setSelectGender(std::to_string(i));
    doActivityGenderSelectAction(i);
}

void TQActivityRootViewController::segment2Action(const std::shared_ptr<ui::SegmentedControl>& sender) {
    long i = sender->selectedSegmentIndex();
    TQShareParam::shareInstance()->setSelectSpecial(std::to_string(i));
    doActivitySpecialSelectAction(i);
}

void TQActivityRootViewController::doActivityGenderSelectAction(long index) {
    auto code = TQFilterPanel::filterCode(index);
    // An index without a code posts nothing, and the previous filter stays in force.
    if (!code) return;
    fnd::NotificationCenter::defaultCenter()->post(TQActivityViewController::kSelectGenderNotification, {},
                                                   fnd::Dictionary{{"gender", fnd::Value(*code)}});
}

void TQActivityRootViewController::doActivitySpecialSelectAction(long index) {
    auto code = TQFilterPanel::filterCode(index);
    if (!code) return;
    fnd::NotificationCenter::defaultCenter()->post(TQActivityViewController::kSelectSpecialNotification, {},
                                                   fnd::Dictionary{{"special", fnd::Value(*code)}});
}

void TQActivityRootViewController::segmentViewButton(YVSegmentViewButtonView&, const std::shared_ptr<ui::Button>& rightButton) {
    // A missing button counts as tag 1, which closes the panel; tag 2 is the one that opens it.
    showSelectView(rightButton ? rightButton->tag() : 1);
}

void TQActivityRootViewController::showSelectView(int tag) {
    if (selectView_) selectView_->setOpen(tag == 2);
}

void TQActivityRootViewController::presentViewController(const std::shared_ptr<ui::ViewController>& controller) {
    if (!controller) return;
    // The completion holds the controller weakly, so a presentation still running does not keep it
    // alive; if it is gone, there is no progress display left to hide.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ui::ViewController::presentViewController(controller, true, [weak] {
        if (auto self = weak.lock()) kinds::ProgressHud::hideAll(self->view(), false);
    });
}

void TQActivityRootViewController::presentChatViewWithConversation(const backend::ImConversationPtr& conversation,
                                                                   bool special) {
    // Set before the segue starts, so code that runs during the segue reads the value for this
    // chat and not for the last one.
    chatViewSpecial_ = special;
    // The conversation travels as the segue's sender and is taken out again in prepareForSegue.
    performSegueWithIdentifier(kChatSegue, fnd::Value(conversation));
}

void TQActivityRootViewController::prepareForSegue(const ui::StoryboardSegue& segue, const fnd::Value& sender) {
    if (segue.identifier() != kChatSegue) return;
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(segue.destinationViewController());
    // The chat may come wrapped in a navigation controller or bare; both lead to the screen that
    // takes the conversation.
    auto top = nav ? nav->topViewController() : segue.destinationViewController();
    auto screen = std::dynamic_pointer_cast<TQConversationScreen>(top);
    auto conv = sender.as<backend::ImConversation>();
    // If the screen is of another type or the sender holds no conversation, the chat opens without
    // one being set.
    if (screen && conv) screen->setConv(conv);
}
