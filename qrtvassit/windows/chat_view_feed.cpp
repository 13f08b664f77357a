/*
 * Keeps the chat view's paragraphs in step with the history. Append records for each line whether
 * AppendFormatText made a paragraph. DropOldest and Replace use that record, together with the
 * welcome flag, to know how many paragraphs to remove.
 */
#include "qrtvassit/windows/chat_view_feed.h"

#include "common/dui/chat_edit.h"

namespace qr::qrba {

void ChatViewFeed::ShowWelcome(const QString& markup) {
  welcome_ = view_->AppendFormatText(markup, false);
  view_->ScrollToEnd();
}

void ChatViewFeed::Append(const QString& line) {
  // A view holding no paragraph of its own yet writes into its empty first one.
  const bool made = view_->AppendFormatText(line, welcome_ || paragraphs_shown_ > 0);
  shown_.push_back(made);
  if (made) ++paragraphs_shown_;
}

void ChatViewFeed::DropOldest(size_t count) {
  // Example: with the welcome shown, dropping 2 lines of which only one made a paragraph removes 2
  // paragraphs.
  int paragraphs = welcome_ ? 1 : 0;
  welcome_ = false;
  for (; count > 0 && !shown_.empty(); --count) {
    if (shown_.front()) {
      ++paragraphs;
      --paragraphs_shown_;
    }
    shown_.pop_front();
  }
  view_->RemoveFirstParagraphs(paragraphs);
}

void ChatViewFeed::Replace(const std::vector<QString>& lines) {
  view_->SetWindowText(QString());
  welcome_ = false;
  shown_.clear();
  paragraphs_shown_ = 0;
  for (const QString& line : lines) Append(line);
  view_->ScrollToEnd();
}

}  // namespace qr::qrba
