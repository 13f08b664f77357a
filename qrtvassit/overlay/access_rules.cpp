/*
 * Implements the overlay server's access checks as string functions. The resource is split at '?',
 * and the query's "token" value is percent-decoded and compared with the installation's token.
 * Only then is a compiled-in page looked up or a stream path matched. Pages get the token written
 * over every "{{TOKEN}}" marker.
 */
#include "qrtvassit/overlay/access_rules.h"

#include "qrtvassit/overlay/page_files.h"

namespace qr::overlay {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' is decoded only when two hex digits follow; otherwise it is kept, so "%4" or "%zz"
    // pass through unchanged, while '+' always becomes a space.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  // The search resumes after the inserted text, so a replacement that itself contains the marker
  // is not replaced again.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

bool HasToken(const std::string& query, const std::string& token) {
  // An empty installation token never matches, so every request is then refused.
  return !token.empty() && TokenMatches(QueryValue(query, "token"), token);
}

}  // namespace

std::string QueryValue(const std::string& query, const std::string& key) {
  size_t start = 0;
  // The <= lets an empty query or a trailing '&' yield one empty pair; a key without '=' returns
  // an empty value, and the first matching pair wins.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const size_t eq = pair.find('=');
    if (PercentDecode(pair.substr(0, eq)) == key) {
      return eq == std::string::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
    }
    start = end + 1;
  }
  return {};
}

void SplitResource(const std::string& resource, std::string& path, std::string& query) {
  const size_t mark = resource.find('?');
  path = resource.substr(0, mark);
  query = mark == std::string::npos ? std::string() : resource.substr(mark + 1);
}

bool TokenMatches(const std::string& given, const std::string& token) {
  // A length difference is recorded up front and the loop still runs over the whole token, reading
  // a shorter given text as NUL, so the time depends only on the token's length.
  unsigned char difference = given.size() == token.size() ? 0 : 1;
  for (size_t i = 0; i < token.size(); ++i) {
    const char g = i < given.size() ? given[i] : '\0';
    difference |= static_cast<unsigned char>(g ^ token[i]);
  }
  return difference == 0 && !token.empty();
}

bool OriginAllowed(const std::string& origin, uint16_t port) {
  // An absent Origin is allowed; otherwise only the exact http origin with this port matches, so
  // https or another port is refused.
  if (origin.empty()) return true;
  std::string suffix(1, ':');
  suffix += std::to_string(port);
  return origin == "http://127.0.0.1" + suffix || origin == "http://localhost" + suffix;
}

HttpAnswer AnswerGet(const std::string& resource, const std::string& token) {
  std::string path, query;
  SplitResource(resource, path, query);
  HttpAnswer answer;
  if (!HasToken(query, token)) {
    answer.status = 403;
    answer.body = "forbidden\n";
    return answer;
  }
  const PageFile* file = FindPageFile(path);
  if (file == nullptr) {
    answer.status = 404;
    answer.body = "not found\n";
    return answer;
  }
  answer.status = 200;
  answer.content_type = std::string(file->content_type) + "; charset=utf-8";
  // The token is checked above to equal the installation's (hexadecimal digits only),
  // so writing it into the page cannot change the page's markup.
  answer.body = ReplaceAll(std::string(file->content), "{{TOKEN}}", token);
  return answer;
}

StreamVerdict CheckStream(const std::string& resource, const std::string& origin, const std::string& token,
                          uint16_t port) {
  std::string path, query;
  SplitResource(resource, path, query);
  StreamVerdict verdict;
  // The verdict keeps its default status of 403 here.
  if (!HasToken(query, token) || !OriginAllowed(origin, port)) return verdict;  // 403
  if (path == "/stream/chat") {
    verdict.status = 101;
    verdict.kind = StreamKind::kChat;
  } else if (path == "/stream/gifts") {
    verdict.status = 101;
    verdict.kind = StreamKind::kGifts;
  } else {
    verdict.status = 404;
  }
  return verdict;
}

std::string ContentSecurityPolicy(uint16_t port) {
  const std::string p = std::to_string(port);
  return "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'none'; font-src 'none'; "
         "connect-src ws://127.0.0.1:" + p + " ws://localhost:" + p +
         "; base-uri 'none'; form-action 'none'";
}

}  // namespace qr::overlay
