/*
 * Checks what DispatchMessageBody makes of each kind of body. It covers the exact markup lines the
 * chat view receives, the bodies that yield nothing, the codes handed to the co-streaming handler,
 * how the gift pane merges and sums items, and the plain copies queued in embedded mode. Expected
 * lines are built from F runs, each a font element with the default size, face and bold around one
 * coloured text. ExpectLines gives every case a fresh ChatWindow; tests about accumulation share
 * one window across their bodies.
 */
#include "qrtvassit/chat/dispatch.h"

#include <gtest/gtest.h>

#include "common/win/text.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/gift_pane_model.h"
#include "qrtvassit/chat/markup_text.h"
#include "qrtvassit/chat/message_codes.h"
#include "qrtvassit/push/barrage_messages.h"
#include "tests/qrtvassit/chat/chat_window.h"

using namespace qr;

namespace {

using chattest::ChatWindow;

// This is the default element a run is built in: size 12 and bold 1.
// FontCopiesApplyToLinesBuiltAfterTheChange shows the size and colour changing.
std::u16string F(std::u16string_view colour, std::u16string_view text) {
  return u"<font1 size=\"12\" font=\"微软雅黑\" bold=\"1\" color=\"" + std::u16string(colour) +
         u"\">" + std::u16string(text) + u"</font1>";
}
const std::u16string kOrange = u"#ff9900";
const std::u16string kRed = u"#b82525";
const std::u16string kBlue = u"#5abefe";
const std::u16string kWhite = u"#ffffff";
// kFont is the colour the message-text run takes in the expected chat lines.
const std::u16string kFont = u"#fdfdfd";

std::u16string GiftContent(std::u16string_view n, std::u16string_view gift) {
  // A gift line ends in four runs: fixed words in red, the count in orange, a measure word in red,
  // and the gift name in orange.
  return F(kRed, u"送给主播") + F(kOrange, n) + F(kRed, u"个") + F(kOrange, gift);
}
std::u16string Notice(std::u16string_view prefix, std::u16string_view text) {
  // A notice is two red runs, the prefix and then the text.
  return F(kRed, prefix) + F(kRed, text);
}

struct Case {
  const char* what;
  std::string body;
  std::vector<std::u16string> lines;
};

void ExpectLines(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    ChatWindow window;
    chat::DispatchMessageBody(window.context(), c.body);
    // View waits until the window thread has taken the posted lines, so the comparison sees every
    // line this body added.
    EXPECT_EQ(window.View(), c.lines) << c.what << "\n" << c.body;
  }
}

