#pragma once

#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace backend {

class ServerState;

// Accepts connections and starts an HttpSession on each (a 503 once the server's cap or the
// client address's cap is reached).
class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor acceptor);
    void run(std::shared_ptr<ServerState> state);
    void close();  // any thread

private:
    void acceptNext();
    boost::asio::io_context& io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::shared_ptr<ServerState> state_;
};

}  // namespace backend
