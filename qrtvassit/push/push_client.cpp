/*
 * Wraps a websocketpp asio client without TLS behind PushClient, for one connection. Connect
 * stores the handlers, ties the library's open, message and close callbacks to them and queues the
 * connection. Run then drives the event loop on the calling thread, where every callback and tick
 * runs. After the open, a self-rearming timer calls on_tick until the close handler marks the
 * connection ended and cancels the pending timer, so Run can return. Send, Close and Drop may run
 * on other threads, so they take the connection handle under the mutex.
 */
#include "qrtvassit/push/push_client.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include <atomic>
#include <mutex>

namespace qr::qrba {
namespace {

using Client = websocketpp::client<websocketpp::config::asio_client>;

class AsioPushClient : public PushClient {
 public:
  // Silences all library logging and sets the handshake user agent before any connection is made.
  AsioPushClient() {
    client_.clear_access_channels(websocketpp::log::alevel::all);
    client_.clear_error_channels(websocketpp::log::elevel::all);
    client_.set_user_agent(kUserAgent);
  }

  bool Connect(const std::string& uri, Handlers handlers) override {
    try {
      // Stored before the callbacks are set, because each lambda reads handlers_ through this.
      handlers_ = std::move(handlers);
      websocketpp::lib::error_code ec;
      client_.init_asio(ec);
      if (ec) return false;
      client_.set_open_handler([this](websocketpp::connection_hdl) {
        opened_ = true;
        if (handlers_.on_open) handlers_.on_open();
        ArmTick();
      });
      client_.set_message_handler([this](websocketpp::connection_hdl, Client::message_ptr msg) {
        if (handlers_.on_message) handlers_.on_message(msg->get_payload());
      });
      client_.set_close_handler([this](websocketpp::connection_hdl) {
        // A pending tick would keep the event loop running after the connection.
        ended_ = true;
        if (tick_timer_) tick_timer_->cancel();
        if (handlers_.on_close) handlers_.on_close();
      });
      // Fails with ec for a URI the library cannot parse, and nothing is queued then.
      Client::connection_ptr con = client_.get_connection(uri, ec);
      if (ec || !con) return false;
      {
        std::lock_guard lock(mutex_);
        hdl_ = con->get_handle();
      }
      // Only queues the connect; resolving and the handshake happen inside Run.
      client_.connect(con);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  void Run() override {
    try {
      client_.run();
    } catch (const std::exception&) {
      // A failing event loop ends the connection like a drop.
    }
  }

  void Stop() override { client_.stop(); }

  bool Send(std::string_view bytes) override {
    websocketpp::connection_hdl hdl;
    {
      std::lock_guard lock(mutex_);
      hdl = hdl_;
    }
    websocketpp::lib::error_code ec;
    client_.send(hdl, bytes.data(), bytes.size(), websocketpp::frame::opcode::binary, ec);
    return !ec;
  }

  void Close() override {
    websocketpp::connection_hdl hdl;
    {
      std::lock_guard lock(mutex_);
      hdl = hdl_;
    }
    websocketpp::lib::error_code ec;
    client_.close(hdl, websocketpp::close::status::protocol_error, "bad packet", ec);
  }

  void Drop() override {
    websocketpp::connection_hdl hdl;
    {
      std::lock_guard lock(mutex_);
      hdl = hdl_;
    }
    websocketpp::lib::error_code ec;
    Client::connection_ptr con = client_.get_con_from_hdl(hdl, ec);
    // There is no live connection for the handle (never connected, or already gone), so there is
    // nothing to end.
    if (ec || !con) return;
    try {
      con->terminate(websocketpp::lib::error_code());
    } catch (const std::exception&) {
      // Already ending.
    }
  }

  bool Opened() const override { return opened_; }

 private:
  // Event-loop thread: the next tick, unless the connection has ended.
  void ArmTick() {
    if (!handlers_.on_tick || ended_) return;
    tick_timer_ = client_.set_timer(static_cast<long>(handlers_.tick_period.count()),
                                    [this](const websocketpp::lib::error_code& ec) {
                                      // A cancelled timer fires with an error code, so the close
                                      // handler's cancel ends the chain here. Each timer is set
                                      // only after on_tick returns, so with tick_period 1000 ms
                                      // the ticks come 1 s plus on_tick's run time apart.
                                      if (ec || ended_) return;
                                      handlers_.on_tick();
                                      ArmTick();
                                    });
  }

  Client client_;
  Handlers handlers_;
  std::mutex mutex_;
  websocketpp::connection_hdl hdl_;
  std::atomic<bool> opened_{false};
  // Event-loop thread only.
  bool ended_ = false;
  Client::timer_ptr tick_timer_;
};

}  // namespace

std::shared_ptr<PushClient> PushClient::Create() { return std::make_shared<AsioPushClient>(); }

}  // namespace qr::qrba
