#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/chatkit/XHMessageTableViewController.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/view/Window.h"
#include "tests/chatkit/ChatKitFixture.h"

namespace chatkittest {

// A chat screen of the kit as a subclass makes it: it records what the list tells it and
// answers the timestamp question by the gap between neighbours, from the list it is given.
class RecordingChat : public XHMessageTableViewController {
public:
    struct Sent {
        std::string kind, content, sender;
        double date = 0;
    };
    std::vector<Sent> sent;
    struct TimestampQuestion {
        long row;
        XHMessagePtr message;
        size_t listSize;
    };
    // Asked from the main queue (cell heights) and from the list's update queue (prepends).
    std::mutex questionsMutex;
    std::vector<TimestampQuestion> timestampQuestions;
    int loadMoreCalls = 0;
    int skillCalls = 0;
    int revealCalls = 0;
    std::optional<bool> loadMoreAnswer = true;

    void didSendText(const std::string& text, const std::string& sender, fnd::Date date) override {
        sent.push_back({"text", text, sender, date.seconds});
    }
    void didSendEmotion(const std::string& emotion, const std::string& sender, fnd::Date date) override {
        sent.push_back({"emotion", emotion, sender, date.seconds});
    }
    std::optional<bool> shouldDisplayTimestampForRowAtIndexPath(const ui::IndexPath& p, const XHMessageList& list) override {
        if (p.row < 0 || static_cast<size_t>(p.row) >= list.size()) return true;
        {
            std::lock_guard lock(questionsMutex);
            timestampQuestions.push_back({p.row, list[static_cast<size_t>(p.row)], list.size()});
        }
        if (p.row == 0) return true;
        const auto& m = list[static_cast<size_t>(p.row)];
        const auto& before = list[static_cast<size_t>(p.row) - 1];
        if (!m->timestamp() || !before->timestamp()) return true;
        return m->timestamp()->seconds - before->timestamp()->seconds > 180;
    }
    std::optional<bool> shouldLoadMoreMessagesScrollToTop() override { return loadMoreAnswer; }
    void loadMoreMessagesScrollTotop() override { ++loadMoreCalls; }
    std::optional<bool> useSkill() override {
        ++skillCalls;
        return true;
    }
    void askForShowThemself() override { ++revealCalls; }
};

class MessageListTest : public ChatKitTest {
protected:
    // A chat screen shown in the window, appeared.
    std::shared_ptr<RecordingChat> showChat(const std::function<void(RecordingChat&)>& before = nullptr) {
        auto chat = std::make_shared<RecordingChat>();
        if (before) before(*chat);
        show(chat);
        return chat;
    }

    template <class Controller>
    void show(const std::shared_ptr<Controller>& chat) {
        chat->setMessageSender("小鱼");
        window->setRootViewController(chat);
        runUntil([&] { return chat->isVisible(); }, 2);
        chat->view()->layoutIfNeeded();
    }

    static XHMessagePtr at(const std::string& t, double seconds, int64_t side = XHBubbleMessageTypeReceiving) {
        auto m = XHMessage::initWithText(t, "小鱼", fnd::Date{testenv::Environment::kStartTime + seconds});
        m->setBubbleMessageType(side);
        m->setStatus(XHMessageSendStatusDelivered);
        return m;
    }

    // Runs the main loop until the list applied every update it was asked for.
    void settle(const std::shared_ptr<XHMessageTableViewController>& chat) {
        ASSERT_TRUE(runUntil([&] { return chat->pendingUpdateCount() == 0; }, 5));
        chat->view()->layoutIfNeeded();
    }

    static std::vector<std::string> texts(const XHMessageList& list) {
        std::vector<std::string> out;
        for (const auto& m : list) out.push_back(m->text());
        return out;
    }
};

}  // namespace chatkittest
