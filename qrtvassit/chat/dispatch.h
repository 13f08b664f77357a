// From a message body to what the streamer sees: parse, select by "code", build and
// append the lines, feed the gift pane, the ledger and the line queues.
#pragma once

#include <json/reader.h>
#include <json/value.h>

#include <memory>
#include <string_view>

namespace qr::chat {

struct ChatContext;

// A JSON reader with comments allowed; one per thread (not shareable).
class BodyParser {
 public:
  BodyParser();
  ~BodyParser();
  BodyParser(const BodyParser&) = delete;
  BodyParser& operator=(const BodyParser&) = delete;

  // False when the body is no JSON (nesting too deep included); never throws.
  bool Parse(std::string_view body, Json::Value& root);

 private:
  std::unique_ptr<Json::CharReader> reader_;
};

// Handles one body. Bodies that are no JSON object, have no string "code" or a code
// outside the table produce nothing. Takes the dispatcher lock where lines are built.
void DispatchMessageBody(ChatContext& context, std::string_view body, BodyParser& parser);
void DispatchMessageBody(ChatContext& context, std::string_view body);

}  // namespace qr::chat
