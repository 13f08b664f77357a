// The chat core behind the barrage window.
#include "qrtvassit/windows/barrage_core_link.h"

#include <vector>

#include "common/win/folders.h"
#include "qrtvassit/chat/barrage_core.h"
#include "qrtvassit/chat/markup.h"

namespace qr::qrba {
namespace {

// Passes the explicit length, so the conversion does not depend on a terminator in the UTF-16
// text.
QString ToQString(const chat::Markup& markup) {
  const std::u16string& text = markup.text();
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Adapts the core's view callbacks to the window's sink, converting each markup to a QString. It
// holds only a reference, so the sink must outlive it.
class ViewBridge : public chat::BarrageView {
 public:
  explicit ViewBridge(BarrageViewSink& sink) : sink_(sink) {}
  void AppendChatLine(const chat::Markup& line) override { sink_.ShowChatLine(ToQString(line)); }
  // Converts the whole batch first, so the sink receives the replacement as one list in one call.
  void ReplaceChatLines(const std::vector<chat::Markup>& lines) override {
    QStringList all;
    all.reserve(static_cast<qsizetype>(lines.size()));
    for (const chat::Markup& line : lines) all.push_back(ToQString(line));
    sink_.ShowChatLines(all);
  }
  void AddGiftItem(const chat::Markup& item) override { sink_.AddGiftItem(ToQString(item)); }
  void RemoveGiftItem(int index) override { sink_.RemoveGiftItem(index); }

 private:
  BarrageViewSink& sink_;
};

// bridge_ is declared before core_, so it is constructed first and the core is handed a fully
// built view; swapping the two members would give the core an unconstructed bridge.
class CoreLink : public BarrageCoreLink {
 public:
  CoreLink(BarrageViewSink& sink, bool standalone) : bridge_(sink), core_(bridge_, Options(standalone)) {}

  void Start(win::HWND window) override { core_.Start(window); }
  void AttachGiftPane() override { core_.AttachGiftPane(); }
  void StartThanks() override { core_.StartThanks(); }
  std::optional<win::LRESULT> HandleMessage(uint32_t msg, win::WPARAM wparam,
                                            win::LPARAM lparam) override {
    return core_.HandleMessage(msg, wparam, lparam);
  }
  void StartPushWorker() override { core_.StartPushWorker(); }
  void RestartPushWorker() override { core_.RestartPushWorker(); }
  void Shutdown() override { core_.Shutdown(); }

 private:
  // Only embedded mode sets a ledger path, for example <roaming>/QuorinTool/BarrageThink.data;
  // standalone mode keeps the default options apart from the mode.
  static chat::BarrageCore::Options Options(bool standalone) {
    chat::BarrageCore::Options options;
    options.mode = standalone ? chat::RunMode::kStandalone : chat::RunMode::kEmbedded;
    if (!standalone) {
      // The ledger lives in the broadcaster program's data folder, created when missing.
      const std::string folder = win::RoamingAppDataFolder() + "/QuorinTool";
      win::CreateFolders(folder);
      options.ledger_path = folder + "/BarrageThink.data";
    }
    return options;
  }

  ViewBridge bridge_;
  chat::BarrageCore core_;
};

}  // namespace

std::unique_ptr<BarrageCoreLink> BarrageCoreLink::Create(BarrageViewSink& view, bool standalone) {
  return std::make_unique<CoreLink>(view, standalone);
}

}  // namespace qr::qrba
