// What the barrage window's chat view ("edit_info") shows, line by line: the welcome
// text, then the history's lines as the core hands them over. It remembers which lines
// produced a paragraph (a line whose markup does not parse shows nothing, not even a
// line break), so that dropping the history's oldest lines drops exactly their
// paragraphs. Window thread only.
#pragma once

#include <QString>
#include <cstddef>
#include <deque>
#include <vector>

namespace qr::dui {
class SChatEdit;
}

namespace qr::qrba {

class ChatViewFeed {
 public:
  explicit ChatViewFeed(dui::SChatEdit* view) : view_(view) {}

  // The welcome text, straight into the fresh view (no line break before it).
  void ShowWelcome(const QString& markup);
  // One history line at the end, on a line of its own.
  void Append(const QString& line);
  // The history's `count` oldest lines are gone: their paragraphs go, and the welcome
  // text with the first of them.
  void DropOldest(size_t count);
  // The view shows exactly these lines.
  void Replace(const std::vector<QString>& lines);

 private:
  dui::SChatEdit* view_;
  bool welcome_ = false;         // the welcome paragraph leads the view
  std::deque<bool> shown_;       // per history line in the view: it made a paragraph
  size_t paragraphs_shown_ = 0;  // trues in shown_
};

}  // namespace qr::qrba
