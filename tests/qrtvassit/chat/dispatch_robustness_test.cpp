// Bodies from outside in any shape: every field of every kind replaced by every JSON
// type, and randomly damaged bodies. Nothing may crash (the sanitizer build checks the
// memory side), every line shown must still parse as the chat view parses it, and
// every line queued for the broadcaster program must fit its record.
#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qrtvassit/chat/dispatch.h"
#include "qrtvassit/chat/markup_text.h"
#include "tests/qrtvassit/chat/chat_window.h"

using namespace qr;

namespace {

using chattest::ChatWindow;

// One complete body per kind, every field the dispatcher reads present.
const char* const kBodies[] = {
    R"({"code":"100001","speak":{"user":{"name":"A","uid":"15188166","level":"3"},"fans":{"name":"F","level":"2"},
        "extend":{"is_guard":"1","is_fg":"1","is_zb":"1","noble_info":{"level":"7"}},"badge":[{"name":"B"}],
        "barrage":{"msg":"hi[f:1]"}}})",
    R"({"code":"100001","speak":{"user":{"name":"A","uid":"7","level":"3"},"fans":{"name":"F","level":"2"},
        "extend":{"is_guard":"2","is_fg":"1","is_zb":"1","noble_info":{"level":"7"}},"badge":[{"name":"B"}],
        "barrage":{"msg":"hi[f:1]"}}})",
    R"({"code":"300005","beans":{"user":{"name":"C","uid":"1870709","level":"1"},"fans":{"name":"F","level":"1"},
        "extend":{"is_guard":"1","noble_info":{"level":"2"}},"badge":[{"name":"B"}],"bean":{"count":"5"},
        "upgrade":{"platform":{"level":"9"}}}})",
    R"({"code":"300001","gift":{"user":{"name":"G","uid":"8","level":"4"},"fans":{"name":"F","level":"3"},
        "extend":{"is_guard":"1","is_fg":"1","noble_info":{"level":"3"}},"badge":[{"name":"B"}],
        "gift":{"send_count":"3","name":"花"},"upgrade":{"fans":{"info":{"name":"F","level":"4"}},"platform":{"level":"10"}}}})",
    R"({"code":"300002","gift":{"user":{"name":"G","uid":"8"},"channel":{"cid":"456"},
        "gift":{"send_count":"2","name":"花"},"upgrade":{"fans":{"info":{"name":"F","level":"4"}}}}})",
    R"({"code":"400001","join":{"user":{"name":"J","uid":"15188171","level":"2"},"fans":{"name":"F","level":"1"},
        "extend":{"is_guard":"2","is_zb":"1","noble_info":{"level":"5"}},"badge":[{"name":"B"}]}})",
    R"({"code":"500002","guard":{"user":{"name":"B"},"anchor":{"name":"Q"},"upgrade":{"fans":{"info":{"name":"F","level":"5"}}}}})",
    R"({"code":"900001","system":{"user":{"name":"X"},"system":{"type":"200"}}})",
    R"({"code":"800004","noble":{"cid":"456","is_xf":"1","noble_info":{"level":"7"},"user":{"name":"N"}}})",
};

Json::Value Parse(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  // A failed parse is reported, and the value is still returned, possibly null. Only the fixed
  // kBodies go through here.
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
  return value;
}

std::string Write(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  // Empty indentation makes the writer emit each body as compact single-line JSON.
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

std::vector<Json::Value> Replacements() {
  std::string markup_run;
  // Four hundred repeats of markup closers, entity and quote characters and non-ASCII UTF-8 bytes
  // give a long string that has to be escaped and then cut down to fit a record.
  for (int i = 0; i < 400; ++i) markup_run += "</font1><&>'\"\xC3\xA9\xF0\x9F\x98\x80";
  // This covers each JSON type plus edge values: doubles at the extremes, both 64-bit integer
  // limits, an empty string, text that looks like markup, an unterminated emoticon code 5000
  // digits long, and a digit string too large for 64 bits. With the object and the array below
  // there are 15 replacements.
  std::vector<Json::Value> values = {
      Json::Value(Json::objectValue), Json::Value(Json::arrayValue), Json::Value(Json::nullValue),
      Json::Value(true), Json::Value(-1.5), Json::Value(1e308),
      Json::Value(Json::Int64(INT64_MIN)), Json::Value(Json::UInt64(UINT64_MAX)),
      Json::Value(""), Json::Value("<b>&amp;"), Json::Value(markup_run),
      Json::Value("[f:" + std::string(5000, '9')), Json::Value("99999999999999999999"),
  };
  // The object and array replacements carry markup characters, so a branch that gets replaced
  // still holds text that must be escaped.
  Json::Value object;
  object["name"] = "<x>";
  object["level"] = "&";
  values.push_back(object);
  Json::Value array;
  array.append("<");
  array.append(object);
  values.push_back(array);
  return values;
}

// Calls `visit` with every value below the root ("code" excepted), objects and arrays
// included, so both leaves and whole branches get replaced.
void ForEachField(Json::Value& value, bool root, const std::function<void(Json::Value&)>& visit) {
  if (value.isObject()) {
    for (const auto& name : value.getMemberNames()) {
      // Only the top-level "code" is skipped, so every body still dispatches as its own kind. A
      // nested member called "code" would still be replaced.
      if (root && name == "code") continue;
      // visit runs before the descent, so after a branch is replaced the walk goes into the
      // replacement. Its indices are then higher than the target, and only the index equal to the
      // target is changed.
      visit(value[name]);
      ForEachField(value[name], false, visit);
    }
  } else if (value.isArray()) {
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
      visit(value[i]);
      ForEachField(value[i], false, visit);
    }
  }
}

