/*
 * Builds the bodies of a raid flood from a running number n and a send time, so body n always has
 * the same kind and sender. FloodBody picks the kind from n mod 20: slots 0 to 14 are chat, 15 to
 * 17 welcomes, 18 and 19 gifts. Sender derives every tag in a body from n, which is why runs
 * repeat. FloodStep turns the flood options into one repeat step of the push scenario, carrying
 * the rate, the body count and the gift-sender pool size.
 */
#include "tools/platform-sim/flood_mix.h"

#include <array>

namespace qr::sim {
namespace {

// What viewers type in a raid: short cheers, emoticon codes, the odd longer sentence.
constexpr std::array<const char*, 8> kChatTexts = {
    "主播好厉害[f:13][f:0] 666",
    "来了来了[f:79]",
    "哈哈哈哈哈哈哈[f:20][f:20]",
    "这波操作可以的，主播加油！[f:42]",
    "前排围观[f:16]",
    "666666666",
    "从隔壁直播间过来的，大家好[f:99][f:63]",
    "主播今天唱什么歌呀？点一首[f:66]",
};
constexpr std::array<const char*, 4> kGiftNames = {"玫瑰", "棒棒糖", "飞机", "火箭"};

std::string Digits(int64_t v) { return std::to_string(v); }

// Level, fans, guard and noble tags as the push server sends them.
std::string Sender(const std::string& name, int64_t uid, int64_t n) {
  return R"("user":{"name":")" + name + R"(","uid":")" + Digits(uid) + R"(","level":")" +
         Digits(1 + n % 40) + R"("},"fans":{"name":"小Q团","level":")" + Digits(1 + n % 12) +
         R"("},"extend":{"is_guard":")" + Digits(n % 9 == 0 ? 1 : 0) +
         R"(","is_fg":"0","is_zb":"0","noble_info":{"level":")" + Digits(n % 7) +
         R"("}},"badge":[{"name":"勋章"}])";
}

}  // namespace

std::string FloodBody(int64_t n, int64_t t_us, int gift_senders) {
  // For example, n = 37 gives slot 17, a welcome, and n = 38 gives slot 18, a gift.
  const int64_t slot = n % 20;
  const std::string stamp = "@" + Digits(t_us);
  if (slot < kFloodChatPer20) {
    // Chat viewers cycle through 5000 names and uids, so a long flood shows repeat viewers.
    const int64_t viewer = n % 5000;
    return R"({"code":"100001","speak":{)" + Sender("观众" + Digits(viewer), 200000 + viewer, n) +
           R"(,"barrage":{"msg":")" + kChatTexts[static_cast<size_t>(n % kChatTexts.size())] + " " +
           stamp + R"("}}})";
  }
  if (slot < kFloodChatPer20 + kFloodWelcomePer20) {
    return R"({"code":"400001","join":{)" + Sender("新朋友" + stamp, 300000 + n % 5000, n) + "}}";
  }
  // Keeps the modulo below from dividing by zero when the pool size is zero or negative.
  const int64_t pool = gift_senders > 0 ? gift_senders : 1;
  // The sender changes once per block of 20 bodies, so both gift slots of a block share a sender.
  // With pool 200, n = 4018 gives block 200 and sender 0.
  const int64_t sender = (n / 20) % pool;
  const std::string name = "土豪" + Digits(sender);
  // One block in ten sends beans instead of a gift. For example, n = 18 (block 0) and n = 218
  // (block 10) are beans.
  if ((n / 20) % 10 == 0) {
    return R"({"code":"300005","beans":{)" + Sender(name, 100000 + sender, n) +
           R"(,"bean":{"count":"10"}}})";
  }
  // The gift name and its send_count (1 to 5) also change only once per block.
  const char* gift = kGiftNames[static_cast<size_t>((n / 20) % kGiftNames.size())];
  return R"({"code":"300001","gift":{)" + Sender(name, 100000 + sender, n) +
         R"(,"gift":{"send_count":")" + Digits(1 + (n / 20) % 5) + R"(","name":")" + gift + R"("}}})";
}

ScenarioStep FloodStep(const FloodOptions& flood) {
  ScenarioStep step;
  step.kind = ScenarioStep::Kind::kRepeat;
  step.after_ms = 200;  // the joined notice and the heartbeat start first
  step.rate = flood.rate;
  // Truncates toward zero: a rate of 2.5 over 3 seconds gives 7 bodies.
  step.repeat = static_cast<int64_t>(flood.rate * static_cast<double>(flood.seconds));
  step.flood_gift_senders = flood.gift_senders > 0 ? flood.gift_senders : 1;
  return step;
}

}  // namespace qr::sim
