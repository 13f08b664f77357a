// The co-streaming and PK push messages (codes 600001, 400003, 600002, 400004-400007),
// behind the chat core's co-streaming seam. Runs on the dispatcher's worker: decisions
// are taken under the dispatcher lock, and every change of the list, the PK pane and
// its timers is handed to the barrage window with its messages (9024, 9025, 9027-9029,
// 9031, 9032), sent where the handler needs the change done before it goes on.
//
// The window owns one, shares the invitation list and the PK state with it and puts it
// in ChatContext::co_streaming_owner, so a dispatcher still running after shutdown
// never finds it gone.
#pragma once

#include <json/value.h>

#include <atomic>
#include <memory>
#include <string>

#include "qrtvassit/broadcaster/lian_mai_list.h"
#include "qrtvassit/broadcaster/pk_state.h"
#include "qrtvassit/chat/co_streaming_handler.h"

namespace qr::broadcaster {

class CoStreamingPk : public chat::CoStreamingHandler {
 public:
  // `data_folder`: where "Pict" goes (empty: no pictures).
  CoStreamingPk(std::shared_ptr<LianMaiList> list, std::shared_ptr<PkState> pk, std::string data_folder);

  void HandleCoStreamingBody(chat::ChatContext& context, int32_t code, const Json::Value& root) override;

 private:
  void OnConMic(chat::ChatContext& context, const Json::Value& member);
  void OnInvitation(chat::ChatContext& context, const Json::Value& member);
  void OnConMicState(chat::ChatContext& context, const Json::Value& member);
  void OnPkInvitation(chat::ChatContext& context, const Json::Value& member);
  void OnPkStart(chat::ChatContext& context, const Json::Value& member);
  void OnPkScore(chat::ChatContext& context, const Json::Value& member);
  void OnPkResult(chat::ChatContext& context, const Json::Value& member);
  void OnPunishEnd(chat::ChatContext& context, const Json::Value& member);
  // The avatar file for `name`, its download started; empty when there is none.
  std::string FetchAvatar(chat::ChatContext& context, std::u16string_view name, const std::string& url);

  const std::shared_ptr<LianMaiList> list_;
  const std::shared_ptr<PkState> pk_;
  const std::string data_folder_;
  // 41038 goes to the broadcaster program once per run at most.
  std::atomic<bool> hidden_notice_posted_{false};
};

}  // namespace qr::broadcaster