TEST(Dispatch, ChatBodies) {
  // The unterminated code of 100000 digits is expected back as its first 259 bytes. These are all
  // ASCII, so the UTF-16 text keeps the same length: "[f:" followed by 256 ones.
  const std::string long_codes = "[f:" + std::string(100000, '1');
  // The cases show these rules. code must be a string, and a numeric one yields nothing. An empty
  // or non-string msg yields nothing. uid 15188166 gets a single red run with every tag joined
  // together, and uid 42 (kOwnUid) gets its own tag. A fans tag appears only above level 0. Names
  // and text are escaped, and they end at their first NUL.
  ExpectLines({
      {"plain chat", R"({"code":"100001","speak":{"user":{"name":"A","uid":"7"},"barrage":{"msg":"hi"}}})",
       {F(kOrange, u"") + F(kBlue, u"A") + F(kOrange, u"") + F(kFont, u"hi")}},
      {"numeric code", R"({"code":100001,"speak":{"user":{"name":"A","uid":"7"},"barrage":{"msg":"hi"}}})", {}},
      {"empty msg", R"({"code":"100001","speak":{"user":{"name":"A"},"barrage":{"msg":""}}})", {}},
      {"no msg", R"({"code":"100001","speak":{"user":{"name":"A"},"barrage":{}}})", {}},
      {"super admin, empty msg",
       R"({"code":"100001","speak":{"user":{"name":"S","uid":"15188166"},"barrage":{"msg":""}}})", {}},
      {"super admin",
       R"({"code":"100001","speak":{"user":{"name":"S","uid":"15188166","level":"3"},"fans":{"name":"X","level":"0"},
           "extend":{"is_guard":"1","noble_info":{"level":"7"}},"badge":[{"name":"B"}],"barrage":{"msg":"yo"}}})",
       {F(kRed, u"[超管]S[守护骑士][X0级][Lv3级][B]yo")}},
      {"room owner", R"({"code":"100001","speak":{"user":{"name":"O","uid":"9"},"extend":{"is_zb":"1","is_fg":"1"},"barrage":{"msg":"m"}}})",
       {F(kOrange, u"[房主]") + F(kRed, u"O") + F(kOrange, u"") + F(kFont, u"m")}},
      {"own account", R"({"code":"100001","speak":{"user":{"name":"me","uid":"42"},"barrage":{"msg":"m"}}})",
       {F(kOrange, u"[自己]") + F(kBlue, u"me") + F(kOrange, u"") + F(kFont, u"m")}},
      {"tags in order, fans only above level 0",
       R"({"code":"100001","speak":{"user":{"name":"T","uid":"8","level":12},"fans":{"name":"X","level":"2"},
           "extend":{"is_guard":2,"noble_info":{"level":"7"}},"badge":[{"name":"B"}],"barrage":{"msg":"m"}}})",
       {F(kOrange, u"") + F(kBlue, u"T") + F(kOrange, u"[守护王子][皇帝][X2级][Lv12级][B]") + F(kFont, u"m")}},
      {"fans level 0 hidden", R"({"code":"100001","speak":{"user":{"name":"T","uid":"8"},"fans":{"name":"X","level":0},"barrage":{"msg":"m"}}})",
       {F(kOrange, u"") + F(kBlue, u"T") + F(kOrange, u"") + F(kFont, u"m")}},
      {"emoticons and escaping", R"({"code":"100001","speak":{"user":{"name":"<b>","uid":"8"},"barrage":{"msg":"a<b&[f:0]"}}})",
       {F(kOrange, u"") + F(kBlue, u"&lt;b&gt;") + F(kOrange, u"") + F(kFont, u"a&lt;b&amp;[微笑]")}},
      {"object fields read as empty", R"({"code":"100001","speak":{"user":{"name":{"x":1},"uid":[1]},"barrage":{"msg":"m"}}})",
       {F(kOrange, u"") + F(kBlue, u"") + F(kOrange, u"") + F(kFont, u"m")}},
      {"a text ends at its first NUL", R"({"code":"100001","speak":{"user":{"name":"A\u0000<","uid":"7"},"barrage":{"msg":"a\u0000<b"}}})",
       {F(kOrange, u"") + F(kBlue, u"A") + F(kOrange, u"") + F(kFont, u"a")}},
      {"object msg reads as empty", R"({"code":"100001","speak":{"user":{"name":"A"},"barrage":{"msg":{"a":"b"}}}})", {}},
      {"long code run", R"({"code":"100001","speak":{"user":{"name":"A","uid":"7"},"barrage":{"msg":")" + long_codes + R"("}}})",
       {F(kOrange, u"") + F(kBlue, u"A") + F(kOrange, u"") + F(kFont, win::Utf8ToUtf16(long_codes.substr(0, 259)))}},
  });
}

