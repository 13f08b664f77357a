/*
 * Settings dialog for the chat window's font size, font colour and opacity. OnInitDialog fills the
 * controls from the stored settings, and events then update a preview. OnOk writes the values back
 * and posts the settings-changed message to the window titled "barrageWindow". When that window
 * exists, the slider also writes the opacity and posts the message while it moves.
 */
#include "qrtvassit/windows/dm_setting_wnd.h"

#include "common/controls/color_button.h"
#include "common/dui/combo_box.h"
#include "common/dui/slider.h"
#include "common/win/profile.h"
#include "qrtvassit/shell/display_settings.h"
#include "qrtvassit/shell/settings_store.h"
#include "qrtvassit/push/barrage_messages.h"

namespace qr::qrba {
namespace {

constexpr char kBarrageWindowTitle[] = "barrageWindow";

// The lookup is by title alone, with no class. When it returns null the slider skips its write and
// post, and OnOk skips only the post.
win::HWND FindBarrageWindow() { return win::FindWindow(std::nullopt, kBarrageWindowTitle); }

void WriteText(const char* key, const QString& value) {
  win::WriteProfileString(SettingsFile(), kSettingsSection, key, value.toStdString());
}

QString ColourText(const QColor& colour) {
  // Lower-case #rrggbb without alpha: red 255, green 128, blue 0 give #ff8000.
  return QString::asprintf("#%02x%02x%02x", colour.red(), colour.green(), colour.blue());
}

}  // namespace

// A function-local static, so custom colours picked in the colour dialog persist across dialog
// instances for the run.
dui::CustomColors& CDMSetingWnd::CustomColours() {
  static dui::CustomColors colours{};
  return colours;
}

CDMSetingWnd::CDMSetingWnd() : dui::SHostDialog(QStringLiteral("LAYOUT:XML_DMSETING")) {}

bool CDMSetingWnd::ProcessWindowMessage(uint32_t msg, dui::WPARAM wparam, dui::LPARAM lparam,
                                        dui::LRESULT& result) {
  result = 0;
  if (msg == win::WM_INITDIALOG) {
    OnInitDialog();
    return true;
  }
  if (msg == win::WM_CLOSE) {
    EndDialog(dui::IDCANCEL);
    return true;
  }
  return dui::SHostDialog::ProcessWindowMessage(msg, wparam, lparam, result);
}

void CDMSetingWnd::OnInitDialog() {
  if (initialised_) return;
  initialised_ = true;
  font_size_ = FindChildByName2<dui::SComboBox>(QStringLiteral("set_fontsize"));
  colour_button_ = FindChildByName2<controls::SColorButton>(QStringLiteral("front_btn_color"));
  slider_ = FindChildByName2<dui::SSliderBar>(QStringLiteral("slider_trans"));
  slider_label_ = FindChildByName(QStringLiteral("text_trans_back"));
  preview_ = FindChildByName(QStringLiteral("edit_preview"));
  // Reset so that OK writes a colour only after the colour dialog returned one.
  colour_changed_ = false;

  // A missing colour or opacity is written with its default first, so the dialog shows
  // what the barrage window uses.
  WriteSettingsDialogDefaults();
  const BarrageDisplaySettings settings = ReadBarrageDisplaySettings();
  if (font_size_) {
    // The item must match the number's text exactly: size 12 looks for "12".
    const int item = font_size_->FindStringExact(QString::number(settings.font_size));
    if (item >= 0) font_size_->SetCurSel(item);  // otherwise the layout's selection stays
  }
  const QString colour = QString::fromStdString(settings.font_color);
  if (colour_button_) colour_button_->SetAttribute(QStringLiteral("btncolor"), colour);
  if (slider_ && slider_label_) {
    // The slider and its label show the same percent.
    slider_->SetValue(settings.opacity);
    slider_label_->SetWindowText(QString::number(settings.opacity));
  }
  if (preview_) {
    preview_->SetAttribute(QStringLiteral("colorText"), colour);
    preview_->SetAttribute(QStringLiteral("font"), QStringLiteral("size:%1").arg(settings.font_size));
    preview_->SetWindowText(QStringLiteral("  弹幕君飘过~"));
    SetPreviewAlpha(settings.opacity);
  }
}

bool CDMSetingWnd::OnEvent(dui::SEvent& event) {
  if (event.type == dui::EventType::kClick) {
    if (event.name == u"set_close_btn" || event.name == u"set_btn_cancel") {
      EndDialog(dui::IDCANCEL);
      return true;
    }
    if (event.name == u"set_btn_ok") {
      OnOk();
      return true;
    }
    if (event.name == u"front_btn_color") {
      ChooseColour();
      return true;
    }
  } else if (event.type == dui::EventType::kPosChanged && event.name == u"slider_trans") {
    OnSliderMoved(event.pos);
    return true;
  } else if (event.type == dui::EventType::kSelChanged && event.name == u"set_fontsize") {
    OnFontSizeChanged();
    return true;
  }
  return dui::SHostDialog::OnEvent(event);
}

void CDMSetingWnd::ChooseColour() {
  // The dialog opens on the stored colour.
  const QColor initial(QString::fromStdString(ReadBarrageDisplaySettings().font_color));
  // An empty optional means nothing was chosen; the button and preview keep their colour.
  const std::optional<QColor> chosen = dui::ChooseColor(this, initial, CustomColours());
  if (!chosen) return;
  picked_ = *chosen;
  // Alpha is forced opaque; ColourText ignores it anyway.
  picked_.setAlpha(255);
  colour_changed_ = true;
  if (colour_button_) {
    colour_button_->SetColor(picked_);
    // The preview colour is updated only when the colour button exists.
    if (preview_) preview_->SetAttribute(QStringLiteral("colorText"), ColourText(picked_));
  }
}

void CDMSetingWnd::OnSliderMoved(int value) {
  if (slider_label_) slider_label_->SetWindowText(QString::number(value));
  // The barrage window's opacity follows the slider while it moves.
  if (const win::HWND barrage = FindBarrageWindow()) {
    // Written before the post, so the window's OnSettingsChanged reads the new value.
    win::WriteProfileInt(SettingsFile(), kSettingsSection, key::kTransBack, value);
    win::PostMessage(barrage, kMsgSettingsChanged, 0, 0);
  }
  SetPreviewAlpha(value);
}

void CDMSetingWnd::OnFontSizeChanged() {
  if (!font_size_ || !preview_) return;
  const QString size = font_size_->GetWindowText();
  // An empty combo text leaves the preview font unchanged.
  if (!size.isEmpty()) preview_->SetAttribute(QStringLiteral("font"), QStringLiteral("size:%1").arg(size));
}

void CDMSetingWnd::OnOk() {
  // The font size is stored as the combo's text, not as an index.
  if (font_size_) WriteText(key::kFrontSize, font_size_->GetWindowText());
  if (colour_changed_) WriteText(key::kFrontColor, ColourText(picked_));
  // The slider value is written whether or not it moved.
  if (slider_) win::WriteProfileInt(SettingsFile(), kSettingsSection, key::kTransBack, slider_->GetValue());
  if (const win::HWND barrage = FindBarrageWindow()) win::PostMessage(barrage, kMsgSettingsChanged, 0, 0);
  EndDialog(dui::IDOK);
}

void CDMSetingWnd::SetPreviewAlpha(int opacity_percent) {
  if (!preview_) return;
  // Percent to 0-255, truncated: 50 gives 127.5, which becomes 127.
  const int alpha = static_cast<int>(opacity_percent * 255 / 100.0);
  preview_->SetAttribute(QStringLiteral("alpha"), QString::number(alpha));
}

}  // namespace qr::qrba
