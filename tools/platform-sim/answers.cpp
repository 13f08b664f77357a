/*
 * Holds canned HTTP answers, each path keyed to an ordered list. Find returns the first answer
 * whose "when" conditions all match the request's parameters, as looked up through the caller's
 * callback. Defaults supplies built-in answers. LoadFile reads a JSON file and swaps in each
 * endpoint it names, wholesale, over what is already held.
 */
#include "tools/platform-sim/answers.h"

#include <json/json.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "tools/platform-sim/journal.h"

namespace qr::sim {
namespace {

constexpr char kHtml[] = "text/html; charset=utf-8";

// Only the body and conditions are set; the content type stays at CannedAnswer's default.
CannedAnswer JsonAnswer(std::string body, std::map<std::string, std::string> when = {}) {
  CannedAnswer a;
  a.body = std::move(body);
  a.when = std::move(when);
  return a;
}

CannedAnswer HtmlAnswer(std::string body) {
  CannedAnswer a;
  a.content_type = kHtml;
  a.body = std::move(body);
  return a;
}

// Checks each member's type before storing it and fails with the first problem found. Members that
// are absent keep CannedAnswer's own values, except the HTTP status and delay.
bool ReadAnswer(const Json::Value& v, CannedAnswer& a, std::string& error) {
  if (!v.isObject()) {
    error = "an answer must be an object";
    return false;
  }
  if (v.isMember("when")) {
    const Json::Value& when = v["when"];
    if (!when.isObject()) {
      error = "\"when\" must be an object";
      return false;
    }
    for (const std::string& key : when.getMemberNames()) {
      const Json::Value& want = when[key];
      if (!want.isString() && !want.isNumeric()) {
        error = "\"when\" values must be texts or numbers";
        return false;
      }
      // Numbers are kept as their text, so "when": {"cid": 123} matches a parameter "123".
      a.when[key] = want.asString();
    }
  }
  // "raw" wins over "body" and makes the type plain text. A "content_type" member, read next,
  // still overrides that type.
  if (v.isMember("raw")) {
    if (!v["raw"].isString()) {
      error = "\"raw\" must be a text";
      return false;
    }
    a.body = v["raw"].asString();
    a.content_type = "text/plain; charset=utf-8";
  } else if (v.isMember("body")) {
    // A JSON body is stored as compact text, whatever layout it had in the file.
    a.body = CompactJson(v["body"]);
  }
  if (v.isMember("content_type")) {
    if (!v["content_type"].isString()) {
      error = "\"content_type\" must be a text";
      return false;
    }
    a.content_type = v["content_type"].asString();
  }
  for (const char* key : {"http_status", "delay_ms"}) {
    if (!v.isMember(key)) continue;
    // Both must be non-negative ints. The status's range is checked after the defaults are
    // applied.
    if (!v[key].isInt() || v[key].asInt() < 0) {
      error = std::string("\"") + key + "\" must be a whole number";
      return false;
    }
  }
  // Absent members give status 200 and no delay.
  a.http_status = v.get("http_status", 200).asInt();
  a.delay_ms = v.get("delay_ms", 0).asInt();
  if (a.http_status < 100 || a.http_status > 599) {
    error = "\"http_status\" must lie in 100..599";
    return false;
  }
  return true;
}

}  // namespace

Answers Answers::Defaults() {
  Answers d;
  auto& m = d.by_path_;
  m["/channels/channelDetail"] = {
      JsonAnswer(R"({"status":1,"message":"success","data":{"cid":"123","uid":"702","room_number":"666666",)"
           R"("username":"主播小Q","title":"小Q的直播间","views":"23456","is_live":"1"}})",
           {{"cid", "123"}}),
      JsonAnswer(R"({"status":0,"message":"房间不存在","data":[]})"),
  };
  m["/chatnew/msg"] = {JsonAnswer(R"({"code":200})")};
  m["/ajax/goimConf"] = {JsonAnswer(R"({"status":1,"host":"ws://127.0.0.1:{ws_port}/sub"})")};
  m["/channels/getCidbyRoomNumber"] = {
      JsonAnswer(R"({"status":"1","message":"success","data":"123"})", {{"room_number", "666666"}}),
      JsonAnswer(R"({"status":"0","message":"房间号不存在","data":""})"),
  };
  m["/connectmic/respondCon"] = {JsonAnswer(R"({"status":1,"message":"已拒绝连麦请求","data":[]})")};
  m["/anchorPK/respondPK"] = {
      JsonAnswer(R"({"status":1,"message":"已接受PK邀请，PK即将开始","data":[]})", {{"response", "1"}}),
      JsonAnswer(R"({"status":1,"message":"已拒绝PK邀请","data":[]})"),
  };
  m["/anchorPK/closePK"] = {JsonAnswer(R"({"status":1,"message":"PK已结束","data":[]})")};
  m["/anchorPK/closePunishTime"] = {JsonAnswer(R"({"status":1,"message":"惩罚时间已结束","data":[]})")};
  m["/channels/getConmicInfo"] = {JsonAnswer(R"({"status":1,"message":"success","data":{"is_pk":0}})")};
  m["/help/detail"] = {HtmlAnswer(
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>帮助中心</title></head>"
      "<body><h1>帮助中心</h1><p>DirectX 运行库手动下载：请从微软官方网站下载 DirectX "
      "最终用户运行时 Web 安装程序，安装后重新启动直播工具。</p></body></html>\n")};
  return d;
}

bool Answers::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const std::string s = text.str();
  std::string parse_error;
  bool parsed = false;
  // Parsing is guarded with try, and any exception's text is reported like a parse error.
  try {
    parsed = reader->parse(s.data(), s.data() + s.size(), &root, &parse_error);
  } catch (const std::exception& e) {
    parse_error = e.what();
  }
  if (!parsed || !root.isObject()) {
    error = path + ": not a JSON object" + (parse_error.empty() ? "" : ": " + parse_error);
    return false;
  }
  // Answers are gathered here first, so a bad entry leaves by_path_ exactly as it was.
  std::map<std::string, std::vector<CannedAnswer>> loaded;
  for (const std::string& endpoint : root.getMemberNames()) {
    const Json::Value& v = root[endpoint];
    std::vector<CannedAnswer>& list = loaded[endpoint];
    // A single answer object is treated as a list of one.
    Json::Value items = v;
    if (!v.isArray()) {
      items = Json::Value(Json::arrayValue);
      items.append(v);
    }
    for (const Json::Value& item : items) {
      CannedAnswer a;
      if (!ReadAnswer(item, a, error)) {
        error = path + ": " + endpoint + ": " + error;
        return false;
      }
      list.push_back(std::move(a));
    }
  }
  // Each endpoint in the file replaces its whole list. Endpoints the file does not name keep their
  // earlier answers.
  for (auto& [endpoint, list] : loaded) by_path_[endpoint] = std::move(list);
  return true;
}

// Returns null for an unknown path or when no answer matches. An answer with no conditions matches
// any request. The pointer stays valid only while by_path_ is unchanged.
const CannedAnswer* Answers::Find(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::string&)>& param) const {
  const auto it = by_path_.find(path);
  if (it == by_path_.end()) return nullptr;
  for (const CannedAnswer& a : it->second) {
    bool match = true;
    for (const auto& [key, want] : a.when) {
      const std::optional<std::string> got = param(key);
      // A parameter the request lacks fails the match just as a different value does.
      if (!got || *got != want) {
        match = false;
        break;
      }
    }
    if (match) return &a;
  }
  return nullptr;
}

}  // namespace qr::sim
