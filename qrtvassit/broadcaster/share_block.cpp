/*
 * Wraps one named shared block and its read and write events as a lock shared with the broadcaster
 * program. Open maps the block and opens both events. Every read or write then goes through
 * Locked, which holds the in-process mutex, checks the mapping's size against the layout, takes
 * the events, runs the work on the mapped bytes and sets the events again. The assistant's side
 * writes chat, gift and status lines and reads live info; the other side takes lines, clearing
 * their pending flags, and writes live info.
 */
#include "qrtvassit/broadcaster/share_block.h"

#include <algorithm>
#include <cstring>

namespace qr::broadcaster {
namespace {

// At most kTextFieldMax units up to the first NUL: a field the other program filled
// without a terminator is still read within its bounds.
template <typename Unit>
std::basic_string<Unit> ReadField(const Unit (&field)[kTextFieldUnits]) {
  // Searches only the first kTextFieldMax units, so a field with no NUL yields 259 units and its
  // last unit is never read.
  const Unit* end = std::find(field, field + kTextFieldMax, Unit{0});
  return std::basic_string<Unit>(field, end);
}

template <typename Unit>
void WriteField(Unit (&field)[kTextFieldUnits], std::basic_string_view<Unit> text) {
  // Longer texts are cut to 259 units. The rest of the field, at least its last unit, is zeroed,
  // so the text ends in a NUL and no older characters remain behind it.
  const size_t n = std::min(text.size(), kTextFieldMax);
  std::copy_n(text.data(), n, field);
  std::fill(field + n, field + kTextFieldUnits, Unit{0});
}

}  // namespace

bool CShareBlock::Open(const BlockNames& names, bool create_if_missing) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Dropped first, so a failed open leaves the block closed instead of holding an older mapping.
  block_.reset();
  read_event_.reset();
  write_event_.reset();
  auto block = create_if_missing ? win::SharedBlock::OpenOrCreate(names.block, names.size)
                                 : win::SharedBlock::OpenExisting(names.block, names.size);
  if (!block) return false;
  auto read_event = win::NamedEvent::OpenOrCreate(names.read_event);
  auto write_event = win::NamedEvent::OpenOrCreate(names.write_event);
  // On failure the new block and any event already opened go out of scope here, so nothing stays
  // half open.
  if (!read_event || !write_event) return false;
  block_ = std::move(block);
  read_event_ = std::move(read_event);
  write_event_ = std::move(write_event);
  // Kept for Locked, which refuses to lay a struct over a mapping of another size.
  size_ = names.size;
  return true;
}

void CShareBlock::Close() {
  std::lock_guard<std::mutex> guard(mutex_);
  read_event_.reset();
  write_event_.reset();
  block_.reset();
}

bool CShareBlock::IsOpen() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return block_ != nullptr;
}

void CShareBlock::Take(win::NamedEvent& event) {
  // Goes on after the wait whether or not the event came: a stuck peer must not stop
  // the hand-over for good.
  event.Wait(static_cast<uint32_t>(event_wait_.count()));
  event.Reset();
}

template <typename Layout, typename Work>
bool CShareBlock::Locked(bool write, Work&& work) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Example: a block opened with kLiveInfoShareData is 2860 bytes, so WriteChatLine on it
  // (DMShareLayout, 1580 bytes) returns false without touching the events.
  if (!block_ || size_ != sizeof(Layout)) return false;
  // Writers take the read event, then the write event, and set them back in reverse order. Readers
  // take only the write event.
  if (write) Take(*read_event_);
  Take(*write_event_);
  work(*static_cast<Layout*>(block_->data()));
  write_event_->Set();
  if (write) read_event_->Set();
  return true;
}

bool CShareBlock::WriteStatusLine(const DMShareRecord& record) {
  return Locked<DMShareLayout>(true, [&](DMShareLayout& b) {
    WriteField<char16_t>(b.status_text, record.status_text);
    b.status_colour = record.status_colour;
  });
}

