/*
 * Runs the simulated push server on a websocketpp event loop on its own thread. Start installs
 * handlers that route open, close, message and handshake events into Impl. Incoming bytes are
 * decoded into packets: heartbeats and auths are journalled and answered unless a fault is
 * configured. The first good auth on a connection starts the scenario. Steps are chained through
 * timers: ScheduleStep waits a step's after_ms, RunStep sends it, and a repeat step re-arms a 1 ms
 * timer until its flood is done. Every Connection lives in a map keyed by handle, and its closed
 * flag stops any timer still holding it.
 */
#include "tools/platform-sim/push_server.h"

#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "qrtvassit/push/packet_codec.h"
#include "tools/platform-sim/flood_mix.h"

namespace qr::sim {
namespace {

using Server = websocketpp::server<websocketpp::config::asio>;
using Hdl = websocketpp::connection_hdl;
using Clock = std::chrono::steady_clock;

// Above this many unsent bytes a flood waits, so a slow client pushes back on us.
constexpr size_t kMaxBufferedBytes = 4 * 1024 * 1024;
// Bodies a flood sends per turn of the event loop, so control traffic still flows.
constexpr int64_t kMaxBodiesPerTurn = 500;

// Wall-clock microseconds for the "{t_us}" placeholder, unlike Clock, which is steady and only
// measures flood timing.
int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Per-connection state; touched only on the server's event-loop thread.
struct Connection {
  // Receives bytes as they arrive; a packet split across websocket messages is completed by later
  // appends.
  qrba::PushPacketBuffer buffer;
  bool authenticated = false;
  bool closed = false;
  // Index of the scenario step to play next; it wraps to 0 only when the scenario loops.
  size_t step = 0;
  // repeat_sent, repeat_most_behind and repeat_start are reset each time a step's timer fires, so
  // a flood's rate is measured from the start of its own step.
  int64_t repeat_sent = 0;
  int64_t repeat_most_behind = 0;  // bodies due but not yet sent, at worst
  Clock::time_point repeat_start;
  // Not reset between steps or loops, so "{n}" keeps counting across the whole connection.
  int64_t counter = 0;  // running number for "{n}"
};

}  // namespace

// Holds the server's shared state; all handlers and timers run on the event-loop thread.
struct PushServer::Impl {
  PushServerOptions options;
  JournalFn journal;
  Server server;
  std::thread thread;
  // Atomic because Port() may be read from a thread other than the one Start stores it on.
  std::atomic<uint16_t> port{0};
  // owner_less compares weak handles by the connection they refer to, so a handle can serve as a
  // map key.
  std::map<Hdl, std::shared_ptr<Connection>, std::owner_less<Hdl>> connections;
  // Shared by all connections, so with scenario_once only the first connection to authenticate
  // gets the scenario.
  bool scenario_played = false;

  void Journal(Json::Value entry) {
    if (journal) journal(entry);
  }

  void Send(Hdl hdl, const std::string& bytes) {
    websocketpp::lib::error_code ec;
    server.send(hdl, bytes, websocketpp::frame::opcode::binary, ec);
  }

  void Close(Hdl hdl, const std::string& reason) {
    websocketpp::lib::error_code ec;
    server.close(hdl, websocketpp::close::status::normal, reason, ec);
  }

  size_t Buffered(Hdl hdl) {
    websocketpp::lib::error_code ec;
    auto con = server.get_con_from_hdl(hdl, ec);
    return ec ? 0 : con->get_buffered_amount();
  }

  void OnOpen(Hdl hdl) {
    connections[hdl] = std::make_shared<Connection>();
    websocketpp::lib::error_code ec;
    auto con = server.get_con_from_hdl(hdl, ec);
    Json::Value e;
    e["event"] = "ws_open";
    if (!ec) e["path"] = con->get_resource();
    Journal(e);
  }

  void OnClose(Hdl hdl) {
    auto it = connections.find(hdl);
    if (it != connections.end()) {
      // Marked closed before erasure so timers and loops still holding the shared pointer see it
      // and stop.
      it->second->closed = true;
      connections.erase(it);
    }
    Json::Value e;
    e["event"] = "ws_close";
    Journal(e);
  }

  void OnMessage(Hdl hdl, Server::message_ptr msg) {
    auto it = connections.find(hdl);
    if (it == connections.end()) return;
    // A copy of the shared pointer keeps the Connection alive even if it is erased from the map
    // while its packets are handled.
    std::shared_ptr<Connection> c = it->second;
    c->buffer.Append(msg->get_payload());
    std::vector<qrba::PushPacket> packets;
    // Complete packets are collected first and handled afterwards, outside the buffer's callback.
    const auto result = c->buffer.Drain([&](const qrba::PushPacket& p) { packets.push_back(p); });
    for (const auto& p : packets) {
      // Handling stops once the connection is marked closed; the remaining packets are dropped.
      if (c->closed) return;
      HandlePacket(hdl, c, p);
    }
    // Packets decoded before the broken header have already been handled; the connection is closed
    // afterwards.
    if (result == qrba::PushPacketBuffer::DrainResult::kBrokenHeader) {
      Json::Value e;
      e["event"] = "bad_packet";
      Journal(e);
      Close(hdl, "bad packet");
    }
  }

