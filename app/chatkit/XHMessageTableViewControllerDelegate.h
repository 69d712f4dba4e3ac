#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chatkit/XHMessage.h"
#include "platform/foundation/Value.h"
#include "platform/media/location/Location.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/scroll/IndexPath.h"

class XHMessageTableViewCell;

using XHMessageList = std::vector<XHMessagePtr>;

// What the message list asks of its owner and tells it. Every method is optional: the
// defaults are what the list does for an owner that does not answer.
class XHMessageTableViewControllerDelegate {
public:
    virtual ~XHMessageTableViewControllerDelegate() = default;

    // ---- send events ----
    virtual void didSendText(const std::string& /*text*/, const std::string& /*sender*/, fnd::Date /*date*/) {}
    virtual void didSendPhoto(const ui::ImagePtr& /*photo*/, const std::string& /*sender*/, fnd::Date /*date*/) {}
    virtual void didSendVideoConverPhoto(const ui::ImagePtr& /*cover*/, const std::string& /*videoPath*/,
                                         const std::string& /*sender*/, fnd::Date /*date*/) {}
    virtual void didSendVoice(const std::string& /*voicePath*/, const std::string& /*voiceDuration*/,
                              const std::string& /*sender*/, fnd::Date /*date*/) {}
    virtual void didSendEmotion(const std::string& /*emotionPath*/, const std::string& /*sender*/, fnd::Date /*date*/) {}
    virtual void didSendGeoLocationsPhoto(const ui::ImagePtr& /*photo*/, const std::string& /*geolocations*/,
                                          const std::optional<media::Location>& /*location*/,
                                          const std::string& /*sender*/, fnd::Date /*date*/) {}

    // ---- layout questions ----
    // Whether the row shows its time (every row does unless answered). `messages` is the list
    // the row belongs to: the shown list, or the list an update is about to show.
    virtual std::optional<bool> shouldDisplayTimestampForRowAtIndexPath(const ui::IndexPath& /*indexPath*/,
                                                                        const XHMessageList& /*messages*/) {
        return std::nullopt;
    }
    // After the list configured a cell for its row.
    virtual void configureCell(const std::shared_ptr<XHMessageTableViewCell>& /*cell*/, const ui::IndexPath& /*indexPath*/) {}
    // Unanswered: automatic scrolling goes on during the user's drags.
    virtual std::optional<bool> shouldPreventScrollToBottomWhileUserScrolling() { return std::nullopt; }
    // Unanswered: the header with its spinner shows, but no load-more request is ever made.
    virtual std::optional<bool> shouldLoadMoreMessagesScrollToTop() { return std::nullopt; }
    virtual void loadMoreMessagesScrollTotop() {}

    // ---- share items 3 and 2 ----
    virtual void askForShowThemself() {}
    virtual std::optional<bool> useSkill() { return std::nullopt; }
};

class XHMessageTableViewControllerDataSource {
public:
    virtual ~XHMessageTableViewControllerDataSource() = default;
    virtual XHMessagePtr messageForRowAtIndexPath(const ui::IndexPath& indexPath) = 0;
};
