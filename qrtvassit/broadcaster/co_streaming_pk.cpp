/*
 * Turns the co-streaming and PK push bodies into changes of the shared invitation list, the PK
 * state, the barrage window and the broadcaster program. HandleCoStreamingBody picks the body's
 * member by code and hands it to one handler. Each handler reads texts by path and makes its
 * decisions under context.dispatcher_lock. It reaches the window with sent messages, which finish
 * before the handler goes on, or posted ones, whose records the window's handler frees. Notices go
 * to the line observer first and then into the chat view. Avatar downloads are started here and
 * end with kMsgAvatarsChanged to the window.
 */
#include "qrtvassit/broadcaster/co_streaming_pk.h"

#include <algorithm>
#include <mutex>

#include "common/win/decimal.h"
#include "qrtvassit/broadcaster/avatar_file.h"
#include "qrtvassit/broadcaster/broadcaster_window.h"
#include "qrtvassit/broadcaster/co_streaming_messages.h"
#include "qrtvassit/broadcaster/pk_texts.h"
#include "qrtvassit/chat/body_fields.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_history.h"
#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/chat/message_codes.h"
#include "qrtvassit/chat/structured_lines.h"

namespace qr::broadcaster {
namespace {

using chat::FindPath;
using chat::PathText;
using chat::PathWide;

// Prefix of every notice line and of its structured copy, so both read the same.
constexpr std::u16string_view kNoticePrefix = u"动态：";

// A missing key gives a reference to one shared null value, so callers can read paths from it
// without a null check. The static lives for the whole program, so the reference stays valid.
const Json::Value& Member(const Json::Value& root, std::string_view key) {
  static const Json::Value kNone;
  const Json::Value* value = chat::FindMember(root, key);
  return value ? *value : kNone;
}

// A length in seconds from a body: missing or not a number reads 0, never below 0.
int32_t Seconds(const Json::Value& member, std::initializer_list<std::string_view> path) {
  // Negative values are clamped: "-5" reads 0 and "90" reads 90.
  return std::max(win::ParseDecimal32(PathText(member, path)), 0);
}

// Called with the dispatcher lock held: the overlay gets the line in the chat view's order.
void AppendNotice(chat::ChatContext& context, std::u16string_view text) {
  chat::NotifyLineObserver(context, [&] { return chat::NoticeStructured(kNoticePrefix, text); });
  chat::AppendChatLine(context, chat::BuildNoticeLine(context.Style(), kNoticePrefix, text));
}

void SendStateChange(chat::ChatContext& context, StateChange kind, int32_t index) {
  // The index goes with the sent message, so the window has applied the change before this returns
  // and the next lookup sees it.
  StateChangeMessage::Send(context.window.load(), static_cast<win::WPARAM>(kind), index);
}

// For kinds that name no item, lParam 0 reaches the list as no index.
void SendStateChange(chat::ChatContext& context, StateChange kind) {
  win::SendMessage(context.window.load(), qrba::kMsgCoStreamingState, static_cast<win::WPARAM>(kind), 0);
}

}  // namespace

// The list and the PK state are shared with the window, which changes the list on its own thread.
// This class only looks items up in the list.
CoStreamingPk::CoStreamingPk(std::shared_ptr<LianMaiList> list, std::shared_ptr<PkState> pk,
                             std::string data_folder)
    : list_(std::move(list)), pk_(std::move(pk)), data_folder_(std::move(data_folder)) {}

// A missing member arrives as a null value, so its handler sees empty texts. Codes outside these
// seven are ignored.
void CoStreamingPk::HandleCoStreamingBody(chat::ChatContext& context, int32_t code, const Json::Value& root) {
  switch (code) {
    case chat::kCodeConMicRequest: return OnConMic(context, Member(root, "conMic"));
    case chat::kCodeConMicState: return OnConMicState(context, Member(root, "conMic"));
    case chat::kCodePkInvite: return OnPkInvitation(context, Member(root, "conMicPK"));
    case chat::kCodePkStart: return OnPkStart(context, Member(root, "conMicPK"));
    case chat::kCodePkScore: return OnPkScore(context, Member(root, "conMicPKGift"));
    case chat::kCodePkClose: return OnPkResult(context, Member(root, "conMicPKClose"));
    case chat::kCodePkPunishClose: return OnPunishEnd(context, Member(root, "conMicPKPunishClose"));
    default: return;
  }
}

// 600001: an invitation, its withdrawal, or the refusal of the streamer's own request.
void CoStreamingPk::OnConMic(chat::ChatContext& context, const Json::Value& member) {
  // Only three micType values act; any other, including the empty text of a missing path, does
  // nothing.
  const std::string type = PathText(member, {"conMic", "micType"});
  if (type == "10000") return OnInvitation(context, member);
  if (type == "10001") {
    if (win::ParseDecimal32(PathText(member, {"conMic", "isCancel"})) == 0) return;
    // The lookup and the sent change that uses its index happen under one lock, so no other
    // handler's message falls between them.
    std::lock_guard guard(context.dispatcher_lock);
    // Gives -1 when no open item has this uid.
    const int32_t i = list_->FindPendingByUid(win::ParseDecimal32(PathText(member, {"user", "uid"})));
    if (i >= 0) SendStateChange(context, StateChange::kCancelled, i);
    return;
  }
  if (type == "20001") {
    std::lock_guard guard(context.dispatcher_lock);
    PostToBroadcaster(qrba::kMsgToBroadcasterRequestRefused, 1);
    AppendNotice(context, u"对方拒绝了你的连麦请求");
  }
}

void CoStreamingPk::OnInvitation(chat::ChatContext& context, const Json::Value& member) {
  // Without a user in the body, uid, name and avatar stay empty, and the notice starts with the
  // fixed text.
  LianMaiItem item;
  item.verify_key = PathText(member, {"conMic", "verifyKey"});
  item.cid = PathText(member, {"channel", "cid"});
  std::string avatar_url;
  if (FindPath(member, {"user", "uid"})) {
    item.uid = PathText(member, {"user", "uid"});
    item.name = PathWide(member, {"user", "name"});
    avatar_url = PathText(member, {"user", "avatar"});
    item.popularity = FormatPopularity(win::ParseDecimal64(PathText(member, {"channel", "views"})));
  }
  const std::u16string notice = item.name + u"向你发起连麦请求，请在连麦请求列表中处理。";

  std::lock_guard guard(context.dispatcher_lock);
  // While any item shows the connecting status, nothing is inserted and no notice is added.
  if (list_->IsConnecting()) return;  // a connection is being made: no new invitations
  // A repeat invitation from the same uid first closes the older open item as cancelled.
  const int32_t older = list_->FindPendingByUid(win::ParseDecimal32(item.uid));
  if (older >= 0) SendStateChange(context, StateChange::kCancelled, older);
  const win::HWND window = context.window.load();
  // Visibility is checked at the moment of each invitation. Only the first invitation that finds
  // the window hidden posts.
  if (!hidden_notice_posted_ && !win::IsWindowVisible(window)) {
    PostToBroadcaster(qrba::kMsgToBroadcasterInviteWhileHidden, 0);
    hidden_notice_posted_ = true;
  }
  // The path is fixed now and the file is fetched in the background, so the item can show before
  // its picture exists.
  if (!avatar_url.empty()) item.avatar_path = FetchAvatar(context, item.name, avatar_url);
  // The message is sent with a pointer to this local item. The window copies it into the list
  // before Send returns.
  InvitationMessage::Send(window, 0, item);
  AppendNotice(context, notice);
}

// 400003: a connection was established or ended.
void CoStreamingPk::OnConMicState(chat::ChatContext& context, const Json::Value& member) {
  const std::string type = PathText(member, {"conMic", "micType"});
  if (type == "20000") {
    std::lock_guard guard(context.dispatcher_lock);
    PostToBroadcaster(qrba::kMsgToBroadcasterCoStreaming, 1);
    AppendNotice(context, PathWide(member, {"user", "name"}) + u"已与你建立连麦，和TA聊得开心！");
    SendStateChange(context, StateChange::kExpireAllOpen);
  } else if (type == "20002") {
    std::lock_guard guard(context.dispatcher_lock);
    // The broadcaster program is told only when the ended connection's cid is not this room's.
    if (win::ParseDecimal32(PathText(member, {"channel", "cid"})) != context.room.cid())
      PostToBroadcaster(qrba::kMsgToBroadcasterCoStreamingEnded, 0);
    const int32_t connected = list_->FindConnected();
    if (connected >= 0) SendStateChange(context, StateChange::kDisconnected, connected);
    // Sent on every ended connection, whether or not a connected item was found.
    win::SendMessage(context.window.load(), qrba::kMsgPkEnd, 0, 0);
  }
}

// 600002: a PK invitation, its withdrawal, or the answer to the streamer's own.
void CoStreamingPk::OnPkInvitation(chat::ChatContext& context, const Json::Value& member) {
  const std::string type = PathText(member, {"conMic", "micType"});
  if (type == "30000") {
    // Each field is filled only when its path is present. The record is heap-owned and passes with
    // the post to the window, whose handler frees it.
    auto invitation = std::make_unique<PKInvitation>();
    if (FindPath(member, {"user", "uid"})) invitation->uid = PathText(member, {"user", "uid"});
    if (FindPath(member, {"user", "name"})) invitation->name = PathWide(member, {"user", "name"});
    if (FindPath(member, {"conMic", "pk_order"})) invitation->pk_order = PathText(member, {"conMic", "pk_order"});
    if (FindPath(member, {"user", "avatar"}))
      invitation->avatar_path = FetchAvatar(context, invitation->name, PathText(member, {"user", "avatar"}));
    // The tip needs both time and type; giftname may be empty.
    if (FindPath(member, {"conMic", "time"}) && FindPath(member, {"conMic", "type"}))
      invitation->tip = PkInvitationTip(PathText(member, {"conMic", "type"}), PathText(member, {"conMic", "time"}),
                                        PathText(member, {"conMic", "giftname"}));
    PkInvitationMessage::Post(context.window.load(), 0, std::move(invitation));
  } else if (type == "30001") {
    // A withdrawal closes the dialog found by class and title. With no such window nothing
    // happens, and the list is not touched.
    if (const win::HWND dialog = win::FindWindow(kAssistantHostClass, kPkWindowTitle))
      win::PostMessage(dialog, win::WM_CLOSE, 0, 0);
  } else if (type == "40001") {
    // Only the refusal "-1" acts; any other answer is ignored here.
    if (PathText(member, {"conMic", "response"}) != "-1") return;
    std::lock_guard guard(context.dispatcher_lock);
    AppendNotice(context, u"对方拒绝了你的PK");
    PostToBroadcaster(qrba::kMsgToBroadcasterPk, kPkRefusedByPeer);
  }
}

// 400004: the PK starts (both anchors agreed).
void CoStreamingPk::OnPkStart(chat::ChatContext& context, const Json::Value& member) {
  // Both the kind and response "1" must match; anything else, including a missing anchorPK, is
  // dropped.
  if (PathText(member, {"anchorPK", "micType"}) != "40000" || PathText(member, {"anchorPK", "response"}) != "1")
    return;
  std::lock_guard guard(context.dispatcher_lock);
  // The PK state is set before anyone is told, so the window's kMsgPkStart handler, sent last,
  // reads the new length, names and order.
  pk_->BeginPk(Seconds(member, {"anchorPK", "time"}), context.room.owner_name(), PathWide(member, {"user", "name"}),
               PathText(member, {"anchorPK", "pk_order"}), PathText(member, {"anchorPK", "other_cid"}));
  PostToBroadcaster(qrba::kMsgToBroadcasterPk, kPkHasStarted);
  AppendNotice(context, u"即将开始PK，请注意下方的倒计时");
  win::SendMessage(context.window.load(), qrba::kMsgPkStart, 0, 0);
}

// 400005: one side's score.
void CoStreamingPk::OnPkScore(chat::ChatContext& context, const Json::Value& member) {
  // The cid must be a JSON string; any other type drops the update.
  const Json::Value* cid = FindPath(member, {"giftPK", "cid"});
  if (!cid || !cid->isString()) return;
  const std::u16string score = FormatScore(PathText(member, {"giftPK", "fans"}));
  {
    std::lock_guard guard(context.dispatcher_lock);
    // The score whose cid matches this room is the streamer's own; every other cid counts as the
    // opponent's.
    if (win::ParseDecimal32(chat::ValueText(cid)) == context.room.cid()) pk_->SetOwnScore(score);
    else pk_->SetOpponentScore(score);
  }
  // Posted after the lock is released; the window takes both scores from the PK state.
  win::PostMessage(context.window.load(), qrba::kMsgPkScores, 0, 0);
}

// 400006: the PK's result; the punishment phase begins.
void CoStreamingPk::OnPkResult(chat::ChatContext& context, const Json::Value& member) {
  std::lock_guard guard(context.dispatcher_lock);
  // The punishment length is stored before the result is posted, so the window finds it when it
  // handles the result.
  pk_->SetPunishSeconds(Seconds(member, {"giftPKClose", "punishTime"}));
  const PkOutcome outcome = DecidePkOutcome(
      win::ParseDecimal32(PathText(member, {"giftPKClose", "main_cid"})), context.room.cid(),
      win::ParseDecimal32(PathText(member, {"giftPKClose", "main_score"})),
      win::ParseDecimal32(PathText(member, {"giftPKClose", "sub_score"})));
  // The text's ownership goes with the post.
  PkResultMessage::Post(context.window.load(), 0, std::make_unique<std::u16string>(PkOutcomeText(outcome)));
}

// 400007: the punishment phase is over.
void CoStreamingPk::OnPunishEnd(chat::ChatContext& context, const Json::Value& member) {
  std::lock_guard guard(context.dispatcher_lock);
  win::SendMessage(context.window.load(), qrba::kMsgPkEnd, 0, 0);
  // The window is told in every case. Only "end" equal to "1" also reports the PK as over to the
  // broadcaster program.
  if (PathText(member, {"pushPKPunish", "end"}) == "1") PostToBroadcaster(qrba::kMsgToBroadcasterPk, kPkIsOver);
}

std::string CoStreamingPk::FetchAvatar(chat::ChatContext& context, std::u16string_view name, const std::string& url) {
  const std::optional<std::string> path = AvatarPath(data_folder_, name);
  // With no path there is no download, and the caller gets an empty avatar path.
  if (!path) return {};
  AvatarFetcher::Start(url, *path, context.window.load(), qrba::kMsgAvatarsChanged);
  // Returned at once, before the download has written the file.
  return *path;
}

}  // namespace qr::broadcaster
