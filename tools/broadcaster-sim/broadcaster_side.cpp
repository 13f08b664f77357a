/*
 * Plays the broadcaster's end of the two shared blocks for broadcaster-sim. Poll takes at most one
 * chat line and one gift line per call and notes status-line changes. Apply takes a script step's
 * live texts and switches, and OnMessage answers window messages. Live texts reach the live-info
 * block only through SyncLiveInfo, which writes them while live_dirty_ is set. Every event is
 * journalled, and a short readable history is kept in recent_ for the window.
 */
#include "tools/broadcaster-sim/broadcaster_side.h"

#include "common/win/text.h"
#include "qrtvassit/push/barrage_messages.h"

namespace qr::bsim {
namespace {

// Cap on recent_: Remember drops the oldest lines beyond 40.
constexpr size_t kRecentLines = 40;

Json::Value Utf8(const std::u16string& text) { return Json::Value(win::Utf16ToUtf8(text)); }

// Decimal digits are ASCII, so widening each char gives the same text in UTF-16.
std::u16string Decimal(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

BroadcasterSide::BroadcasterSide(sim::Journal& journal, const BroadcasterOptions& options)
    : journal_(journal),
      viewers_(options.viewers),
      live_status_(options.live_status),
      frame_loss_(options.frame_loss),
      live_info_(options.live_info),
      take_chat_(options.take_chat),
      take_gift_(options.take_gift),
      readiness_(options.readiness) {
  // Poll reopens the block whenever it is not open.
  dm_.Open(broadcaster::kDMShareData, true);
  SyncLiveInfo();
}

void BroadcasterSide::SyncLiveInfo() {
  // With live info off the block is closed; turning it back on reopens it and forces a full write.
  if (!live_info_) {
    live_.Close();
    return;
  }
  if (!live_.IsOpen()) {
    live_.Open(broadcaster::kLiveInfoShareData, true);
    live_dirty_ = true;
  }
  // live_dirty_ is cleared only when the write succeeds, so a failed write is retried on the next
  // Poll or Apply. The fourth field is always written empty.
  if (live_dirty_ && live_.WriteLiveInfo({viewers_, live_status_, frame_loss_, u""})) live_dirty_ = false;
}

void BroadcasterSide::Poll() {
  if (!dm_.IsOpen()) dm_.Open(broadcaster::kDMShareData, true);
  if (take_chat_) {
    // At most one line per Poll, so a backlog drains one line per call.
    if (auto line = dm_.TakeChatLine()) {
      ++chat_taken_;
      Json::Value entry;
      entry["text"] = Utf8(line->text);
      entry["colour"] = static_cast<Json::UInt>(line->colour);
      journal_.Write("chat", entry);
      Remember(line->text);
    }
  }
  if (take_gift_) {
    if (auto line = dm_.TakeGiftLine()) {
      ++gift_taken_;
      Json::Value entry;
      entry["text"] = Utf8(line->text);
      entry["colour"] = static_cast<Json::UInt>(line->colour);
      journal_.Write("gift", entry);
      Remember(u"[礼物] " + line->text);
    }
  }
  // Only a change of text is journalled; a change of colour alone is not noted.
  if (auto status = dm_.ReadStatusLine(); status && status->text != status_line_) {
    status_line_ = status->text;
    Json::Value entry;
    entry["text"] = Utf8(status->text);
    entry["colour"] = static_cast<Json::UInt>(status->colour);
    journal_.Write("status", entry);
  }
  SyncLiveInfo();
}

void BroadcasterSide::Apply(const Step& step) {
  // Only a value that differs marks the block dirty, so a step repeating the current texts causes
  // no rewrite.
  const auto set = [this](const std::optional<std::u16string>& value, std::u16string& field) {
    if (value && *value != field) {
      field = *value;
      live_dirty_ = true;
    }
  };
  set(step.viewers, viewers_);
  set(step.live_status, live_status_);
  set(step.frame_loss, frame_loss_);
  if (step.live_info) live_info_ = *step.live_info;
  if (step.take_chat) take_chat_ = *step.take_chat;
  if (step.take_gift) take_gift_ = *step.take_gift;
  if (step.readiness) readiness_ = *step.readiness;
  SyncLiveInfo();
}

win::LRESULT BroadcasterSide::OnMessage(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam) {
  ++messages_;
  Json::Value entry;
  entry["msg"] = msg;
  entry["wparam"] = static_cast<Json::UInt64>(wparam);
  entry["lparam"] = static_cast<Json::Int64>(lparam);
  win::LRESULT answer = 0;
  // Only the readiness message gets an answer other than 0: the value last set by the options or
  // by Apply.
  if (msg == qrba::kMsgToBroadcasterReadiness) {
    answer = static_cast<win::LRESULT>(readiness_);
    entry["answer"] = static_cast<Json::Int64>(answer);
  }
  journal_.Write("message", entry);
  // After the message itself is journalled, a co-streaming message with wparam 2 also journals the
  // accepted invitation, if the live-info block is open and holds one.
  if (msg == qrba::kMsgToBroadcasterCoStreaming && wparam == 2 && live_.IsOpen()) {
    // The accepted invitation is in the live-info block.
    if (auto invitation = live_.ReadAcceptedInvitation()) {
      Json::Value data;
      data["uid"] = invitation->uid;
      data["cid"] = invitation->cid;
      data["verify_key"] = invitation->verify_key;
      journal_.Write("invitation", data);
    }
  }
  Remember(u"[消息] " + Decimal(msg) + u" " + Decimal(wparam));
  return answer;
}

std::u16string BroadcasterSide::StateLine() const {
  // A paused switch shows a suffix after its count.
  return u"直播状态:" + live_status_ + u"  观众:" + viewers_ + u"  丢帧:" + frame_loss_ + u"  弹幕:" +
         Decimal(chat_taken_) + (take_chat_ ? u"" : u"(暂停)") + u"  礼物:" + Decimal(gift_taken_) +
         (take_gift_ ? u"" : u"(暂停)") + u"  消息:" + Decimal(messages_);
}

void BroadcasterSide::Remember(const std::u16string& line) {
  recent_.push_back(line);
  while (recent_.size() > kRecentLines) recent_.pop_front();
}

}  // namespace qr::bsim
