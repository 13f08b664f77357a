// Canned answers per endpoint: built-in ones that make a realistic platform (room 123 is
// owned by "主播小Q", room number 666666 is cid 123), optionally laid over by a JSON file.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qr::sim {

struct CannedAnswer {
  std::map<std::string, std::string> when;  // request parameters that must all match
  int http_status = 200;
  std::string content_type = "application/json; charset=utf-8";
  std::string body;
  int delay_ms = 0;
};

class Answers {
 public:
  // The built-in answers.
  static Answers Defaults();

  // Lays the file's answers over these: an endpoint the file names gets the file's list.
  // False (with the reason) when the file cannot be read or is not a valid answers file.
  bool LoadFile(const std::string& path, std::string& error);

  // The first answer for `path` whose "when" matches; `param` looks a request parameter
  // up (query first, then form).
  const CannedAnswer* Find(
      const std::string& path,
      const std::function<std::optional<std::string>(const std::string&)>& param) const;

 private:
  std::map<std::string, std::vector<CannedAnswer>> by_path_;
};

}  // namespace qr::sim
