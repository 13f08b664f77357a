/*
 * Owns the overlay's feed for the whole lifetime of the service and an OverlayServer only while
 * running. Start reads the settings, builds the server options with a hello callback, and tries
 * successive ports until one server starts. The address helpers build page URLs from the running
 * server's port and the token it was started with.
 */
#include "qrtvassit/overlay/overlay_service.h"

#include "qrtvassit/overlay/event_json.h"
#include "qrtvassit/overlay/overlay_settings.h"
#include "qrtvassit/shell/display_settings.h"

namespace qr::overlay {

OverlayService::OverlayService() = default;

OverlayService::~OverlayService() { Stop(); }

bool OverlayService::Start() {
  if (server_) return true;
  const OverlaySettings settings = LoadOverlaySettings();
  // Disabled, or no token: no port is tried.
  if (!settings.enabled || settings.token.empty()) return false;
  OverlayServerOptions options;
  options.token = settings.token;
  // Read on every new stream, so a page opened after a settings change gets the new look.
  options.hello = [] {
    const qrba::BarrageDisplaySettings display = qrba::ReadBarrageDisplaySettings();
    return HelloJson(display.font_size, display.font_color);
  };
  // Tries the stored port and the 20 after it (21 ports); stored 18090 tries up to 18110, stopping
  // early past 65535.
  for (int i = 0; i <= kPortsTried; ++i) {
    const int port = settings.port + i;
    if (port > 65535) break;
    options.port = static_cast<uint16_t>(port);
    // A fresh server per attempt; a failed one is destroyed at the end of its iteration.
    auto server = std::make_unique<OverlayServer>(*feed_, options);
    std::string error;
    if (server->Start(error)) {
      server_ = std::move(server);
      token_ = settings.token;
      // Written back only when a later port was used, so the next run starts from the port that
      // worked.
      if (port != settings.port) StoreOverlayPort(static_cast<uint16_t>(port));
      return true;
    }
  }
  return false;
}

void OverlayService::Stop() {
  if (!server_) return;
  server_->Stop();
  server_.reset();
}

uint16_t OverlayService::Port() const { return server_ ? server_->Port() : 0; }

std::string OverlayService::Address(const char* page) const {
  if (!server_) return {};
  // Without a running server every address is empty.
  return "http://127.0.0.1:" + std::to_string(server_->Port()) + "/" + page + "?token=" + token_;
}

std::string OverlayService::ChatAddress() const { return Address("chat"); }
std::string OverlayService::GiftsAddress() const { return Address("gifts"); }

OverlayServerCounters OverlayService::Counters() const {
  return server_ ? server_->Counters() : OverlayServerCounters();
}

}  // namespace qr::overlay