TEST(Dispatch, GiftAndBeanLines) {
  // A count is required: send_count "2x" reads as 2, and a missing count gives no line. Code
  // 300002 shows only for cid 456 (kRoom), given as a string or a number, or when cid is absent or
  // of another type, and it then shows no platform notice. Upgrade members add one notice line
  // each. The tag order differs between the beans cases.
  ExpectLines({
      {"beans", R"({"code":"300005","beans":{"user":{"name":"C","uid":"8"},"bean":{"count":"5"}}})",
       {F(kBlue, u"C") + F(kOrange, u"") + GiftContent(u"5", u"仙豆")}},
      {"beans without count", R"({"code":"300005","beans":{"user":{"name":"C"},"bean":{}}})", {}},
      {"beans tags without fans: noble before guard",
       R"({"code":"300005","beans":{"user":{"name":"C","uid":"8"},"extend":{"is_guard":"1","noble_info":{"level":"1"}},"bean":{"count":1},
           "upgrade":{"platform":{"level":"9"}}}})",
       {F(kBlue, u"C") + F(kOrange, u"[侠客][守护骑士]") + GiftContent(u"1", u"仙豆"),
        Notice(u"动态：", u"恭喜C升级到Lv9")}},
      {"beans from a super administrator",
       R"({"code":"300005","beans":{"user":{"name":"S","uid":"1870709"},"fans":{"name":"F","level":"1"},"extend":{"is_guard":"1","noble_info":{"level":"1"}},"bean":{"count":"2"}}})",
       {F(kOrange, u"[超管]") + F(kBlue, u"S") + F(kOrange, u"[守护骑士][侠客][F1级]") + GiftContent(u"2", u"仙豆")}},
      {"gift: manager, not owner", R"({"code":"300001","gift":{"user":{"name":"A","uid":"8"},"extend":{"is_fg":"1","is_zb":"1"},
           "gift":{"send_count":"3","name":"花"},"upgrade":{"fans":{"info":{"name":"F","level":"4"}},"platform":{"level":"10"}}}})",
       {F(kOrange, u"[房管]") + F(kBlue, u"A") + F(kOrange, u"") + GiftContent(u"3", u"花"),
        Notice(u"动态：", u"恭喜A升级到F4级"), Notice(u"动态：", u"恭喜A升级到Lv10")}},
      {"gift without count", R"({"code":"300001","gift":{"user":{"name":"A"},"gift":{"name":"花"}}})", {}},
      {"own-room gift, other room", R"({"code":"300002","gift":{"user":{"name":"A"},"channel":{"cid":"123"},"gift":{"send_count":"1","name":"花"}}})", {}},
      {"own-room gift, numeric other room", R"({"code":"300002","gift":{"user":{"name":"A"},"channel":{"cid":123},"gift":{"send_count":"1","name":"花"}}})", {}},
      {"own-room gift, own room, no platform notice",
       R"({"code":"300002","gift":{"user":{"name":"A"},"channel":{"cid":456},"gift":{"send_count":"1","name":"花"},"upgrade":{"platform":{"level":"3"}}}})",
       {F(kBlue, u"A") + F(kOrange, u"") + GiftContent(u"1", u"花")}},
      {"own-room gift without cid", R"({"code":"300002","gift":{"user":{"name":"A"},"gift":{"send_count":"1","name":"花"}}})",
       {F(kBlue, u"A") + F(kOrange, u"") + GiftContent(u"1", u"花")}},
      {"own-room gift, cid of another type counts as absent",
       R"({"code":"300002","gift":{"user":{"name":"A"},"channel":{"cid":{"v":1}},"gift":{"send_count":"1","name":"花"}}})",
       {F(kBlue, u"A") + F(kOrange, u"") + GiftContent(u"1", u"花")}},
      {"gift names are escaped", R"({"code":"300001","gift":{"user":{"name":"A&B"},"gift":{"send_count":"2x","name":"</font1>"}}})",
       {F(kBlue, u"A&amp;B") + F(kOrange, u"") + GiftContent(u"2", u"&lt;/font1&gt;")}},
  });
}

TEST(Dispatch, WelcomeAndNotices) {
  // A welcome needs a join member, under either 400001 or 400011. System types 101, 102 and 100
  // (the last in the comments case below), 200 and 201 each give a notice, and 103 gives none. A
  // noble notice needs cid 456, and is_xf, given as a string or a number, picks the wording.
  // noble_info level 9 yields an empty title.
  ExpectLines({
      {"welcome", R"({"code":"400001","join":{"user":{"name":"J","uid":"8","level":"2"},"extend":{"is_zb":"1"}}})",
       {F(kWhite, u"欢迎") + F(kOrange, u"[房主]") + F(kBlue, u"J") + F(kOrange, u"[Lv2级]") + F(kWhite, u"进入直播间")}},
      {"welcome without a name", R"({"code":"400011","join":{}})",
       {F(kWhite, u"欢迎") + F(kBlue, u"") + F(kOrange, u"") + F(kWhite, u"进入直播间")}},
      {"welcome without join member", R"({"code":"400010","speak":{}})", {}},
      {"guard with fans upgrade",
       R"({"code":"500001","guard":{"user":{"name":"B"},"anchor":{"name":"Q"},"upgrade":{"fans":{"info":{"name":"F","level":"5"}}}}})",
       {Notice(u"系统提示：", u"B为Q开通守护骑士"), Notice(u"动态：", u"恭喜B升级到F5级")}},
      {"guard prince", R"({"code":"500002","guard":{"user":{"name":"B"},"anchor":{"name":"Q"}}})",
       {Notice(u"系统提示：", u"B为Q开通守护王子")}},
      {"muted", R"({"code":"900001","system":{"user":{"name":"X"},"system":{"type":"102"}}})",
       {Notice(u"动态：", u"X已被禁言")}},
      {"manager as number", R"({"code":"900001","system":{"user":{"name":"X"},"system":{"type":200}}})",
       {Notice(u"动态：", u"X已被设置为房管")}},
      {"manager revoked", R"({"code":"900001","system":{"user":{"name":"X"},"system":{"type":"201"}}})",
       {Notice(u"动态：", u"X已被取消房管权限")}},
      {"unmuted", R"({"code":"900001","system":{"user":{"name":"X"},"system":{"type":"101"}}})",
       {Notice(u"动态：", u"X已被取消禁言")}},
      {"unknown type", R"({"code":"900001","system":{"user":{"name":"X"},"system":{"type":"103"}}})", {}},
      {"noble renewal", R"({"code":"800004","noble":{"cid":"456","is_xf":"1","noble_info":{"level":"7"},"user":{"name":"N"}}})",
       {Notice(u"动态：", u"N在本直播间续费了【皇帝】贵族")}},
      {"noble opening", R"({"code":"800005","noble":{"cid":456,"is_xf":0,"noble_info":{"level":"2"},"user":{"name":"N"}}})",
       {Notice(u"动态：", u"N在本直播间开通了【骑士】贵族")}},
      {"noble opening without is_xf", R"({"code":"800005","noble":{"cid":"456","noble_info":{"level":"9"},"user":{"name":"N"}}})",
       {Notice(u"动态：", u"N在本直播间开通了【】贵族")}},
      {"noble for another room", R"({"code":"800004","noble":{"cid":"457","is_xf":"1","user":{"name":"N"}}})", {}},
  });
}

