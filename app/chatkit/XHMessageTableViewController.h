#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chatkit/XHEmotionManagerView.h"
#include "app/chatkit/XHMessageBubbleView.h"
#include "app/chatkit/XHMessageInputView.h"
#include "app/chatkit/XHMessageTableView.h"
#include "app/chatkit/XHMessageTableViewCell.h"
#include "app/chatkit/XHMessageTableViewControllerDelegate.h"
#include "app/chatkit/XHShareMenuView.h"
#include "app/chatkit/XHVoiceMediaInput.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/control/ActivityIndicatorView.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/view/Observable.h"

// The input mode of the list's input area.
enum XHInputViewType : uint64_t {
    XHInputViewTypeNormal = 0,
    XHInputViewTypeText = 1,
    XHInputViewTypeEmotion = 2,
    XHInputViewTypeShareMenu = 3,
};

// The chat kit's screen: one conversation as a table of message cells over the input bar with
// its emotion and share panels. It keeps the message list and turns what the user does into
// calls on its delegate; it knows nothing of conversations, the network or storage, which a
// subclass adds by answering the delegate calls (the controller is its own delegate and data
// source unless others are set).
class XHMessageTableViewController : public ui::ViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public XHMessageTableViewControllerDelegate,
                                     public XHMessageTableViewControllerDataSource,
                                     public XHMessageInputViewDelegate,
                                     public XHMessageTableViewCellDelegate,
                                     public XHShareMenuViewDelegate,
                                     public XHEmotionManagerViewDelegate,
                                     public XHEmotionManagerViewDataSource,
                                     public XHMessageBubbleViewDelegate {
public:
    static constexpr const char* kClassName = "XHMessageTableViewController";
    static constexpr const char* kCellIdentifier = "XHMessageTableViewCell";
    static constexpr double kHeaderHeight = 44;
    static constexpr double kTopInset = 64;
    static constexpr double kPanelHeightPhone = 216;
    static constexpr double kPanelHeightPad = 264;
    static constexpr double kPanelAnimationDuration = 0.2;
    static constexpr double kGrowthAnimationDuration = 0.25;
    static ui::Color chatBackgroundColor() { return ui::Color::rgb(239, 239, 239); }

    XHMessageTableViewController();
    ~XHMessageTableViewController() override;
    std::string className() const override { return kClassName; }
    void awakeFromNib() { setup(); }

    // ---- delegate and data source (the controller itself unless set) ----
    std::shared_ptr<XHMessageTableViewControllerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<XHMessageTableViewControllerDelegate> d);
    std::shared_ptr<XHMessageTableViewControllerDataSource> dataSource() const;
    void setDataSource(std::weak_ptr<XHMessageTableViewControllerDataSource> d);

    // ---- the message list ----
    const XHMessageList& messages() const { return messages_; }
    // Replaces the list without touching the table (the caller reloads it). Updates asked for
    // before and not yet shown are dropped: the new list stands for all of them.
    void setMessages(XHMessageList messages);
    // Appends the message as the last row and scrolls to the bottom, animated.
    void addMessage(const XHMessagePtr& message);
    // Removes the message shown in that row; a row beyond the list changes nothing.
    void removeMessageAtIndexPath(const ui::IndexPath& indexPath);
    // Puts older messages (oldest first) before the list keeping the visible content still,
    // then runs the completion on the main thread.
    void insertOldMessages(const XHMessageList& oldMessages, std::function<void()> completion);
    // Updates asked for and not yet shown (tests and subclasses may wait on it).
    size_t pendingUpdateCount() const { return pendingUpdates_; }

    // ---- scrolling ----
    bool shouldAllowScroll();
    void scrollToBottomAnimated(bool animated);
    void scrollToRowAtIndexPath(const ui::IndexPath& indexPath, ui::TableViewScrollPosition position, bool animated);

    // ---- looks and insets ----
    void setBackgroundColor(ui::Color color);
    void setBackgroundImage(const ui::ImagePtr& image);
    void setTableViewInsetsWithBottomValue(double bottom);
    ui::EdgeInsets tableViewInsetsWithBottomValue(double bottom) const;
    double calculateCellHeightWithMessage(const XHMessagePtr& message, const ui::IndexPath& indexPath);
    // The same against a given list (the one the row belongs to).
    double calculateCellHeightWithMessage(const XHMessagePtr& message, const ui::IndexPath& indexPath,
                                          const XHMessageList& list);

    // ---- send events (forwarded to the delegate with the sender and the time of the call) ----
    void didSendMessageWithText(const std::string& text);
    void didSendMessageWithPhoto(const ui::ImagePtr& photo);
    void didSendMessageWithVideoConverPhoto(const ui::ImagePtr& videoConverPhoto, const std::string& videoPath);
    void didSendMessageWithVoice(const std::string& voicePath, const std::string& voiceDuration);
    void didSendEmotionMessageWithEmotion(const std::string& emotion);
    void didSendGeolocationsMessageWithGeolocaltions(const std::string& geolcations,
                                                     const std::optional<media::Location>& location);

    // ---- input modes and panels ----
    void layoutOtherMenuViewHiden(bool hide);
    void layoutAndAnimateMessageInputTextView(const std::shared_ptr<ui::TextView>& textView);
    double getTextViewContentH(const ui::TextView& textView) const;
    void finishSendMessageWithBubbleMessageType(int64_t mediaType);

    // ---- voice and media input (the input bar's hold-to-talk and share items 0 and 1) ----
    void prepareRecordWithCompletion(XHMessageInputViewDelegate::PrepareCompletion completion);
    void startRecord();
    void finishRecorded();
    void cancelRecord();
    void resumeRecord();
    void pauseRecord();
    // Share items 0 (photo library, source 0) and 1 (camera, source 1).
    void showPhotoPickerWithSourceType(int64_t sourceType);
    // The recorder (60 s limit), the overlay of the running recording, the picker and the
    // location helper, each made on first read; and a new recording file's path.
    XHVoiceRecordHelperPtr voiceRecordHelper();
    XHVoiceRecordHUDPtr voiceRecordHUD();
    XHPhotographyHelperPtr photographyHelper();
    XHLocationHelperPtr locationHelper();
    static std::string getRecorderPath();
    const XHVoiceMediaInputPtr& voiceMediaInput();

    // ---- properties ----
    const std::vector<XHShareMenuItemPtr>& shareMenuItems() const { return shareMenuItems_; }
    void setShareMenuItems(std::vector<XHShareMenuItemPtr> items) { shareMenuItems_ = std::move(items); }
    const std::string& messageSender() const { return messageSender_; }
    void setMessageSender(std::string s) { messageSender_ = std::move(s); }
    std::shared_ptr<XHMessageTableView> messageTableView() const { return messageTableView_.lock(); }
    const std::shared_ptr<ui::View>& headerContainerView();
    std::shared_ptr<XHMessageInputView> messageInputView() const { return messageInputView_.lock(); }
    // Made on first read, just below the screen; every read brings the panel to the front.
    std::shared_ptr<XHShareMenuView> shareMenuView();
    std::shared_ptr<XHEmotionManagerView> emotionManagerView();
    bool loadingMoreMessage() const { return loadingMoreMessage_; }
    void setLoadingMoreMessage(bool loading);
    bool allowsPanToDismissKeyboard() const { return allowsPanToDismissKeyboard_; }
    void setAllowsPanToDismissKeyboard(bool a) { allowsPanToDismissKeyboard_ = a; }
    bool allowsSendVoice() const { return allowsSendVoice_; }
    void setAllowsSendVoice(bool a) { allowsSendVoice_ = a; }
    bool allowsSendMultiMedia() const { return allowsSendMultiMedia_; }
    void setAllowsSendMultiMedia(bool a) { allowsSendMultiMedia_ = a; }
    bool allowsSendFace() const { return allowsSendFace_; }
    void setAllowsSendFace(bool a) { allowsSendFace_ = a; }
    int64_t inputViewStyle() const { return inputViewStyle_; }
    void setInputViewStyle(int64_t s) { inputViewStyle_ = s; }
    bool isUserScrolling() const { return isUserScrolling_; }
    double previousTextViewContentHeight() const { return previousTextViewContentHeight_; }
    void setPreviousTextViewContentHeight(double h) { previousTextViewContentHeight_ = h; }
    double keyboardViewHeight() const { return keyboardViewHeight_; }
    uint64_t textViewInputViewType() const { return textViewInputViewType_; }
    void setTextViewInputViewType(uint64_t t) { textViewInputViewType_ = t; }
    const std::shared_ptr<ui::ActivityIndicatorView>& loadMoreActivityIndicatorView();
    double inputBarHeight() const { return inputViewStyle_ == 1 ? 45 : 40; }

    // ---- the controller ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override { return ui::InterfaceOrientationMaskPortrait; }
    bool shouldAutorotate() const override { return false; }

    // ---- as its own delegate and data source ----
    std::optional<bool> shouldPreventScrollToBottomWhileUserScrolling() override { return true; }
    XHMessagePtr messageForRowAtIndexPath(const ui::IndexPath& indexPath) override;

    // ---- table ----
    long numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

    // ---- input bar ----
    void inputTextViewWillBeginEditing(XHMessageTextView& textView) override;
    void inputTextViewDidBeginEditing(XHMessageTextView& textView) override;
    void didChangeSendVoiceAction(bool changed) override;
    void didSendFaceAction(bool sendFace) override;
    void didSelectedMultipleMediaAction() override;
    void didSendTextAction(const std::string& text) override;
    void prepareRecordingVoiceActionWithCompletion(PrepareCompletion completion) override;
    void didStartRecordingVoiceAction() override;
    void didFinishRecoingVoiceAction() override;
    void didCancelRecordingVoiceAction() override;
    void didDragOutsideAction() override;
    void didDragInsideAction() override;

    // ---- panels ----
    void didSelecteEmotion(const XHEmotionPtr& emotion, const ui::IndexPath& indexPath) override;
    void didSelectEmotionStoreButton(const std::shared_ptr<ui::Button>& button) override;
    XHEmotionManagerPtr emotionManagerForColumn(long) override { return nullptr; }
    std::vector<XHEmotionManagerPtr> emotionManagersAtManager() override { return {}; }
    long numberOfEmotionManagers() override { return 0; }
    void didSelecteShareMenuItem(const XHShareMenuItemPtr& item, int64_t index) override;

