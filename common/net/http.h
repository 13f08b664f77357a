// Blocking HTTP operations: fetch a URL into memory, download a URL into a file, post
// a form. Each call has its own connection and keeps no state; calls may run on several
// threads at once. Nothing is logged or shown; every failure is a false result.
//
// A true result means that a response arrived, not that the server accepted the request
// (only the status-200 download form looks at the status). A transfer that breaks off or
// stalls after the response began ends like its end: the caller gets what arrived.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qr::net {

// Without a byte for this long, a transfer ends like a failed read (the connect time-outs
// are separate).
inline constexpr std::chrono::milliseconds kDefaultReceiveStallLimit{30000};
// However the bytes trickle in, a whole exchange (connect attempts included) ends by this
// deadline like a failed read, so a server dripping a byte now and then cannot hold the
// calling worker for minutes. Downloads carry files and get longer.
inline constexpr std::chrono::milliseconds kDefaultTextOverallLimit{60000};
inline constexpr std::chrono::milliseconds kDefaultDownloadOverallLimit{600000};

struct HttpOptions {
  std::chrono::milliseconds receive_stall_limit = kDefaultReceiveStallLimit;
  // Downloads only: any status but 200 fails the download and writes no file.
  bool require_status_200 = false;
  // Downloads only: the file is created new; one already there (or a link in its place,
  // which is never followed) fails the download.
  bool create_new = false;
  // Zero: the operation's default above.
  std::chrono::milliseconds overall_limit{0};
};

// The limits of the web API requests the workers make (room details, push configuration,
// chat sends and thanks): the defaults above or, for fault runs and support,
// QRBA_HTTP_DEADLINES_MS="<stall>,<overall>" (milliseconds, each at least 100; anything
// else keeps the defaults). Read once, at the first request; nothing else changes.
inline constexpr char kHttpDeadlinesVariable[] = "QRBA_HTTP_DEADLINES_MS";
const HttpOptions& WorkerHttpOptions();

// Requests made on the user-interface thread (the login window's room-number query, the
// PK answer) freeze every window while they wait, so they give up after a few quiet
// seconds instead of the workers' thirty, and after ten in all.
inline constexpr std::chrono::milliseconds kUiThreadStallLimit{3000};
inline constexpr std::chrono::milliseconds kUiThreadOverallLimit{10000};
inline constexpr HttpOptions kUiThreadHttpOptions{.receive_stall_limit = kUiThreadStallLimit,
                                                  .overall_limit = kUiThreadOverallLimit};

// (total bytes from Content-Length, bytes received so far, caller's context).
using DownloadProgressFn = void (*)(double total, double received, void* context);

// GET through the system's proxy settings. Appends the body to `body` (the caller empties
// it first when needed), read in 16383-byte blocks of which each contributes its text up
// to its first zero byte. True when a response arrived.
bool HttpGetText(std::u16string_view url, std::string& body, const HttpOptions& options = {});

// GET into a file, created or replaced, in 1024-byte blocks; `progress` (when given) is
// called after each block and once more after the end. False without Content-Length (no
// file is written), when the file cannot be created or written, or when no response came.
bool HttpDownloadFile(std::u16string_view url, const std::string& path,
                      DownloadProgressFn progress = nullptr, void* context = nullptr,
                      const HttpOptions& options = {});

// POST of an application/x-www-form-urlencoded body (the text up to its first zero byte)
// straight to the host and port the URL names, never through a proxy. The answer is read
// like HttpGetText's. True when a response arrived.
bool HttpPostForm(std::u16string_view url, std::string_view form, std::string& body,
                  const HttpOptions& options = {});
// The same, also giving the response's status code (0 when no response arrived), for
// callers that must tell a server error from an answer.
bool HttpPostForm(std::u16string_view url, std::string_view form, std::string& body,
                  long& status, const HttpOptions& options = {});

}  // namespace qr::net
