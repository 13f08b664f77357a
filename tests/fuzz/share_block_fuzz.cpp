// The two shared blocks as the broadcaster program (or anything else mapping them) could
// leave them: the input's first byte chooses the block (even "QRDMShareData", odd
// "QRLiveInfoShareData"), the rest are its bytes, cut or zero-padded to the record. A peer
// mapping of the block takes those bytes, and every reader either program runs on it goes
// over them through CShareBlock and the live-status functions: no read crashes or reads
// past a field, a text never holds its NUL or more than a field's 259 units, a pending
// line is taken once, and what a writer puts into a damaged block reads back as written
// without touching the fields around it.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/win/shared_block.h"
#include "common/win/text.h"
#include "qrtvassit/broadcaster/live_status.h"
#include "qrtvassit/broadcaster/share_block.h"

using namespace qr;
using namespace qr::broadcaster;

namespace {

// Every event is given back after each operation, so a wait is only ever a fault.
constexpr std::chrono::milliseconds kEventWait{200};

void Check(bool ok) {
  if (!ok) std::abort();
}

bool FitsField(const std::u16string& text) {
  return text.size() <= kTextFieldMax && text.find(u'\0') == std::u16string::npos;
}

bool FitsField(const std::string& text) {
  return text.size() <= kTextFieldMax && text.find('\0') == std::string::npos;
}

// What the two programs hold: the peer's raw mappings of both blocks, and the assistant's
// CShareBlock of "QRDMShareData". Names live in a private runtime folder of this process,
// so a running assistant or a parallel test never sees them.
struct Blocks {
  std::string folder;
  std::unique_ptr<win::SharedBlock> dm_peer;
  std::unique_ptr<win::SharedBlock> live_peer;
  CShareBlock dm{kEventWait};

  Blocks() {
    std::string pattern =
        std::filesystem::temp_directory_path().string() + "/qr_share_block_fuzz_XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr);
    folder = pattern;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    dm_peer = win::SharedBlock::OpenOrCreate(kDMShareData.block, kDMShareData.size);
    live_peer = win::SharedBlock::OpenOrCreate(kLiveInfoShareData.block, kLiveInfoShareData.size);
    Check(dm_peer && live_peer && dm.Open(kDMShareData, true));
  }
  ~Blocks() {
    dm.Close();
    dm_peer.reset();
    live_peer.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

Blocks& TheBlocks() {
  static Blocks blocks;
  return blocks;
}

uint32_t Le32At(const win::SharedBlock& block, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, static_cast<const char*>(block.data()) + offset, sizeof value);
  return value;
}

// The broadcaster program's side (broadcaster-sim), then the assistant's writers.
void ReadDMShareData(Blocks& b) {
  const bool chat_waits = Le32At(*b.dm_peer, offsetof(DMShareLayout, chat_pending)) != 0;
  const bool gift_waits = Le32At(*b.dm_peer, offsetof(DMShareLayout, gift_pending)) != 0;
  Check(b.dm.IsChatLineTaken() == !chat_waits);
  Check(b.dm.IsGiftLineTaken() == !gift_waits);

  const std::optional<TakenLine> chat = b.dm.TakeChatLine();
  Check(chat.has_value() == chat_waits);
  Check(!b.dm.TakeChatLine() && b.dm.IsChatLineTaken());
  const std::optional<TakenLine> gift = b.dm.TakeGiftLine();
  Check(gift.has_value() == gift_waits);
  Check(!b.dm.TakeGiftLine() && b.dm.IsGiftLineTaken());
  const std::optional<TakenLine> status = b.dm.ReadStatusLine();
  Check(status.has_value());
  for (const std::optional<TakenLine>* line : {&chat, &gift, &status}) {
    if (!*line) continue;
    Check(FitsField((*line)->text));
    win::Utf16ToUtf8((*line)->text);  // the broadcaster-sim's journal
  }

  // The assistant's next lines replace exactly their own fields.
  DMShareRecord record = chat::MakeChatRecord(u"新的一行 \U0001F600", u"#fdfdfd");
  record.gift_text = chat::CutShareText(std::u16string(300, u'礼'));
  record.gift_colour = 0xFF00FF00;
  Check(b.dm.WriteChatLine(record) && b.dm.WriteGiftLine(record));
  const std::optional<TakenLine> chat_again = b.dm.TakeChatLine();
  const std::optional<TakenLine> gift_again = b.dm.TakeGiftLine();
  Check(chat_again && chat_again->text == record.chat_text &&
        chat_again->colour == record.chat_colour);
  Check(gift_again && gift_again->text == record.gift_text &&
        gift_again->colour == record.gift_colour);
  const std::optional<TakenLine> status_again = b.dm.ReadStatusLine();
  Check(status_again && status_again->text == status->text &&
        status_again->colour == status->colour);
}

// The assistant's refresh (the writer thread), what the window makes of its texts, and
// the broadcaster program's read of the accepted invitation.
void ReadLiveInfoShareData(Blocks& b) {
  CShareBlock live(kEventWait);
  Check(live.Open(kLiveInfoShareData, false));
  const std::optional<LiveInfoTexts> info = live.ReadLiveInfo();
  Check(info.has_value());
  for (const std::u16string& text : *info) Check(FitsField(text));

  const LiveStatusTexts texts = RefreshLiveStatus(b.dm, kEventWait);
  Check(texts == TextsFromLiveInfo(*info));
  const std::optional<TakenLine> status = b.dm.ReadStatusLine();
  Check(status && FitsField(status->text) && status->colour == kStatusColour);
  Check(status->text == StatusLineRecord(texts).status_text);
  // Timer 3 shows the texts and warns on a high frame loss.
  const double rate = FrameLossRate(texts.frame_loss);
  Check(IsFrameLossHigh(texts.frame_loss) == (rate >= 10.0));
  win::Utf16ToUtf8(texts.live_status);
  win::Utf16ToUtf8(texts.viewers);
  win::Utf16ToUtf8(texts.frame_loss);

  const std::optional<AcceptedInvitation> invitation = live.ReadAcceptedInvitation();
  Check(invitation && FitsField(invitation->uid) && FitsField(invitation->cid) &&
        FitsField(invitation->verify_key));

  // An accepted invitation written over the damaged fields reads back as written and
  // leaves the broadcaster program's texts alone.
  const AcceptedInvitation accepted{"10086", "c-20", std::string(300, 'k')};
  Check(live.WriteAcceptedInvitation(accepted));
  const std::optional<AcceptedInvitation> back = live.ReadAcceptedInvitation();
  Check(back && back->uid == accepted.uid && back->cid == accepted.cid &&
        back->verify_key == accepted.verify_key.substr(0, kTextFieldMax));
  Check(live.ReadLiveInfo() == info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Blocks& blocks = TheBlocks();
  const bool live_info = size > 0 && (data[0] & 1) != 0;
  win::SharedBlock& peer = live_info ? *blocks.live_peer : *blocks.dm_peer;
  const size_t n = size > 0 ? std::min(size - 1, peer.size()) : 0;
  if (n > 0) std::memcpy(peer.data(), data + 1, n);
  std::memset(static_cast<char*>(peer.data()) + n, 0, peer.size() - n);
  if (live_info) {
    ReadLiveInfoShareData(blocks);
  } else {
    ReadDMShareData(blocks);
  }
  return 0;
}
