// URL building, percent-encoding, MD5 and the request token.
#include <gtest/gtest.h>

#include <ctime>

#include "common/net/api_token.h"
#include "common/net/api_url.h"
#include "common/net/md5.h"
#include "common/net/percent_encoding.h"
#include "common/net/user_agent.h"

using namespace qr;

namespace {

using net::ApiParam;
using net::Md5Hex;

constexpr char kSalt[] = "TestSalt-0123456";

TEST(Md5, MatchesTheReferenceDigests) {
  // The inputs include the empty string and one with an embedded NUL, which shows Md5Hex hashes
  // the string's full size instead of stopping at the first zero byte.
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
  };
  for (const auto& [input, digest] : cases) EXPECT_EQ(Md5Hex(input), digest) << input;
}

TEST(ApiToken, ConcatenatesValuesByKeyDescendingThenSalt) {
  struct Case {
    std::vector<ApiParam> params;
    std::string concatenated;
  };
  // Each expected string is the values ordered by key, highest first. In the second row the keys
  // sort uid, time, cid, giving 9, 1, 5, and token is dropped.
  const Case cases[] = {
      {{{"cid", "123"}, {"time", "1700000000"}}, "1700000000123"},
      // "token" itself is never signed.
      {{{"cid", "5"}, {"token", "zzz"}, {"uid", "9"}, {"time", "1"}}, "915"},
      // Bytes compare unsigned: a UTF-8 lead byte sorts above 'z'.
      {{{"z", "A"}, {"\xC3\xA9", "B"}}, "BA"},
      // The send-chat keys, given in ascending order, sign in the endpoint's order.
      {{{"cid", "123"}, {"cur_group", "1"}, {"mp_openid", "OID"}, {"msg_level", "channel"},
        {"msg_send_type", "msg"}, {"msg_type", "msg"}, {"refer", "tiklo"}, {"time", "T"}, {"uid", "7"}},
       "7Ttiklomsgmsgchannel" "OID" "1123"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(net::MakeApiToken(c.params, kSalt), Md5Hex(c.concatenated + kSalt)) << c.concatenated;
  }
}

TEST(ApiToken, TimeIsTheCurrentSecondInDecimal) {
  const long long before = std::time(nullptr);
  const std::string t = net::ApiTime();
  const long long after = std::time(nullptr);
  // Ten characters, all digits, means plain decimal seconds with no sign, padding or fraction.
  ASSERT_EQ(t.size(), 10u);
  EXPECT_EQ(t.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_GE(std::stoll(t), before);
  EXPECT_LE(std::stoll(t), after);
}

TEST(ApiUrl, KeepsKeyOrderAndAmpersandsAndEncodesValues) {
  net::ApiUrl detail("http://127.0.0.1:9", "/channels/channelDetail?");
  // Keys are passed with their own separators, so the URL keeps them exactly as given, while the
  // token uses the bare names cid and time.
  detail.Add("cid=", 123).Add("&time=", "1700000000").Sign(kSalt);
  EXPECT_EQ(detail.text(), "http://127.0.0.1:9/channels/channelDetail?cid=123&time=1700000000&token=" +
                               Md5Hex(std::string("1700000000123") + kSalt));

  net::ApiUrl chat("http://h", "/chatnew/msg?");
  // Integers are written in full, INT64_MIN included. In the text value every reserved character,
  // space, percent sign and UTF-8 byte is escaped.
  chat.Add("&uid=", -5).Add("&big=", INT64_MIN).Add("&zero=", 0).Add("&text=", "a&b=c 你好/?+%");
  EXPECT_EQ(chat.text(),
            "http://h/chatnew/msg?&uid=-5&big=-9223372036854775808&zero=0"
            "&text=a%26b%3Dc%20%E4%BD%A0%E5%A5%BD%2F%3F%2B%25");
  // The token is computed over the raw values.
  ASSERT_EQ(chat.params().size(), 4u);
  EXPECT_EQ(chat.params()[3], ApiParam("text", "a&b=c 你好/?+%"));
  chat.Sign(kSalt);
  // Descending key order here is zero, uid, text, big, so the signed string is 0, -5, the raw
  // text, then the minimum value.
  EXPECT_EQ(chat.params().back().second,
            Md5Hex(std::string("0-5a&b=c 你好/?+%-9223372036854775808") + kSalt));
  // "&token=" is 7 characters and an MD5 hex digest is 32, so the token starting at size minus 39
  // means it ends the URL.
  EXPECT_EQ(chat.text().rfind("&token=" + chat.params().back().second), chat.text().size() - 39);
}

TEST(PercentEncoding, DecodesWhatItEncodesAndLeavesBrokenEscapes) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  // Every byte value from 0 to 255 must survive an encode and decode round trip.
  EXPECT_EQ(net::PercentDecode(net::PercentEncode(every_byte)), every_byte);

  // Broken or incomplete escapes stay as written and hex digits may be either case. A plus decodes
  // to a space unless the second argument is false.
  const std::pair<std::string, std::string> cases[] = {
      {"a%26b", "a&b"}, {"%e4%BD%a0", "你"}, {"100%", "100%"}, {"%G1", "%G1"},
      {"%4", "%4"},     {"a+b", "a b"},      {"", ""},
  };
  for (const auto& [encoded, decoded] : cases) EXPECT_EQ(net::PercentDecode(encoded), decoded) << encoded;
  EXPECT_EQ(net::PercentDecode("a+b", false), "a+b");

  // Only the space, the non-ASCII bytes and DEL are escaped; the URL's own delimiters and the
  // already escaped %20 are left alone.
  EXPECT_EQ(net::EscapeUnsafeUrlBytes("http://h/a b?x=你&y=%20\x7F"), "http://h/a%20b?x=%E4%BD%A0&y=%20%7F");
}

TEST(UserAgent, IsTheExecutableNameWithoutFolderOrExtension) {
  // The agent is the part after the last slash with only its last extension removed; a dot in a
  // folder name or at the start of the name does not count.
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/q/QuorinBarrageTool", "QuorinBarrageTool"},
      {"/opt/q/QRLauncher.exe", "QRLauncher"},
      {"/a.b/tool", "tool"},
      {"/x/archive.tar.gz", "archive.tar"},
      {"/x/.hidden", ".hidden"},
      {"plain", "plain"},
  };
  for (const auto& [path, agent] : cases) EXPECT_EQ(net::UserAgentForExecutable(path), agent) << path;
}

}  // namespace