  void HandlePacket(Hdl hdl, const std::shared_ptr<Connection>& c, const qrba::PushPacket& p) {
    if (p.op == qrba::kOpHeartbeat) {
      Json::Value e;
      e["event"] = "heartbeat";
      Journal(e);
      // The heartbeat is journalled in every case; only the reply is held back by the fault.
      if (options.fault == PushFault::kNoHeartbeatReply) return;
      Send(hdl, qrba::BuildPacket(qrba::kOpHeartbeatReply, ""));
      return;
    }
    // Packets other than heartbeat and auth are ignored without a journal entry.
    if (p.op != qrba::kOpAuth) return;
    Json::Value body;
    Json::CharReaderBuilder builder;
    std::string errs;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const bool parsed = reader->parse(p.body.data(), p.body.data() + p.body.size(), &body, &errs);
    // The auth body must be a JSON object whose Rid and Uid are both integers; anything else is
    // journalled with the raw body and closes the connection.
    if (!parsed || !body.isObject() || !body["Rid"].isInt() || !body["Uid"].isInt()) {
      Json::Value e;
      e["event"] = "bad_auth";
      e["body"] = p.body;
      Journal(e);
      Close(hdl, "bad auth");
      return;
    }
    Json::Value e;
    e["event"] = "auth";
    e["Rid"] = body["Rid"].asInt();
    e["Uid"] = body["Uid"].asInt();
    Journal(e);
    // Returning here also skips marking the connection authenticated, so under this fault the
    // scenario never plays.
    if (options.fault == PushFault::kNoAuthReply) return;
    Send(hdl, qrba::BuildPacket(qrba::kOpAuthReply, "{\"code\":0}"));
    // A repeated auth gets its reply again but never restarts the scenario.
    if (c->authenticated) return;
    c->authenticated = true;
    if (options.scenario.empty() || (options.scenario_once && scenario_played)) return;
    scenario_played = true;
    ScheduleStep(hdl, c);
  }

  // Waits the current step's delay, then runs it.
  void ScheduleStep(Hdl hdl, std::shared_ptr<Connection> c) {
    if (c->closed) return;
    // Past the last step the connection just stays open, unless the scenario loops, which starts
    // it again at step 0.
    if (c->step >= options.scenario.size()) {
      if (!options.scenario_loop) return;
      c->step = 0;
    }
    const ScenarioStep& step = options.scenario[c->step];
    // The timer's error code is set when the timer is cancelled, for example as the server stops,
    // and the step is then skipped.
    server.set_timer(static_cast<long>(step.after_ms), [this, hdl, c](const websocketpp::lib::error_code& ec) {
      if (ec || c->closed) return;
      c->repeat_sent = 0;
      c->repeat_most_behind = 0;
      c->repeat_start = Clock::now();
      RunStep(hdl, c);
    });
  }

  std::string NextPacket(const std::shared_ptr<Connection>& c, const ScenarioStep& step,
                         const Json::Value& body) {
    // The flood mix replaces step.body only for repeat steps with gift senders set.
    if (step.kind == ScenarioStep::Kind::kRepeat && step.flood_gift_senders > 0) {
      // Each built packet takes the next counter value, so "{n}" differs even between bodies of
      // one step.
      return qrba::BuildPacket(step.op, FloodBody(c->counter++, NowMicros(), step.flood_gift_senders));
    }
    return qrba::BuildPacket(step.op, RenderBody(body, c->counter++, NowMicros()));
  }

  void RunStep(Hdl hdl, std::shared_ptr<Connection> c) {
    if (c->closed) return;
    const ScenarioStep& step = options.scenario[c->step];
    switch (step.kind) {
      case ScenarioStep::Kind::kBody:
        Send(hdl, NextPacket(c, step, step.body));
        break;
      case ScenarioStep::Kind::kBodies: {
        std::string all;
        // All bodies are built as separate packets and sent together in one websocket message.
        for (const auto& b : step.bodies) all += NextPacket(c, step, b);
        Send(hdl, all);
        break;
      }
      case ScenarioStep::Kind::kSplit:
        // One packet is cut across several websocket messages, so the client must reassemble it.
        for (const auto& part : SplitBytes(NextPacket(c, step, step.body), step.split)) Send(hdl, part);
        break;
      case ScenarioStep::Kind::kRawHex:
        Send(hdl, step.raw);
        break;
      case ScenarioStep::Kind::kClose:
        Close(hdl, "scenario");
        // The step index is not advanced after a close, so no further step is scheduled.
        return;
      case ScenarioStep::Kind::kRepeat:
        // An unfinished flood resumes in 1 ms without advancing the step; the closed check at the
        // top of RunStep ends it if the connection has gone.
        if (!RunFloodTurn(hdl, c, step)) {
          server.set_timer(1, [this, hdl, c](const websocketpp::lib::error_code& ec) {
            if (!ec) RunStep(hdl, c);
          });
          return;
        }
        break;
    }
    ++c->step;
    ScheduleStep(hdl, c);
  }

