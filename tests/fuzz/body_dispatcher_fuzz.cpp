// The body dispatcher over any message body, in embedded mode with the thanks switch on,
// with no window behind it (every view update goes nowhere): no body crashes it or makes it
// throw, whatever its codes, types or nesting. Each input gets a fresh context (with its
// own line queues), so a finding replays alone and nothing accumulates across inputs.
#include <cstdint>
#include <string_view>

#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/dispatch.h"

using namespace qr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  chat::ChatContext context(chat::RunMode::kEmbedded);  // with line queues of its own
  context.thanks_on = true;  // the ledger stays closed: recording is a no-op
  context.gift_pane_attached = true;
  chat::DispatchMessageBody(context, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
