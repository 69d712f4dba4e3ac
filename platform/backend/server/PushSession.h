#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/server/ServerState.h"

namespace backend {

// A device's push line: one WebSocket. The device's first message is a request of the
// protocol ("push.listen" with its application keys, installation id and secret); once the
// service accepts it, every push, messaging event and receipt for that installation goes out
// on this socket in the order the service made them:
//   {"type":"ready","installationId"}   {"type":"push","key","payload"}   {"type":"error","code","message"}
// A reader that falls too far behind is cut off, and a line silent for pushSilenceSeconds
// (pinged halfway) is given up: what it carried stays on the service (messaging events until
// the device acknowledges them) for the device's next line. The hello must be in within the
// header deadline of the upgrade, however slowly it comes; it is checked on a worker. A line
// holds a place of the push lines' own (ServerState), few per address until its installation
// has a user; one whose installation never had a user ends after a while. An installation has
// one line: a newer hello for it replaces the line it had, which ends at once.
class PushSession : public Connection, public std::enable_shared_from_this<PushSession> {
public:
    using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;
    using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;

    PushSession(boost::beast::tcp_stream stream, std::shared_ptr<ConnectionSlot> slot);
    ~PushSession() override;

    void start(UpgradeRequest request, boost::beast::flat_buffer buffer);
    void shutdown() override;
    void evict() override;

    static constexpr size_t kMaxClientMessageBytes = 64 * 1024;

private:
    void readHello();
    void onHello(boost::beast::error_code ec);
    // On the strand, after the service took the hello; `signedIn`: an account was ever made or
    // signed into on the installation.
    void listen(const std::string& installationId, bool signedIn);
    // A line whose installation has no user ends after a while, unless one came in meanwhile.
    void awaitUser();
    void replaced();  // another line took this installation
    void becomeOwned();  // its installation has a user now
    void cutOff();  // no hello in time: closed without a goodbye
    void readOn();
    void send(std::string frame);      // on the strand
    void sendLast(std::string frame, boost::beast::websocket::close_code code, std::string reason);  // then close
    void writeNext();
    void closeWith(boost::beast::websocket::close_code code, const std::string& reason);
    // Ends the line now, whether or not the device reads: its place is given back at once;
    // `frame` (and a close) go out if the socket takes them without waiting, after the frame
    // being written if it goes within a second, and the socket is closed.
    void closeAtOnce(const std::string& frame, boost::beast::websocket::close_code code);
    void endNow();  // the last words, if the socket takes them now, and the socket closed
    void unregister();

    UpgradeRequest upgrade_;
    Stream ws_;
    Stream::executor_type executor_;
    boost::asio::steady_timer helloDeadline_;
    boost::asio::steady_timer userDeadline_;
    boost::beast::flat_buffer buffer_;
    std::shared_ptr<ConnectionSlot> slot_;
    uint64_t listing_ = 0;
    std::string installationId_;
    bool owned_ = false;
    std::deque<std::string> queue_;
    size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool closing_ = false;
    std::optional<std::pair<boost::beast::websocket::close_code, std::string>> closeAfterQueue_;
    std::optional<std::string> lastWords_;  // the frames closeAtOnce ends with, as on the wire
};

}  // namespace backend