protected:
    // Configures a cell for its row (also after a prepend moved it to another row).
    void configureMessageCell(const std::shared_ptr<XHMessageTableViewCell>& cell, const ui::IndexPath& indexPath);
    std::shared_ptr<XHMessageTableViewController> self() {
        return std::static_pointer_cast<XHMessageTableViewController>(shared_from_this());
    }

private:
    using Apply = std::function<void(XHMessageTableViewController&)>;
    void setup();
    void installKeyboardHandlers();
    // Brings the table's offset back within its content after the bottom inset shrank.
    void keepOffsetWithinContent(ui::TableView& table);
    // Closes a panel still in its open place once the keyboard that covered it goes down.
    void closePanelsLeftUnderTheKeyboard();
    // Prepares an update of the list on the update queue, from the list the previous update
    // left, and applies it on the main queue in the order asked.
    void enqueueUpdate(std::function<Apply(XHMessageList& list)> prepare);
    void reconfigureVisibleCells();
    ui::Rect panelFrameBelowScreen() const;

    std::weak_ptr<XHMessageTableViewControllerDelegate> delegate_;
    std::weak_ptr<XHMessageTableViewControllerDataSource> dataSource_;
    bool delegateSet_ = false, dataSourceSet_ = false;

    XHMessageList messages_;
    std::shared_ptr<fnd::DispatchQueue> updateQueue_;
    std::shared_ptr<XHMessageList> queueList_;  // touched only on the update queue
    uint64_t listGeneration_ = 0;
    size_t pendingUpdates_ = 0;

    std::vector<XHShareMenuItemPtr> shareMenuItems_;
    std::string messageSender_;
    std::weak_ptr<XHMessageTableView> messageTableView_;
    std::shared_ptr<ui::View> headerContainerView_;
    std::weak_ptr<XHMessageInputView> messageInputView_;
    std::weak_ptr<XHShareMenuView> shareMenuView_;
    std::weak_ptr<XHEmotionManagerView> emotionManagerView_;
    std::shared_ptr<ui::ActivityIndicatorView> loadMoreActivityIndicatorView_;
    bool loadingMoreMessage_ = false;
    bool allowsPanToDismissKeyboard_ = false;
    bool allowsSendVoice_ = true, allowsSendMultiMedia_ = true, allowsSendFace_ = true;
    int64_t inputViewStyle_ = 1;
    bool isUserScrolling_ = false;
    double previousTextViewContentHeight_ = 0;
    double keyboardViewHeight_ = kPanelHeightPhone;
    uint64_t textViewInputViewType_ = XHInputViewTypeNormal;
    ui::ObservationToken contentSizeObservation_;
    bool keyboardTracking_ = false;
    XHVoiceMediaInputPtr voiceMediaInput_;
};

using XHMessageTableViewControllerPtr = std::shared_ptr<XHMessageTableViewController>;
