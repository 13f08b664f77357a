// The body dispatcher over any message body, in embedded mode with the thanks switch on,
// with no window behind it (every view update goes nowhere): no body crashes it or makes it
// throw, whatever its codes, types or nesting.
#include <cstdint>
#include <string_view>

#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/dispatch.h"

using namespace qr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static chat::ChatContext* const context = [] {
    auto* c = new chat::ChatContext(chat::RunMode::kEmbedded);
    c->thanks_on = true;  // the ledger stays closed: recording is a no-op
    c->gift_pane_attached = true;
    return c;
  }();
  chat::DispatchMessageBody(*context, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
