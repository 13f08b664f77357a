// Who may fetch what from the overlay server. Every request carries the installation's
// token in its query ("?token=..."), or gets 403; a stream opened from a web page must
// come from the overlay's own origin; only the server's own compiled-in files exist.
// Pure functions of the request, so the rules are tested without sockets.
#pragma once

#include <cstdint>
#include <string>

namespace qr::overlay {

// Requests larger than this are refused by the server before they reach these rules.
inline constexpr size_t kMaxRequestBodyBytes = 1024;
inline constexpr size_t kMaxIncomingMessageBytes = 1024;

// The value of `key` in a query ("a=1&token=x"), percent-decoded; empty when absent.
std::string QueryValue(const std::string& query, const std::string& key);
// "/chat?token=x" -> path "/chat", query "token=x".
void SplitResource(const std::string& resource, std::string& path, std::string& query);

// Equal texts, compared in time that does not depend on where they differ.
bool TokenMatches(const std::string& given, const std::string& token);

// A browser's Origin for a stream: the overlay's own ("http://127.0.0.1:PORT" or
// "http://localhost:PORT"). No Origin at all is a program, not a web page: allowed.
bool OriginAllowed(const std::string& origin, uint16_t port);

struct HttpAnswer {
  int status = 404;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
};

// GET of a page or asset: 403 without the token, 404 for anything not compiled in, else
// the file (pages with the token written into their asset links).
HttpAnswer AnswerGet(const std::string& resource, const std::string& token);

enum class StreamKind { kChat, kGifts };
struct StreamVerdict {
  int status = 403;  // 101 (accepted), 403, 404
  StreamKind kind = StreamKind::kChat;
};
// A stream ("/stream/chat", "/stream/gifts"): token and Origin checked.
StreamVerdict CheckStream(const std::string& resource, const std::string& origin, const std::string& token,
                          uint16_t port);

// The Content-Security-Policy of every page: nothing but its own files and its stream.
std::string ContentSecurityPolicy(uint16_t port);

}  // namespace qr::overlay
