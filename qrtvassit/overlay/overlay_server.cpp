/*
 * Runs the overlay's HTTP and WebSocket server on one loopback thread. Start registers handlers
 * that route every connection event into Impl and arms a timer. On each tick, Impl pulls the
 * feed's lines, turns each needed line into a shared JSON string once, keeps replay rings and
 * per-client queues of the newest events, and sends each client that keeps up one batch. Clients
 * whose socket stays blocked past the time limit are reset and forgotten. Counters are atomics so
 * other threads can read them while the loop runs.
 */
#include "qrtvassit/overlay/overlay_server.h"

#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <thread>

#include "qrtvassit/overlay/access_rules.h"
#include "qrtvassit/overlay/client_queue.h"
#include "qrtvassit/overlay/event_json.h"

namespace qr::overlay {
namespace {

using Server = websocketpp::server<websocketpp::config::asio>;
using Hdl = websocketpp::connection_hdl;
using Clock = std::chrono::steady_clock;
using Event = std::shared_ptr<const std::string>;

constexpr int kSocketSendBufferBytes = 128 * 1024;

// One stream client; touched only on the server's thread.
struct Client {
  Client(StreamKind k, size_t capacity) : kind(k), queue(capacity) {}
  StreamKind kind;
  ClientQueue queue;
  bool stalled = false;
  Clock::time_point stalled_since;
};

// A capacity of 0 keeps nothing; otherwise the oldest event makes room, so the ring never exceeds
// capacity.
void PushBounded(std::deque<Event>& ring, const Event& event, size_t capacity) {
  if (capacity == 0) return;
  if (ring.size() >= capacity) ring.pop_front();
  ring.push_back(event);
}

}  // namespace

struct OverlayServer::Impl {
  Impl(OverlayFeed& f, OverlayServerOptions o) : feed(f), options(std::move(o)) {}

  OverlayFeed& feed;
  const OverlayServerOptions options;
  Server server;
  std::thread thread;
  std::atomic<uint16_t> port{0};
  std::atomic<bool> running{false};
  // Handles are weak pointers, so they are ordered by owner rather than by value.
  std::map<Hdl, std::unique_ptr<Client>, std::owner_less<Hdl>> clients;
  std::deque<Event> recent_lines;  // every kind, for chat streams
  std::deque<Event> recent_gifts;  // for gift streams
  std::atomic<uint64_t> streams_opened{0}, stalled_dropped{0}, refused{0}, streams_now{0};
  // Holds the drop counts of departed clients so the published total never goes down when a client
  // leaves.
  uint64_t skipped_by_closed = 0;  // events_skipped of clients already gone
  std::atomic<uint64_t> events_skipped{0};

  Server::connection_ptr Connection(Hdl hdl) {
    websocketpp::lib::error_code ec;
    Server::connection_ptr con = server.get_con_from_hdl(hdl, ec);
    // A handle whose connection no longer exists yields nullptr, which every caller checks.
    return ec ? nullptr : con;
  }

  void Refuse(const Server::connection_ptr& con, int status) {
    ++refused;
    con->set_status(static_cast<websocketpp::http::status_code::value>(status));
    con->replace_header("Content-Type", "text/plain; charset=utf-8");
    con->replace_header("Cache-Control", "no-store");
    // Only 403 and 503 get their own text; every other status is answered as not found.
    con->set_body(status == 403 ? "forbidden\n" : status == 503 ? "too many clients\n" : "not found\n");
  }

  bool OnValidate(Hdl hdl) {
    Server::connection_ptr con = Connection(hdl);
    if (!con) return false;
    const StreamVerdict verdict =
        CheckStream(con->get_resource(), con->get_request_header("Origin"), options.token, port.load());
    // 101 is the only verdict that lets the upgrade proceed.
    if (verdict.status != 101) {
      Refuse(con, verdict.status);
      return false;
    }
    if (clients.size() >= options.max_clients) {
      Refuse(con, 503);
      return false;
    }
    return true;
  }

  void OnOpen(Hdl hdl) {
    Server::connection_ptr con = Connection(hdl);
    if (!con) return;
    websocketpp::lib::error_code ec;
    // Validation and opening are separate callbacks, so two connections can both pass validation
    // before either is added to clients; this second check closes the extra one.
    if (clients.size() >= options.max_clients) {  // two handshakes raced past the check
      ++refused;
      server.close(hdl, websocketpp::close::status::try_again_later, "too many clients", ec);
      return;
    }
    // The same inputs as in OnValidate, so the kind matches the verdict that let the stream open.
    const StreamKind kind =
        CheckStream(con->get_resource(), con->get_request_header("Origin"), options.token, port.load()).kind;
    // A small kernel send buffer: a page that stops reading is noticed (and costs
    // memory) after about this much, not after the megabytes the kernel would allow.
    boost::system::error_code ignored;
    con->get_raw_socket().set_option(boost::asio::socket_base::send_buffer_size(kSocketSendBufferBytes), ignored);
    auto client = std::make_unique<Client>(kind, options.client_queue_events);
    // The replay goes through the client's own bounded queue, so a chat stream starts with up to
    // replay_events recent lines of every kind, and a gift stream with recent gifts only.
    for (const Event& event : kind == StreamKind::kGifts ? recent_gifts : recent_lines) client->queue.Push(event);
    // Sent before the client is registered, so it goes out ahead of any batch Flush sends.
    if (options.hello) server.send(hdl, options.hello(), websocketpp::frame::opcode::text, ec);
    clients[hdl] = std::move(client);
    ++streams_opened;
    streams_now = clients.size();
  }