TEST(Dispatch, BodiesThatProduceNothing) {
  // One hundred thousand nested arrays have to be turned away without a line. The last case shows
  // that the parser accepts both comment styles.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  ExpectLines({
      {"not json", "{\"code\":\"100001\",", {}},
      {"array root", R"([{"code":"100001"}])", {}},
      {"no code", R"({"speak":{"user":{"name":"A"},"barrage":{"msg":"m"}}})", {}},
      {"unknown code", R"({"code":"123","speak":{"user":{"name":"A"},"barrage":{"msg":"m"}}})", {}},
      {"co-streaming without handler", R"({"code":"600001","conMic":{}})", {}},
      {"nesting too deep", deep, {}},
      {"comments allowed", "// c\n{\"code\":\"900001\",/* c */\"system\":{\"user\":{\"name\":\"X\"},\"system\":{\"type\":\"100\"}}}",
       {Notice(u"动态：", u"X已被禁言")}},
  });
}

class RecordingCoStreaming : public chat::CoStreamingHandler {
 public:
  // Records each code it is given and checks that the root reaches it as an object.
  void HandleCoStreamingBody(chat::ChatContext&, int32_t code, const Json::Value& root) override {
    codes.push_back(code);
    EXPECT_TRUE(root.isObject());
  }
  std::vector<int32_t> codes;
};

TEST(Dispatch, CoStreamingAndPkCodesGoToTheirHandler) {
  ChatWindow window;
  RecordingCoStreaming handler;
  window.context().co_streaming = &handler;
  for (const char* code : {"600001", "400003", "600002", "400004", "400005", "400006", "400007", "400008"}) {
    // Each body carries only its code, so no case builds a line of its own. 400008 is left out of
    // the expected codes, as the EXPECT_EQ below shows.
    chat::DispatchMessageBody(window.context(), std::string(R"({"code":")") + code + R"("})");
  }
  EXPECT_EQ(handler.codes, (std::vector<int32_t>{600001, 400003, 600002, 400004, 400005, 400006, 400007}));
  EXPECT_TRUE(window.View().empty());
}

// Bodies are joined without escaping, so names, gifts and counts passed in here must not contain
// quotes or backslashes.
std::string Gift(const std::string& name, const std::string& gift, const std::string& count) {
  return R"({"code":"300001","gift":{"user":{"name":")" + name + R"("},"gift":{"send_count":")" + count +
         R"(","name":")" + gift + R"("}}})";
}
std::string Beans(const std::string& name, const std::string& count) {
  return R"({"code":"300005","beans":{"user":{"name":")" + name + R"("},"bean":{"count":")" + count + R"("}}})";
}

// Items are compared as plain text, so font markup plays no part in the order or merge checks.
std::vector<std::u16string> PlainItems(chat::ChatContext& context) {
  std::vector<std::u16string> plain;
  for (const auto& item : context.gift_pane.Items()) plain.push_back(chat::MarkupPlainText(item.text()));
  return plain;
}

