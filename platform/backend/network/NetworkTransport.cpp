#include "platform/backend/network/NetworkTransport.h"

#include <future>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "platform/backend/network/PushLine.h"
#include "platform/backend/network/RequestLine.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

namespace backend {

namespace asio = boost::asio;

struct NetworkTransport::Io {
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
};

std::pair<std::shared_ptr<NetworkTransport>, fnd::MaybeError> NetworkTransport::make(const std::string& url) {
    double timeout = fnd::Settings::shared()->getDouble("backend_blocking_timeout", kDefaultTimeout);
    return make(url, timeout > 0 ? timeout : kDefaultTimeout);
}

std::pair<std::shared_ptr<NetworkTransport>, fnd::MaybeError> NetworkTransport::make(const std::string& url,
                                                                                     double timeoutSeconds) {
    std::string error;
    auto address = ServerAddress::parse(url, error);
    if (!address) return {nullptr, fnd::Error(fnd::url_error::kBadUrl, fnd::kUrlErrorDomain, error)};
    return {std::shared_ptr<NetworkTransport>(new NetworkTransport(std::move(*address), timeoutSeconds)), std::nullopt};
}

NetworkTransport::NetworkTransport(ServerAddress address, double timeoutSeconds)
    : address_(std::move(address)), timeout_(timeoutSeconds), io_(std::make_shared<Io>()) {
    requests_ = std::make_shared<RequestLine>(io_->context, address_, timeout_);
    const double silence =
        fnd::Settings::shared()->getDouble("backend_push_silence_seconds", PushLine::kDefaultSilenceSeconds);
    pushes_ = std::make_shared<PushLine>(io_->context, address_, timeout_,
                                         silence > 0 ? silence : PushLine::kDefaultSilenceSeconds);
    thread_ = std::thread([io = io_] {
        for (;;) {
            try {
                io->context.run();
                return;
            } catch (const std::exception& e) {
                fnd::Log::line(std::string("backend: network line: ") + e.what());
            }
        }
    });
}

NetworkTransport::~NetworkTransport() {
    // Whatever still waits is answered (as unreachable) before the thread ends.
    asio::post(io_->context, [requests = requests_, pushes = pushes_] {
        requests->close();
        pushes->close();
    });
    io_->work.reset();
    asio::post(io_->context, [io = io_.get()] { io->context.stop(); });
    // The last holder may let go on the line's own thread (a push handler holding its
    // client): that thread cannot wait for itself, so it finishes on its own.
    if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
    else if (thread_.joinable()) thread_.join();
}

Answer NetworkTransport::send(const Request& request) {
    auto body = request.toJson().dump(-1, ' ', false, Json::error_handler_t::replace);
    // On this thread while the line is free: handing the exchange to the line's thread and
    // the answer back would cost two thread wake-ups, about as much as the exchange itself.
    if (std::this_thread::get_id() != thread_.get_id())
        if (auto answer = requests_->exchangeHere(body)) return std::move(*answer);
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    requests_->submit(std::move(body), [answer](Answer a) { answer->set_value(std::move(a)); });
    // The line's own timeouts end every exchange; this only guards against a stuck thread.
    if (future.wait_for(std::chrono::duration<double>(timeout_ * 2 + 1)) != std::future_status::ready)
        return Answer::unreachable("The backend server did not answer in time.");
    return future.get();
}

void NetworkTransport::sendAsync(Request request, Completion completion) {
    // Work in flight for the main loop: a manual clock waits for the answer, as for a
    // service in process.
    fnd::RunLoop::main().beginExternalWork();
    requests_->submit(request.toJson().dump(-1, ' ', false, Json::error_handler_t::replace),
                      [completion = std::move(completion)](Answer a) mutable {
                          fnd::DispatchQueue::main()->async(
                              [completion = std::move(completion), a = std::move(a)] { completion(a); });
                          fnd::RunLoop::main().endExternalWork();
                      });
}

void NetworkTransport::setPushReceiver(const std::string& key, const void* owner, PushReceiver receiver) {
    pushes_->setReceiver(key, owner, std::move(receiver));
}

void NetworkTransport::setDeviceIdentity(const Request& identity) {
    Request hello = identity;
    hello.kind = "push.listen";
    hello.sessionToken.clear();
    hello.body = Json::object();
    pushes_->setIdentity(hello.toJson().dump());
}

void NetworkTransport::setLinkObserver(const void* owner, LinkObserver observer) {
    pushes_->setObserver(owner, std::move(observer));
}

bool NetworkTransport::linkUp() const { return pushes_->up(); }

}  // namespace backend
