// The chat view's markup parser over any line (the lines it gets are built by the program,
// but a parser must never be the weak point): no crash, no hang, and every run it returns
// has a drawable character height.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "common/dui/chat_markup.h"

using namespace qr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString markup = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  dui::ChatCharFormat base;
  base.face = QStringLiteral("宋体");
  const auto runs = dui::ParseChatMarkup(QStringLiteral("<msg>") + markup + QStringLiteral("</msg>"), base, 96);
  if (!runs) return 0;
  for (const dui::ChatRun& run : *runs) {
    if (run.format.height_twips <= 0 || run.format.height_twips > dui::ChatCharFormat::kMaxHeightTwips) std::abort();
  }
  return 0;
}