TEST(Dispatch, GiftPaneKeepsOneItemPerSenderAndGiftAtTheBottom) {
  ChatWindow window;
  auto& context = window.context();
  for (const auto& body : {Gift("A", "玫瑰", "5"), Gift("B", "花", "1"), Gift("A", "玫瑰", "3"),
                           Beans("C", "5"), Gift("AB", "花", "2"), Gift("A", "花束", "1")}) {
    chat::DispatchMessageBody(context, body);
  }
  // Index 0 is a fixed placeholder item. A's second 玫瑰 merges to x8, and A and AB stay separate
  // items. One beans body for C already shows x10: each beans body adds 10, whatever its count,
  // while a gift adds its send_count. An item that has never merged shows no count.
  EXPECT_EQ(PlainItems(context),
            (std::vector<std::u16string>{u"这里显示你收到的礼物", u"B 送给主播 花", u"A 送给主播 玫瑰x8",
                                         u"C 送给主播 仙豆x10", u"AB 送给主播 花x2", u"A 送给主播 花束"}));
  chat::DispatchMessageBody(context, Gift("B", "花", "1"));
  chat::DispatchMessageBody(context, Beans("C", "10"));
  chat::DispatchMessageBody(context, Gift("A", "花束", "abc"));  // no number: counts 0
  // A re-sent item moves to the bottom: B's second 花 gives x2 below AB. C's second beans body
  // gives x20 (10 + 10). The "abc" count adds 0 to 花束, and the merge makes it show x1.
  EXPECT_EQ(PlainItems(context),
            (std::vector<std::u16string>{u"这里显示你收到的礼物", u"A 送给主播 玫瑰x8", u"AB 送给主播 花x2",
                                         u"B 送给主播 花x2", u"C 送给主播 仙豆x20", u"A 送给主播 花束x1"}));
  // ItemText(4) is C's item, because the placeholder takes index 0.
  EXPECT_EQ(context.gift_pane.ItemText(4), chat::GiftItemText(u"C", u"仙豆", 20));
}

TEST(Dispatch, GiftNamedLikeACountStillMergesIntoItsItem) {
  ChatWindow window;
  chat::DispatchMessageBody(window.context(), Gift("A", "Box5", "1"));
  chat::DispatchMessageBody(window.context(), Gift("A", "Box5", "1"));
  // A digit at the end of the gift name is not read as a count, so the second body merges the two
  // into x2.
  EXPECT_EQ(PlainItems(window.context()),
            (std::vector<std::u16string>{u"这里显示你收到的礼物", u"A 送给主播 Box5x2"}));
}

TEST(Dispatch, GiftPaneSumsPastThe32BitRange) {
  ChatWindow window;
  chat::DispatchMessageBody(window.context(), Gift("A", "花", "2147483647"));
  chat::DispatchMessageBody(window.context(), Gift("A", "花", "99999999999"));  // saturates
  // 99999999999 saturates at 2147483647. The sum 4294967294 (twice that value) shows that the
  // total is kept wider than 32-bit signed.
  EXPECT_EQ(PlainItems(window.context()).back(), u"A 送给主播 花x4294967294");
}

