/*
 * Writes each journal entry as one compact JSON line under a mutex, flushing after every line so a
 * reader never sees a partial entry. CompactJson emits the JSON without indentation and keeps
 * UTF-8 unescaped.
 */
#include "tools/platform-sim/journal.h"

#include <chrono>
#include <memory>
#include <sstream>

namespace qr::sim {

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
  std::ostringstream out;
  writer->write(value, &out);
  return out.str();
}

Journal::~Journal() {
  if (file_) std::fclose(file_);
}

bool Journal::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (file_) std::fclose(file_);
  // "w" truncates an existing file. The "e" mode is the glibc close-on-exec flag.
  file_ = std::fopen(path.c_str(), "we");
  return file_ != nullptr;
}

// The entry is taken by value, so adding "kind" and "t_ms" leaves the caller's value unchanged;
// keys of those names in the entry are overwritten.
void Journal::Write(const std::string& kind, Json::Value entry) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  entry["kind"] = kind;
  // The time is taken before waiting for the lock, so it records when Write was called.
  entry["t_ms"] = static_cast<Json::Int64>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  const std::string line = CompactJson(entry) + "\n";
  std::lock_guard lock(mutex_);
  if (!file_) return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace qr::sim