  void Forget(Hdl hdl) {
    auto it = clients.find(hdl);
    if (it == clients.end()) return;
    // Carries the client's drop count into the running total before the queue is destroyed.
    skipped_by_closed += it->second->queue.Dropped();
    clients.erase(it);
    streams_now = clients.size();
  }

  void OnHttp(Hdl hdl) {
    Server::connection_ptr con = Connection(hdl);
    if (!con) return;
    // Anything but GET gets 405 with an Allow header and no body.
    if (con->get_request().get_method() != "GET") {
      ++refused;
      con->set_status(websocketpp::http::status_code::method_not_allowed);
      con->replace_header("Allow", "GET");
      return;
    }
    const HttpAnswer answer = AnswerGet(con->get_resource(), options.token);
    if (answer.status != 200) ++refused;
    con->set_status(static_cast<websocketpp::http::status_code::value>(answer.status));
    con->set_body(answer.body);
    con->replace_header("Content-Type", answer.content_type);
    con->replace_header("Cache-Control", "no-store");
    con->replace_header("X-Content-Type-Options", "nosniff");
    con->replace_header("Referrer-Policy", "no-referrer");
    con->replace_header("Content-Security-Policy", ContentSecurityPolicy(port.load()));
  }

  // Every queue keeps only its newest events, so of a large arrival only the newest
  // lines (and the newest gifts, for gift streams) are turned into JSON at all.
  void Distribute() {
    std::vector<OverlayFeed::Entry> entries = feed.Take();
    // No queue or ring holds more than this many events. For example, client_queue_events 100 and
    // replay_events 50 give keep 100.
    const size_t keep = std::max(options.client_queue_events, options.replay_events);
    std::vector<Event> events(entries.size());
    size_t lines_seen = 0, gifts_seen = 0;
    // Walks from newest to oldest. With keep 100 and 300 arrivals, the newest 100 entries all
    // become JSON, and older entries do so only while fewer than 100 gifts (the newest ones
    // included) have been counted, for gift streams.
    for (size_t i = entries.size(); i-- > 0;) {
      const bool gift = IsGiftEvent(entries[i].line);
      const bool wanted = lines_seen++ < keep || (gift && gifts_seen < keep);
      if (gift) ++gifts_seen;
      if (wanted) events[i] = std::make_shared<const std::string>(EventJson(entries[i].line, entries[i].time_ms));
    }
    // The second pass runs oldest first, so rings and queues receive events in arrival order;
    // entries left without JSON are skipped.
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!events[i]) continue;
      const bool gift = IsGiftEvent(entries[i].line);
      PushBounded(recent_lines, events[i], options.replay_events);
      if (gift) PushBounded(recent_gifts, events[i], options.replay_events);
      // Chat streams receive every event, gift streams only gifts; all of them share one string.
      for (auto& [hdl, client] : clients)
        if (client->kind == StreamKind::kChat || gift) client->queue.Push(events[i]);
    }
  }

  void Flush() {
    const Clock::time_point now = Clock::now();
    std::vector<Hdl> stuck;
    uint64_t skipped = skipped_by_closed;
    for (auto& [hdl, client] : clients) {
      skipped += client->queue.Dropped();
      Server::connection_ptr con = Connection(hdl);
      if (!con) continue;
      // Bytes wait in the library only while a write to the socket has not finished; a
      // page that reads at all finishes one within moments.
      const size_t waiting = con->get_buffered_amount();
      // A client is stalled from the first tick with unsent bytes. It is dropped once bytes have
      // stayed unsent for longer than stall_limit_ms (5000 ms, about 150 ticks at 33 ms); any tick
      // with nothing waiting clears the mark.
      if (waiting == 0) {
        client->stalled = false;
      } else if (!client->stalled) {
        client->stalled = true;
        client->stalled_since = now;
      } else if (now - client->stalled_since > std::chrono::milliseconds(options.stall_limit_ms)) {
        // Collected instead of dropped here because Forget erases from the map being iterated.
        stuck.push_back(hdl);
        continue;
      }
      // Above stall_bytes a client only waits; it is dropped only by the time limit.
      if (waiting > options.stall_bytes || client->queue.Empty()) continue;
      websocketpp::lib::error_code ec;
      // Everything TakeBatch returns goes out as one text message per client per tick.
      server.send(hdl, client->queue.TakeBatch(), websocketpp::frame::opcode::text, ec);
    }
    // Published as an atomic so Counters can read it from another thread.
    events_skipped = skipped;
    for (const Hdl& hdl : stuck) {
      // A close frame, even a plain close of the socket, would wait behind the bytes it
      // never reads: reset the connection, which frees the kernel's buffers at once.
      if (Server::connection_ptr con = Connection(hdl)) {
        boost::system::error_code ignored;
        // Linger on with a zero timeout makes the close send a TCP reset instead of waiting for
        // unsent data.
        con->get_raw_socket().set_option(boost::asio::socket_base::linger(true, 0), ignored);
        // Closing the socket ends the write it is stuck in; the library then cleans up.
        con->get_raw_socket().close(ignored);
      }
      // Forgotten here at once; if the close handler later fires for the same handle, Forget finds
      // nothing and returns.
      Forget(hdl);
      ++stalled_dropped;
    }
  }

  void ScheduleTick() {
    // Each tick re-arms the timer only after it finishes, so ticks never overlap; an error or
    // running being false ends the chain.
    server.set_timer(options.batch_interval_ms, [this](const websocketpp::lib::error_code& ec) {
      if (ec || !running) return;
      Distribute();
      Flush();
      ScheduleTick();
    });
  }
};