// Dispatches `body` and checks what came out.
class Checker {
 public:
  void Dispatch(const std::string& body) {
    // The count is taken before dispatch so that only the lines this body added are checked.
    const size_t shown_before = window_.ShownCount();
    chat::DispatchMessageBody(window_.context(), body, parser_);
    for (const auto& line : window_.ShownSince(shown_before)) {
      // Each new line must give non-empty plain text. An empty result counts as a line the chat
      // view could not parse.
      ASSERT_FALSE(chat::MarkupPlainText(line).empty()) << "line does not parse:\n" << body;
    }
    // Both queues are drained after every body, so each size check covers this body alone and the
    // queues do not grow over thousands of rounds. 259 code units is the limit the records are
    // checked against.
    while (auto entry = window_.chat_queue.Front()) {
      ASSERT_LE(entry->record.chat_text.size(), 259u) << body;
      window_.chat_queue.PopFront(entry->sequence);
    }
    while (auto entry = window_.gift_queue.Front()) {
      ASSERT_LE(entry->record.gift_text.size(), 259u) << body;
      window_.gift_queue.PopFront(entry->sequence);
    }
  }
  size_t LinesShown() { return window_.ShownCount(); }

 private:
  // One window and one parser are reused for every body, so each body runs against whatever state
  // the earlier ones left behind.
  ChatWindow window_;
  chat::BodyParser parser_;
};

TEST(DispatchRobustness, EveryFieldOfEveryKindInEveryType) {
  Checker checker;
  const auto replacements = Replacements();
  for (const char* text : kBodies) {
    const Json::Value original = Parse(text);
    size_t fields = 0;
    // Fields are counted first on a copy, which fixes how many positions there are. For the
    // "900001" body the sorted walk finds the system member, the inner system, type, user and
    // name: 5 fields times 15 replacements gives 75 dispatches.
    Json::Value counting = original;
    ForEachField(counting, true, [&](Json::Value&) { ++fields; });
    for (size_t field = 0; field < fields; ++field) {
      for (const auto& replacement : replacements) {
        Json::Value body = original;
        size_t index = 0;
        ForEachField(body, true, [&](Json::Value& value) {
          // Only the field-th value visited is overwritten; every other field keeps its original
          // value.
          if (index++ == field) value = replacement;
        });
        checker.Dispatch(Write(body));
        // An ASSERT inside Dispatch only leaves Dispatch, so the test checks for a fatal failure
        // here and stops.
        if (HasFatalFailure()) return;
      }
    }
  }
  // This proves that some bodies with replaced fields still produced lines, so the checks on shown
  // lines actually ran.
  EXPECT_GT(checker.LinesShown(), 0u);
}

TEST(DispatchRobustness, DamagedBodies) {
  Checker checker;
  // The fixed seed makes every run go through the same 3000 damaged bodies.
  std::mt19937 random(20240611);
  // The noise includes JSON punctuation, escapes for a NUL and a lone surrogate, bytes that are
  // not valid UTF-8 or are cut off, an emoticon prefix, and a number that overflows.
  const std::string noise[] = {"<", "&", "\"", "{", "}", "[", "]", ":", ",", "\\", "\\u0000",
                               "\\ud800", "\xFF", "\xE4\xB8", "[f:", "null", "1e999", "-", "0"};
  for (int round = 0; round < 3000; ++round) {
    std::string body = kBodies[random() % std::size(kBodies)];
    const int edits = 1 + static_cast<int>(random() % 4);
    // Erasing can empty the body, and the guard stops the random() % body.size() below from
    // dividing by zero.
    for (int e = 0; e < edits && !body.empty(); ++e) {
      const size_t at = random() % body.size();
      // There are three kinds of edit: insert a noise token, erase 1 to 8 bytes (erase stops at
      // the end), or copy in a slice of up to 31 bytes taken from elsewhere in the body.
      switch (random() % 3) {
        case 0: body.insert(at, noise[random() % std::size(noise)]); break;
        case 1: body.erase(at, 1 + random() % 8); break;
        default: body.insert(at, body.substr(random() % body.size(), random() % 32)); break;
      }
    }
    checker.Dispatch(body);
    if (HasFatalFailure()) return;
  }
}

TEST(DispatchRobustness, DeepNestingInEveryPlace) {
  Checker checker;
  // Fifty thousand levels of arrays, then of objects, are placed both as a user name and as the
  // whole speak member. Only the absence of a crash and the Checker's limits are required; no line
  // is expected.
  for (const std::string open : {"[", "{\"a\":"}) {
    const std::string close = open == "[" ? "]" : "}";
    std::string deep;
    for (int i = 0; i < 50000; ++i) deep += open;
    deep += "1";
    for (int i = 0; i < 50000; ++i) deep += close;
    checker.Dispatch(R"({"code":"100001","speak":{"user":{"name":)" + deep + R"(},"barrage":{"msg":"m"}}})");
    checker.Dispatch(R"({"code":"100001","speak":)" + deep + "}");
  }
}

}  // namespace