TEST(Dispatch, EmbeddedModeQueuesPlainCopies) {
  ChatWindow window;
  auto& context = window.context();
  chat::DispatchMessageBody(context,
                            R"({"code":"100001","speak":{"user":{"name":"A","uid":"7","level":"3"},"barrage":{"msg":"a<b"}}})");
  chat::DispatchMessageBody(context,
                            R"({"code":"100001","speak":{"user":{"name":"S","uid":"1870755"},"barrage":{"msg":"x"}}})");
  chat::DispatchMessageBody(context, R"({"code":"300001","gift":{"user":{"name":"A"},"extend":{"is_fg":"1"},
                                        "gift":{"send_count":"5","name":"玫瑰"}}})");
  chat::DispatchMessageBody(context, Gift("A", "玫瑰", "3"));
  chat::DispatchMessageBody(context, Beans("C", "5"));
  chat::DispatchMessageBody(context, Gift("B", "花", "1"));
  chat::DispatchMessageBody(context, R"({"code":"300005","beans":{"user":{"name":"S","uid":"15188166"},"bean":{"count":"2"}}})");

  std::vector<std::u16string> chat_texts;
  std::vector<uint32_t> chat_colours;
  while (auto entry = window.chat_queue.Front()) {
    chat_texts.push_back(entry->record.chat_text);
    chat_colours.push_back(entry->record.chat_colour);
    window.chat_queue.PopFront(entry->sequence);
  }
  // The broadcaster program shows plain text: chat copies carry the tags run, bean and
  // gift copies the bare role tag (no element it would show as raw text).
  EXPECT_EQ(chat_texts, (std::vector<std::u16string>{u"[Lv3级]A:a<b", u"[房管]A:送给主播5个玫瑰",
                                                     u"A:送给主播3个玫瑰", u"C:送给主播5个仙豆",
                                                     u"B:送给主播1个花", u"[超管]S:送给主播2个仙豆"}));
  // The copy colours are ARGB with full alpha: chat text in the kFont colour, gifts and beans in
  // the kOrange colour.
  EXPECT_EQ(chat_colours,
            (std::vector<uint32_t>{0xFFFDFDFD, 0xFFFF9900, 0xFFFF9900, 0xFFFF9900, 0xFFFF9900, 0xFFFF9900}));

  std::vector<std::u16string> gift_texts;
  while (auto entry = window.gift_queue.Front()) {
    gift_texts.push_back(entry->record.gift_text);
    EXPECT_EQ(entry->record.gift_colour, 0xFFFF9900u);
    window.gift_queue.PopFront(entry->sequence);
  }
  // The gift queue holds the running pane totals (x5, then x8) rather than the per-body counts.
  // B's single 花 shows no count, and S's beans show x10 like C's.
  EXPECT_EQ(gift_texts, (std::vector<std::u16string>{u"A送给主播玫瑰x5", u"A送给主播玫瑰x8",
                                                     u"C送给主播仙豆x10", u"B送给主播花", u"S送给主播仙豆x10"}));
}

TEST(Dispatch, StandaloneModeQueuesNothing) {
  ChatWindow window(chat::RunMode::kStandalone);
  chat::DispatchMessageBody(window.context(),
                            R"({"code":"100001","speak":{"user":{"name":"A","uid":"7"},"barrage":{"msg":"m"}}})");
  chat::DispatchMessageBody(window.context(), Gift("A", "花", "2"));
  // Both lines still reach the view in standalone mode; only the queues stay empty.
  EXPECT_EQ(window.View().size(), 2u);
  EXPECT_EQ(window.chat_queue.Size(), 0u);
  EXPECT_EQ(window.gift_queue.Size(), 0u);
}

TEST(Dispatch, SystemNoticeOnlyForWParam2) {
  ChatWindow window;
  const std::string text = "成功连接直播间";
  // lParam carries a UTF-8 C string. With wparam 1 the call returns 0 and shows nothing.
  EXPECT_EQ(win::SendMessage(window.hwnd(), qrba::kMsgSystemNotice, 1,
                             reinterpret_cast<win::LPARAM>(text.c_str())), 0);
  EXPECT_TRUE(window.View().empty());
  EXPECT_EQ(win::SendMessage(window.hwnd(), qrba::kMsgSystemNotice, 2,
                             reinterpret_cast<win::LPARAM>(text.c_str())), 1);
  // Only wparam 2 returns 1, shows a red notice, and queues a copy whose colour is kRed with full
  // alpha.
  EXPECT_EQ(window.View(), (std::vector<std::u16string>{Notice(u"系统消息:", u"成功连接直播间")}));
  ASSERT_EQ(window.chat_queue.Size(), 1u);
  EXPECT_EQ(window.chat_queue.Front()->record.chat_text, u"系统消息:成功连接直播间");
  EXPECT_EQ(window.chat_queue.Front()->record.chat_colour, 0xFFB82525u);
}

TEST(Dispatch, FontCopiesApplyToLinesBuiltAfterTheChange) {
  ChatWindow window;
  // display.Set takes effect on lines built after it, so the message run of the next body carries
  // size 20 and the new colour.
  window.context().display.Set(20, u"#00ff00");
  chat::DispatchMessageBody(window.context(),
                            R"({"code":"100001","speak":{"user":{"name":"A","uid":"7"},"barrage":{"msg":"m"}}})");
  ASSERT_EQ(window.View().size(), 1u);
  EXPECT_NE(window.View()[0].find(u"<font1 size=\"20\" font=\"微软雅黑\" bold=\"1\" color=\"#00ff00\">m</font1>"),
            std::u16string::npos);
}

}  // namespace
