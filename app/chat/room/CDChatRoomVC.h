#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chatkit/XHAudioPlayerHelper.h"
#include "app/chatkit/XHMessageTableViewController.h"
#include "app/service/chat/CDIM.h"
#include "app/shell/TQConversationScreen.h"
#include "platform/backend/messaging/ImConversation.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/widgets/ImageView.h"

class CDUserModel;

// The base chat screen: one conversation on the kit's message list. Pages the stored messages
// in from the chat store, turns them into the kit's messages, sends text, pictures and voice
// with a delivery receipt, stores every sent message (a failed one too, under a temporary id,
// so that it can be resent), keeps the room's unread count at zero while shown and plays the
// partner's auto-reply clip once per conversation.
class CDChatRoomVC : public XHMessageTableViewController,
                     public TQConversationScreen,
                     public XHAudioPlayerHelperDelegate {
public:
    static constexpr const char* kClassName = "CDChatRoomVC";
    static constexpr int64_t kPageSize = 20;
    // A row shows its time when more than this many seconds passed since the row above.
    static constexpr int64_t kTimestampGap = 180;
    static constexpr double kLoadRetryDelay = 1.0;
    static constexpr const char* kAutoReplyDefaultsPrefix = "userVoiceAnimation";
    static constexpr const char* kUnknownMessageText = "未知消息";
    static constexpr const char* kLocationUnsupportedText = "暂不支持发送位置";
    static constexpr const char* kWriteImageErrorText = "write image to file error";
    static constexpr const char* kVoiceFetchFailedText = "语音加载失败";

    CDChatRoomVC();
    ~CDChatRoomVC() override;
    std::string className() const override { return kClassName; }

    // ---- the conversation ----
    void setConv(const backend::ImConversationPtr& conv) override;
    const backend::ImConversationPtr& conv() const { return conv_; }
    const std::vector<backend::TypedMessagePtr>& msgs() const { return msgs_; }
    bool isSpecial() const { return isSpecial_; }
    bool isLoadingMsg() const { return isLoadingMsg_; }
    // Page loads asked for and not yet applied (tests wait on it).
    int pendingLoads() const { return pendingLoads_; }

    // ---- pure rules ----
    // The kit's send status of an own message from the typed message's status.
    static int64_t kitStatusOfMessageStatus(int64_t messageStatus);
    // Whether the row shows its time, judged from the list it belongs to only (the kit also
    // asks from its update queue).
    static bool shouldDisplayTimestamp(const XHMessageList& messages, long row);
    // Milliseconds since 1970 to a date of whole seconds.
    static fnd::Date getTimestampDate(int64_t milliseconds);
    static std::string autoReplyDefaultsKey(const std::string& convid);

    // ---- operations ----
    void loadMsgsWithLoadMore(bool loadMore);
    XHMessagePtr getXHMessageByMsg(const backend::TypedMessagePtr& msg);
    XHMessageList getXHMessages(const std::vector<backend::TypedMessagePtr>& msgs);
    void sendMsg(const backend::TypedMessagePtr& msg, const std::optional<std::string>& originFilePath);
    void resendMsg(const backend::TypedMessagePtr& msg, const XHMessagePtr& shown);
    void sendImage(const ui::ImagePtr& image);
    void sendFileMsgWithPath(const std::string& path, backend::MediaType type);
    // The screen's title: the conversation's title.
    virtual void refreshConv();
    void specialInitForCD();
    // The auto-reply check of every send: the partner's clip once per conversation.
    void playSoundAndAnimationLoc();
    void showAutoMessageAnimation();
    // The auto-reply answer kept for this conversation (tests read it).
    enum class AutoReply { Unknown, Looking, None, Playable };
    AutoReply autoReplyState() const { return autoReply_; }
    int autoReplyPlays() const { return autoReplyPlays_; }
    const std::shared_ptr<ui::ImageView>& autoReplyAnimation() const { return autoReplyAnimation_; }
    // An alert for the error; false when there was none (true: stop).
    bool alertError(const fnd::MaybeError& error);
    void alert(const std::string& message);

    // ---- controller ----
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void backPressed();
    // Clears the conversation entered, when it is this screen's.
    void leaveConversation();

    // ---- kit delegate ----
    void didSendText(const std::string& text, const std::string& sender, fnd::Date date) override;
    void didSendPhoto(const ui::ImagePtr& photo, const std::string& sender, fnd::Date date) override;
    void didSendVideoConverPhoto(const ui::ImagePtr& cover, const std::string& videoPath, const std::string& sender,
                                 fnd::Date date) override;
    void didSendVoice(const std::string& voicePath, const std::string& voiceDuration, const std::string& sender,
                      fnd::Date date) override;
    void didSendEmotion(const std::string& emotionPath, const std::string& sender, fnd::Date date) override;
    void didSendGeoLocationsPhoto(const ui::ImagePtr& photo, const std::string& geolocations,
                                  const std::optional<media::Location>& location, const std::string& sender,
                                  fnd::Date date) override;
    std::optional<bool> shouldDisplayTimestampForRowAtIndexPath(const ui::IndexPath& indexPath,
                                                                const XHMessageList& messages) override;
    void configureCell(const std::shared_ptr<XHMessageTableViewCell>& cell, const ui::IndexPath& indexPath) override;
    std::optional<bool> shouldLoadMoreMessagesScrollToTop() override { return true; }
    void loadMoreMessagesScrollTotop() override { loadMsgsWithLoadMore(true); }
    std::optional<bool> shouldPreventScrollToBottomWhileUserScrolling() override { return true; }
    long numberOfEmotionManagers() override { return static_cast<long>(emotionManagers_.size()); }
    XHEmotionManagerPtr emotionManagerForColumn(long column) override;
    std::vector<XHEmotionManagerPtr> emotionManagersAtManager() override { return emotionManagers_; }

    // ---- cells ----
    void multiMediaMessageDidSelectedOnMessage(const XHMessagePtr& message, const ui::IndexPath& indexPath,
                                               XHMessageTableViewCell& cell) override;
    void didDoubleSelectedOnTextMessage(const XHMessagePtr& message, const ui::IndexPath& indexPath) override;
    void didRetrySendMessage(const XHMessagePtr& message, const ui::IndexPath& indexPath) override;
    void didAudioPlayerStopPlay(const std::shared_ptr<media::AudioPlayer>& player) override;

protected:
    std::shared_ptr<CDChatRoomVC> chatSelf() { return std::static_pointer_cast<CDChatRoomVC>(shared_from_this()); }
    // The share panel's items; the one-to-one screen adds its own.
    virtual std::vector<XHShareMenuItemPtr> makeShareMenuItems();
    void initBottomMenuAndEmotionView();
    // Called after a received message was handled (the reveal flow hooks in here).
    virtual void didReceiveMessage(const backend::TypedMessagePtr& msg);
    // The partner's user record with its effects, read again (blocking); nothing without one.
    std::shared_ptr<backend::BackendUser> fetchPartnerWithEffects() const;
    // Plays the partner's auto-reply clip when its effect still runs; answers whether it did.
    bool playPartnerAutoReply(const std::shared_ptr<backend::BackendUser>& partner);
    void toast(const std::string& text);
    std::string selfId() const;

    backend::ImConversationPtr conv_;
    std::vector<backend::TypedMessagePtr> msgs_;
    bool isActivitySpecial_ = false;
    bool showSpecial_ = false;
    bool isSpecial_ = false;

private:
    void loadReceiveMsg(const fnd::Notification& note);
    void applyPage(bool loadMore, std::vector<backend::TypedMessagePtr> page, fnd::MaybeError error);
    void cacheMsgs(const std::vector<backend::TypedMessagePtr>& msgs, fnd::MaybeError& error);
    void fetchAttachments(const std::vector<backend::TypedMessagePtr>& page);
    void playVoice(const XHMessagePtr& message, const std::shared_ptr<XHMessageTableViewCell>& cell);
    bool isGoingAway();
    void startAutoReplyLookUp();
    void insertEmotionAlias(const std::string& alias);

    std::weak_ptr<CDIM> im_;
    std::vector<XHEmotionManagerPtr> emotionManagers_;
    bool isLoadingMsg_ = false;
    int pendingLoads_ = 0;
    std::weak_ptr<XHMessageTableViewCell> currentSelectedCell_;
    AutoReply autoReply_ = AutoReply::Unknown;
    std::string autoReplyClip_;
    std::optional<std::string> autoReplyEnd_;
    bool autoReplyWanted_ = false;
    int autoReplyPlays_ = 0;
    std::shared_ptr<ui::ImageView> autoReplyAnimation_;
    bool observing_ = false;
};
