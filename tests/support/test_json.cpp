/*
 * Parses with one jsoncpp reader built from CharReaderBuilder defaults. ParseJson reports a
 * failure to gtest, while ReadJsonLines turns it into null. CompactJson writes through
 * StreamWriterBuilder with no indentation.
 */
#include "support/test_json.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "support/test_env.h"

namespace qrtest {
namespace {

bool Parse(std::string_view text, Json::Value& value) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // Only success matters; the parser's error text is discarded.
  return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

}  // namespace

Json::Value ParseJson(std::string_view text) {
  Json::Value value;
  if (!Parse(text, value)) {
    // ADD_FAILURE does not abort, so the test goes on with a null value.
    ADD_FAILURE() << "not JSON: " << text;
    return Json::Value();
  }
  return value;
}

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

std::vector<Json::Value> ReadJsonLines(const std::string& path) {
  std::vector<Json::Value> values;
  std::istringstream lines(ReadFileText(path));
  for (std::string line; std::getline(lines, line);) {
    Json::Value v;
    // A blank or malformed line becomes null, keeping one value per line of the file.
    if (!Parse(line, v)) v = Json::Value();
    values.push_back(std::move(v));
  }
  return values;
}

}  // namespace qrtest