OverlayServer::OverlayServer(OverlayFeed& feed, OverlayServerOptions options)
    : impl_(std::make_unique<Impl>(feed, std::move(options))) {}

OverlayServer::~OverlayServer() { Stop(); }

bool OverlayServer::Start(std::string& error) {
  // A second Start while the thread exists succeeds without doing anything.
  if (impl_->thread.joinable()) return true;
  try {
    Server& s = impl_->server;
    s.clear_access_channels(websocketpp::log::alevel::all);
    s.clear_error_channels(websocketpp::log::elevel::all);
    s.init_asio();
    s.set_reuse_addr(true);
    s.set_max_message_size(kMaxIncomingMessageBytes);
    s.set_max_http_body_size(kMaxRequestBodyBytes);
    s.set_open_handshake_timeout(5000);
    s.set_close_handshake_timeout(1000);
    // The handlers hold a raw Impl pointer; this is sound because the destructor calls Stop, which
    // joins the thread before impl_ is freed.
    Impl* impl = impl_.get();
    s.set_validate_handler([impl](Hdl h) { return impl->OnValidate(h); });
    s.set_open_handler([impl](Hdl h) { impl->OnOpen(h); });
    s.set_close_handler([impl](Hdl h) { impl->Forget(h); });
    s.set_fail_handler([impl](Hdl h) { impl->Forget(h); });
    s.set_http_handler([impl](Hdl h) { impl->OnHttp(h); });
    s.set_message_handler([](Hdl, Server::message_ptr) {});  // pages send nothing we use
    websocketpp::lib::error_code ec;
    // Loopback only: no other machine, and no other address of this one, can reach it.
    const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v4::loopback(), impl_->options.port);
    s.listen(endpoint, ec);
    if (!ec) s.start_accept(ec);
    if (ec) {
      error = ec.message();
      websocketpp::lib::error_code ignored;
      // Releases the port when listening worked but accepting failed, so a later attempt can bind
      // it.
      if (s.is_listening()) s.stop_listening(ignored);
      return false;
    }
    boost::system::error_code asio_ec;
    // With port 0 the system picks one; the real port is read back for Port, CheckStream and the
    // security policy.
    impl_->port = s.get_local_endpoint(asio_ec).port();
    impl_->running = true;
    // The feed is activated and the first tick armed before the thread starts, so the loop begins
    // with a pending timer.
    impl_->feed.SetActive(true);
    impl_->ScheduleTick();
    impl_->thread = std::thread([impl] {
      // run returns normally after stop; an exception from a handler restarts run while running
      // stays true.
      while (impl->running) {
        try {
          impl->server.run();
          break;
        } catch (const std::exception&) {
          // A handler's failure ends only that turn of the loop; the server goes on.
        }
      }
    });
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

uint16_t OverlayServer::Port() const { return impl_->port; }

void OverlayServer::Stop() {
  if (!impl_->thread.joinable()) return;
  // Deactivating the feed first stops lines from gathering; clearing running makes a pending tick
  // do nothing before stop ends run and the join waits for it.
  impl_->feed.SetActive(false);
  impl_->running = false;
  impl_->server.stop();
  impl_->thread.join();
}

OverlayServerCounters OverlayServer::Counters() const {
  OverlayServerCounters counters;
  // Each counter is read on its own, so the values can come from slightly different moments.
  counters.streams_opened = impl_->streams_opened;
  counters.streams_now = impl_->streams_now;
  counters.stalled_dropped = impl_->stalled_dropped;
  counters.refused = impl_->refused;
  counters.events_skipped = impl_->events_skipped;
  return counters;
}

}  // namespace qr::overlay
