// The stream overlay as the barrage window uses it: the feed the core reports lines to,
// and the server started and stopped with the window. Start reads "[Overlay]"; when the
// stored port is taken it tries the next ones and writes back the port it got.
//
// Threads: construct, Start, Stop and the addresses on the window's thread. The feed
// (observer()) is called by the core from any thread. Stop before the core is gone is
// fine: the feed then drops lines until the next Start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qrtvassit/chat/line_observer.h"
#include "qrtvassit/overlay/overlay_feed.h"
#include "qrtvassit/overlay/overlay_server.h"

namespace qr::overlay {

// How many ports after the stored one Start tries.
inline constexpr int kPortsTried = 20;

class OverlayService {
 public:
  OverlayService();
  ~OverlayService();
  OverlayService(const OverlayService&) = delete;
  OverlayService& operator=(const OverlayService&) = delete;

  // The feed the core reports lines to; shared, so a late worker never finds it gone.
  std::shared_ptr<chat::LineObserver> observer() { return feed_; }

  // False when "Enable" is 0, no token could be made or no port was free.
  bool Start();
  void Stop();
  bool Running() const { return server_ != nullptr; }
  uint16_t Port() const;

  // "http://127.0.0.1:PORT/chat?token=TOKEN" and ".../gifts?token=..."; empty when not running.
  std::string ChatAddress() const;
  std::string GiftsAddress() const;
  OverlayServerCounters Counters() const;

 private:
  std::string Address(const char* page) const;

  std::shared_ptr<OverlayFeed> feed_ = std::make_shared<OverlayFeed>();
  std::unique_ptr<OverlayServer> server_;
  std::string token_;
};

}  // namespace qr::overlay
