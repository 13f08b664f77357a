#include "common/win/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "common/win/text.h"

namespace qr::win {
namespace {

struct Line {
  std::string raw;  // without the line terminator
};

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

struct ParsedFile {
  std::vector<Line> lines;
  bool crlf = false;
  bool final_newline = true;
  bool byte_order_mark = false;  // written back, so a rewrite never changes the first line
};

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool HasByteOrderMark(const std::string& text) { return text.compare(0, 3, kByteOrderMark) == 0; }

// A UTF-8 byte-order mark is not part of the first line.
ParsedFile Split(const std::string& text) {
  ParsedFile f;
  f.byte_order_mark = HasByteOrderMark(text);
  size_t start = f.byte_order_mark ? 3 : 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      f.lines.push_back({text.substr(start)});
      f.final_newline = false;
      break;
    }
    std::string raw = text.substr(start, nl - start);
    if (!raw.empty() && raw.back() == '\r') {
      raw.pop_back();
      f.crlf = true;
    }
    f.lines.push_back({raw});
    start = nl + 1;
  }
  return f;
}

// Section name when the line is a section header.
std::optional<std::string> SectionName(const std::string& raw) {
  std::string t = Trim(raw);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

bool IsComment(const std::string& t) { return !t.empty() && (t[0] == ';' || t[0] == '#'); }

// Key and value when the line is a key line.
bool KeyValue(const std::string& raw, std::string& key, std::string& value) {
  std::string t = Trim(raw);
  if (t.empty() || IsComment(t) || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  // Matching quotes around a value are not part of it.
  if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                            (value.front() == '\'' && value.back() == '\''))) {
    value = value.substr(1, value.size() - 2);
  }
  return true;
}

std::optional<std::string> Lookup(const ParsedFile& f, const std::string& section,
                                  const std::string& key) {
  bool in_section = false;
  for (const Line& l : f.lines) {
    if (auto name = SectionName(l.raw)) {
      in_section = EqualsNoCase(*name, section);
      continue;
    }
    std::string k, v;
    if (in_section && KeyValue(l.raw, k, v) && EqualsNoCase(k, key)) return v;
  }
  return std::nullopt;
}

void SetValue(ParsedFile& f, const std::string& section, const std::string& key,
              const std::string& value) {
  const std::string line = key + "=" + value;
  bool in_section = false;
  bool section_seen = false;
  size_t insert_at = 0;  // after the last non-blank line of the section
  for (size_t i = 0; i < f.lines.size(); ++i) {
    if (auto name = SectionName(f.lines[i].raw)) {
      if (in_section) break;
      in_section = EqualsNoCase(*name, section);
      if (in_section) {
        section_seen = true;
        insert_at = i + 1;
      }
      continue;
    }
    if (!in_section) continue;
    std::string k, v;
    if (KeyValue(f.lines[i].raw, k, v) && EqualsNoCase(k, key)) {
      f.lines[i].raw = line;
      return;
    }
    if (!Trim(f.lines[i].raw).empty()) insert_at = i + 1;
  }
  if (section_seen) {
    f.lines.insert(f.lines.begin() + static_cast<std::ptrdiff_t>(insert_at), Line{line});
    return;
  }
  f.lines.push_back({"[" + section + "]"});
  f.lines.push_back({line});
  f.final_newline = true;
}

std::string Join(const ParsedFile& f) {
  const char* eol = f.crlf ? "\r\n" : "\n";
  std::string out = f.byte_order_mark ? kByteOrderMark : "";
  for (size_t i = 0; i < f.lines.size(); ++i) {
    out += f.lines[i].raw;
    if (i + 1 < f.lines.size() || f.final_newline) out += eol;
  }
  return out;
}

// Holds an exclusive advisory lock on "<file>.lock" for its lifetime.
class LockFileGuard {
 public:
  explicit LockFileGuard(const std::string& file) {
    const std::string lock_path = file + ".lock";
    fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~LockFileGuard() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  LockFileGuard(const LockFileGuard&) = delete;
  LockFileGuard& operator=(const LockFileGuard&) = delete;

 private:
  int fd_ = -1;
};

bool WriteAtomically(const std::string& file, const std::string& content) {
  std::random_device rd;
  const std::string tmp =
      file + ".tmp." + std::to_string(getpid()) + "." + std::to_string(rd());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Keep the mode of the file being replaced.
  struct stat st {};
  if (stat(file.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  size_t done = 0;
  bool ok = true;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), file.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace

std::optional<std::string> FindProfileValue(const std::string& file, const std::string& section,
                                            const std::string& key) {
  std::string text;
  if (file.empty() || !ReadWholeFile(file, text)) return std::nullopt;
  return Lookup(Split(text), section, key);
}

uint32_t ReadProfileInt(const std::string& file, const std::string& section,
                        const std::string& key, uint32_t default_value) {
  auto value = FindProfileValue(file, section, key);
  if (!value) return default_value;
  const std::string& v = *value;
  size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  uint32_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10u + static_cast<uint32_t>(v[i] - '0');  // wraps modulo 2^32
  }
  return negative ? 0u - n : n;
}

int32_t ReadProfileSignedInt(const std::string& file, const std::string& section,
                             const std::string& key, int32_t default_value) {
  return static_cast<int32_t>(
      ReadProfileInt(file, section, key, static_cast<uint32_t>(default_value)));
}

std::string ReadProfileString(const std::string& file, const std::string& section,
                              const std::string& key, const std::string& default_value,
                              size_t buffer_units) {
  if (buffer_units == 0) return {};
  auto value = FindProfileValue(file, section, key);
  const std::string& v = value ? *value : default_value;
  std::u16string wide = Utf8ToUtf16(v);
  if (wide.size() < buffer_units) return v;
  return Utf16ToUtf8(CutUtf16(wide, buffer_units - 1));
}

bool WriteProfileString(const std::string& file, const std::string& section,
                        const std::string& key, const std::string& value) {
  if (file.empty() || section.empty() || key.empty()) return false;
  // Names and values are single lines; a section name cannot hold the bracket that ends
  // its header, and a key neither the equals sign that ends it nor the bracket that would
  // make its line a header. Anything else would add lines or sections nobody wrote.
  if (value.find_first_of("\r\n") != std::string::npos) return false;
  if (section.find_first_of("\r\n]") != std::string::npos) return false;
  if (key.find_first_of("\r\n=") != std::string::npos) return false;
  if (const std::string name = Trim(key); name.empty() || name.front() == '[') return false;
  LockFileGuard lock(file);
  std::string text;
  struct stat st {};
  if (stat(file.c_str(), &st) == 0) {
    // An existing file is replaced only when it may be written: a file the user made
    // read-only stays as it is (checked by its mode bits too, which an administrator's
    // access check would ignore), and one that cannot be read is never rewritten from
    // nothing.
    const bool read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                           access(file.c_str(), W_OK) != 0;
    if (read_only || !ReadWholeFile(file, text)) return false;
  }
  ParsedFile f = Split(text);
  SetValue(f, section, key, value);
  return WriteAtomically(file, Join(f));
}

bool WriteProfileInt(const std::string& file, const std::string& section,
                     const std::string& key, int64_t value) {
  return WriteProfileString(file, section, key, std::to_string(value));
}

}  // namespace qr::win