bool CShareBlock::WriteChatLine(const DMShareRecord& record) {
  return Locked<DMShareLayout>(true, [&](DMShareLayout& b) {
    WriteField<char16_t>(b.chat_text, record.chat_text);
    b.chat_colour = record.chat_colour;
    b.chat_pending = 1;
  });
}

bool CShareBlock::WriteGiftLine(const DMShareRecord& record) {
  return Locked<DMShareLayout>(true, [&](DMShareLayout& b) {
    WriteField<char16_t>(b.gift_text, record.gift_text);
    b.gift_colour = record.gift_colour;
    b.gift_pending = 1;
  });
}

bool CShareBlock::IsChatLineTaken() {
  bool taken = false;
  Locked<DMShareLayout>(false, [&](DMShareLayout& b) { taken = b.chat_pending == 0; });
  return taken;
}

bool CShareBlock::IsGiftLineTaken() {
  bool taken = false;
  Locked<DMShareLayout>(false, [&](DMShareLayout& b) { taken = b.gift_pending == 0; });
  return taken;
}

std::optional<LiveInfoTexts> CShareBlock::ReadLiveInfo() {
  LiveInfoTexts texts;
  const bool read = Locked<LiveInfoLayout>(false, [&](LiveInfoLayout& b) {
    texts = {ReadField(b.viewers), ReadField(b.live_status), ReadField(b.frame_loss),
             ReadField(b.fourth_text)};
  });
  if (!read) return std::nullopt;
  return texts;
}

bool CShareBlock::WriteAcceptedInvitation(const AcceptedInvitation& invitation) {
  return Locked<LiveInfoLayout>(true, [&](LiveInfoLayout& b) {
    WriteField<char>(b.peer_uid, invitation.uid);
    WriteField<char>(b.peer_cid, invitation.cid);
    WriteField<char>(b.verify_key, invitation.verify_key);
  });
}

std::optional<TakenLine> CShareBlock::TakeChatLine() {
  std::optional<TakenLine> line;
  // Taking a line clears its pending flag, so it goes through the write path. With nothing
  // pending, the result stays empty.
  Locked<DMShareLayout>(true, [&](DMShareLayout& b) {
    if (b.chat_pending == 0) return;
    line = TakenLine{ReadField(b.chat_text), b.chat_colour};
    b.chat_pending = 0;
  });
  return line;
}

std::optional<TakenLine> CShareBlock::TakeGiftLine() {
  std::optional<TakenLine> line;
  Locked<DMShareLayout>(true, [&](DMShareLayout& b) {
    if (b.gift_pending == 0) return;
    line = TakenLine{ReadField(b.gift_text), b.gift_colour};
    b.gift_pending = 0;
  });
  return line;
}

std::optional<TakenLine> CShareBlock::ReadStatusLine() {
  std::optional<TakenLine> line;
  Locked<DMShareLayout>(false, [&](DMShareLayout& b) {
    // Clears nothing, so repeated reads return the same status line. On a closed block the result
    // stays empty.
    line = TakenLine{ReadField(b.status_text), b.status_colour};
  });
  return line;
}

bool CShareBlock::WriteLiveInfo(const LiveInfoTexts& texts) {
  return Locked<LiveInfoLayout>(true, [&](LiveInfoLayout& b) {
    WriteField<char16_t>(b.viewers, texts[0]);
    WriteField<char16_t>(b.live_status, texts[1]);
    WriteField<char16_t>(b.frame_loss, texts[2]);
    WriteField<char16_t>(b.fourth_text, texts[3]);
  });
}

std::optional<AcceptedInvitation> CShareBlock::ReadAcceptedInvitation() {
  std::optional<AcceptedInvitation> invitation;
  Locked<LiveInfoLayout>(false, [&](LiveInfoLayout& b) {
    invitation = AcceptedInvitation{ReadField(b.peer_uid), ReadField(b.peer_cid), ReadField(b.verify_key)};
  });
  return invitation;
}

}  // namespace qr::broadcaster
