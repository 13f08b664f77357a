/*
 * Hosts the simulator's visible window, built from an XML layout sized by the command line. Each
 * message numbered WM_USER or above goes to BroadcasterSide, which computes the reply. The window
 * then redraws its three texts from the side's state. Lower messages take the base window's normal
 * path. ShowState reads the side's state line, status line and recent lines each time, so the
 * display follows whatever changed it.
 */
#include "tools/broadcaster-sim/sim_window.h"

#include <QStringList>
#include <algorithm>

#include "qrtvassit/push/barrage_messages.h"

namespace qr::bsim {
namespace {

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Only the width and height vary. The texts the layout names are the ones ShowState looks up, so a
// renamed text stops being filled without any error.
QByteArray Layout(int width, int height) {
  return QStringLiteral(
             "<window name=\"broadcaster\" title=\"QuorinToolWnd\" width=\"%1\" height=\"%2\" "
             "colorBkgnd=\"#1e2024\" colorText=\"#e8e8e8\" font=\"size:13\">"
             "<text name=\"sim_title\" pos=\"12,8,-12,@24\" colorText=\"#f0f0f0\" "
             "text=\"broadcaster-sim (QuorinToolWnd)\"/>"
             "<text name=\"sim_state\" pos=\"12,36,-12,@24\" colorText=\"#d6d9de\"/>"
             "<text name=\"sim_status\" pos=\"12,64,-12,@24\" colorText=\"#a9adb3\"/>"
             "<text name=\"sim_lines\" pos=\"12,96,-12,-12\" multiLines=\"1\" valign=\"top\" colorText=\"#d6d9de\"/>"
             "</window>")
      .arg(width)
      .arg(height)
      .toUtf8();
}

}  // namespace

SimWindow::SimWindow(BroadcasterSide& side) : side_(side) {
  // What the assistant posts or sends to the broadcaster program; no pointers.
  SetAcceptedFromOtherProcesses({qrba::kMsgToBroadcasterShowSettings, qrba::kMsgToBroadcasterAssistantExits,
                                 qrba::kMsgToBroadcasterSetUpCamera, qrba::kMsgToBroadcasterPk,
                                 qrba::kMsgToBroadcasterCoStreaming, qrba::kMsgToBroadcasterReadiness,
                                 qrba::kMsgToBroadcasterCoStreamingEnded,
                                 qrba::kMsgToBroadcasterRequestRefused,
                                 qrba::kMsgToBroadcasterInviteWhileHidden});
}

// Texts are filled before the first show, so the window never appears blank.
bool SimWindow::Create(int x, int y, int width, int height) {
  if (!CreateFromXml(Layout(width, height))) return false;
  SetWindowPos(QRect(x, y, width, height));
  ShowState();
  return true;
}

bool SimWindow::ProcessWindowMessage(uint32_t msg, dui::WPARAM wparam, dui::LPARAM lparam,
                                     dui::LRESULT& result) {
  // Whatever the side returns becomes the message's result, which a sender receives. Redrawing
  // here makes each message show at once rather than at the next poll.
  if (msg >= win::WM_USER) {
    result = side_.OnMessage(msg, wparam, lparam);
    ShowState();
    return true;
  }
  return dui::SHostWnd::ProcessWindowMessage(msg, wparam, lparam, result);
}

void SimWindow::ShowState() {
  if (auto* state = FindChildByName(QStringLiteral("sim_state"))) state->SetWindowText(ToQString(side_.StateLine()));
  if (auto* status = FindChildByName(QStringLiteral("sim_status")))
    status->SetWindowText(ToQString(side_.status_line()));
  if (auto* lines = FindChildByName(QStringLiteral("sim_lines"))) {
    QStringList shown;
    // The newest at the bottom, as many as fit, one screen line each.
    const auto& recent = side_.recent();
    // fit is the text's height divided by its line spacing, at least 1: a height of 372 with
    // 18-pixel spacing shows 20 lines. A zero spacing is treated as 1.
    const size_t fit = static_cast<size_t>(std::max(1, lines->height() / std::max(1, lines->fontMetrics().lineSpacing())));
    // With 50 recent lines and room for 20, drawing starts at index 30.
    const size_t first = recent.size() > fit ? recent.size() - fit : 0;
    for (size_t i = first; i < recent.size(); ++i) {
      // CR LF is replaced before a lone LF, so a Windows line break becomes one space rather than
      // two.
      shown << ToQString(recent[i]).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    lines->SetWindowText(shown.join(QLatin1Char('\n')));
  }
}

}  // namespace qr::bsim
