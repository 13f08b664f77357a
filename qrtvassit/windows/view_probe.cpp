/*
 * Window-thread calls collect the send stamps of appended lines and, at the next paint, turn them
 * into V or L records. Meanwhile the probe thread posts timed no-ops to the window thread, and
 * each one turns into a U record. Every record is appended to `out` under `lock`, and only the
 * probe thread's Flush, or the destructor's after the join, writes them to the file. State is held
 * by the probe, its thread and each queued no-op, so all of them keep it alive.
 */
#include "qrtvassit/windows/view_probe.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace qr::qrba {
namespace {

int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The last "@" followed by at least 13 digits: the flood's send time. 0 when none.
int64_t SendStamp(const std::u16string& text) {
  // Scans from the end and passes over '@' runs that are too short: in "a@1700000000000000 @42"
  // the "@42" is skipped and 1700000000000000 is returned.
  for (size_t end = text.size(); end > 0;) {
    const size_t at = text.rfind(u'@', end - 1);
    if (at == std::u16string::npos) break;
    int64_t value = 0;
    size_t digits = 0;
    // At most 18 digits are read, so the value stays within int64.
    for (size_t i = at + 1; i < text.size() && digits < 18 && text[i] >= u'0' && text[i] <= u'9'; ++i) {
      value = value * 10 + (text[i] - u'0');
      ++digits;
    }
    if (digits >= 13) return value;
    end = at;
  }
  return 0;
}

}  // namespace

struct ViewProbe::State {
  std::FILE* file = nullptr;
  std::mutex lock;  // guards `out`
  std::string out;
  std::vector<int64_t> unpainted;  // window thread only: stamps of lines not painted yet
  std::mutex stop_lock;
  std::condition_variable stop_changed;
  bool stopping = false;
  std::thread thread;

  void Write(const std::string& record) {
    std::lock_guard<std::mutex> guard(lock);
    out += record;
  }

  void Flush() {
    std::string chunk;
    {
      std::lock_guard<std::mutex> guard(lock);
      // Swapping the buffer out keeps the file writes outside the lock, so writers on the window
      // thread never wait for the disk.
      chunk.swap(out);
    }
    if (!chunk.empty()) {
      std::fwrite(chunk.data(), 1, chunk.size(), file);
      std::fflush(file);
    }
  }

  // Posts a no-op to the window thread every 10 ms and writes everything once a second.
  static void Run(std::shared_ptr<State> self) {
    auto last_flush = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> guard(self->stop_lock);
    while (!self->stop_changed.wait_for(guard, std::chrono::milliseconds(10), [&] { return self->stopping; })) {
      // Taken on the probe thread and compared on the window thread, so the U value is how long
      // the no-op waited in the queue.
      const int64_t posted = NowMicros();
      if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [self, posted] { self->Write("U " + std::to_string(NowMicros() - posted) + "\n"); },
            Qt::QueuedConnection);
      }
      if (std::chrono::steady_clock::now() - last_flush >= std::chrono::seconds(1)) {
        self->Flush();
        last_flush = std::chrono::steady_clock::now();
      }
    }
  }
};

std::unique_ptr<ViewProbe> ViewProbe::FromEnvironment() {
  const char* path = std::getenv("QRBA_VIEW_PROBE");
  if (path == nullptr || path[0] == '\0') return nullptr;
  auto state = std::make_shared<State>();
  state->file = std::fopen(path, "w");
  if (state->file == nullptr) return nullptr;
  return std::unique_ptr<ViewProbe>(new ViewProbe(std::move(state)));
}

ViewProbe::ViewProbe(std::shared_ptr<State> state) : state_(std::move(state)) {
  state_->thread = std::thread(&State::Run, state_);
}

ViewProbe::~ViewProbe() {
  {
    std::lock_guard<std::mutex> guard(state_->stop_lock);
    state_->stopping = true;
  }
  state_->stop_changed.notify_all();
  // Joining first means no Flush on the probe thread can overlap the final one.
  state_->thread.join();
  state_->Flush();
  std::fclose(state_->file);
}

void ViewProbe::LineAppended(const std::u16string& markup) {
  state_->unpainted.push_back(SendStamp(markup));
}

void ViewProbe::LinesReplaced(const std::u16string& newest) {
  if (!newest.empty()) LineAppended(newest);
}

void ViewProbe::ViewPainted() {
  if (state_->unpainted.empty()) return;
  const std::string shown = std::to_string(NowMicros());
  std::string records;
  for (int64_t sent : state_->unpainted) {
    // Every pending line gets the same shown time. A stamp of 0 means the line had no stamp and
    // gives an L record.
    records += sent ? "V " + std::to_string(sent) + " " + shown + "\n" : "L " + shown + "\n";
  }
  state_->unpainted.clear();
  state_->Write(records);
}

}  // namespace qr::qrba