  // Sends the bodies that are due; true when the flood is complete.
  bool RunFloodTurn(Hdl hdl, const std::shared_ptr<Connection>& c, const ScenarioStep& step) {
    // With a rate, bodies due are those whose send time has come, plus one so the first goes at
    // once: at 100 per second, 0.25 s after the start gives min(repeat, 26).
    int64_t due = step.repeat;
    if (step.rate > 0) {
      const double elapsed = std::chrono::duration<double>(Clock::now() - c->repeat_start).count();
      due = std::min<int64_t>(step.repeat, static_cast<int64_t>(elapsed * step.rate) + 1);
    }
    int64_t sent_now = 0;
    // A turn stops at whichever comes first: all due bodies sent, 500 bodies this turn, or 4 MiB
    // waiting unsent.
    while (c->repeat_sent < due && sent_now < kMaxBodiesPerTurn && Buffered(hdl) < kMaxBufferedBytes) {
      Send(hdl, NextPacket(c, step, step.body));
      ++c->repeat_sent;
      ++sent_now;
    }
    // The largest backlog seen on any turn, reported when the flood ends.
    c->repeat_most_behind = std::max(c->repeat_most_behind, due - c->repeat_sent);
    if (c->repeat_sent < step.repeat) return false;
    // How far the client's reading held the flood back (a client that keeps reading
    // leaves this near the bodies of one turn).
    Json::Value e;
    e["event"] = "repeat_end";
    e["sent"] = static_cast<Json::Int64>(c->repeat_sent);
    e["most_behind"] = static_cast<Json::Int64>(c->repeat_most_behind);
    e["seconds"] = std::chrono::duration<double>(Clock::now() - c->repeat_start).count();
    Journal(e);
    return true;
  }
};

PushServer::PushServer(PushServerOptions options, JournalFn journal) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->journal = std::move(journal);
}

PushServer::~PushServer() { Stop(); }

bool PushServer::Start(std::string& error) {
  try {
    Server& s = impl_->server;
    s.clear_access_channels(websocketpp::log::alevel::all);
    s.clear_error_channels(websocketpp::log::elevel::all);
    s.init_asio();
    s.set_reuse_addr(true);
    // Handlers capture the raw Impl pointer; it stays valid because the destructor's Stop joins
    // the thread before impl_ is destroyed.
    Impl* impl = impl_.get();
    s.set_open_handler([impl](Hdl h) { impl->OnOpen(h); });
    s.set_close_handler([impl](Hdl h) { impl->OnClose(h); });
    // A failed handshake never opened, so only its map entry, if any, is removed and nothing is
    // journalled.
    s.set_fail_handler([impl](Hdl h) { impl->connections.erase(h); });
    s.set_message_handler([impl](Hdl h, Server::message_ptr m) { impl->OnMessage(h, m); });
    s.set_validate_handler([impl](Hdl h) {
      // Returning false rejects the handshake, with the 503 status set just above.
      if (impl->options.fault != PushFault::kRefuseHandshake) return true;
      websocketpp::lib::error_code ec;
      if (auto con = impl->server.get_con_from_hdl(h, ec)) {
        con->set_status(websocketpp::http::status_code::service_unavailable);
      }
      Json::Value e;
      e["event"] = "ws_refused";
      impl->Journal(e);
      return false;
    });
    websocketpp::lib::error_code ec;
    // Binds to loopback only; a port of 0 lets the system choose, and the chosen port is read back
    // below.
    boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                            impl_->options.port);
    s.listen(endpoint, ec);
    if (!ec) s.start_accept(ec);
    if (ec) {
      error = ec.message();
      return false;
    }
    boost::system::error_code asio_ec;
    impl_->port = s.get_local_endpoint(asio_ec).port();
    // The event loop runs on this thread until Stop or an exception ends it.
    impl_->thread = std::thread([impl] {
      try {
        impl->server.run();
      } catch (const std::exception&) {
        // The simulator keeps its HTTP half running; the push half just ends.
      }
    });
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

uint16_t PushServer::Port() const { return impl_->port; }

void PushServer::Stop() {
  // Does nothing when the server never started or has already stopped, so the destructor's call
  // after an explicit Stop is harmless.
  if (!impl_->thread.joinable()) return;
  impl_->server.stop();
  impl_->thread.join();
}

}  // namespace qr::sim
