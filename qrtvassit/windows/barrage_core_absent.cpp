// Built while the chat core is not part of the program: the window opens, lays out and
// draws, and shows no pushed lines.
#include "qrtvassit/windows/barrage_core_link.h"

namespace qrba {

std::unique_ptr<BarrageCoreLink> BarrageCoreLink::Create(BarrageViewSink&, bool) { return nullptr; }

}  // namespace qrba
