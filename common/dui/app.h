// SApplication: the toolkit's application object. It names the host-window class every
// host window registers with, keeps the registries of control and skin classes by XML
// tag, the resource providers, and what the UI definition loads (default font, skin
// pool, style classes, strings). One per process, created on the GUI thread after the
// QApplication; Instance() finds it the way qApp finds the QApplication.
#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/dui/render.h"
#include "common/dui/res_provider.h"
#include "common/dui/skin.h"

class QObject;

namespace pugi {
class xml_document;
}

namespace qr::dui {

class SWindow;
class SHostWnd;
class QtDispatcher;
class IMessageFilter;
class InputRouter;
class IRealWndHandler;

using StyleAttrs = std::vector<std::pair<QString, QString>>;

class SApplication {
 public:
  // Images are decoded and rendered by the toolkit's own Qt engines.
  explicit SApplication(QString host_class_name);
  // Images go through `render` (and the image decoder it was given), which stays the
  // caller's and must outlive the application object. Null falls back to the Qt engines.
  SApplication(IRenderFactory* render, QString host_class_name);
  ~SApplication();
  SApplication(const SApplication&) = delete;
  SApplication& operator=(const SApplication&) = delete;

  static SApplication* Instance();

  const QString& GetHostClassName() const { return host_class_name_; }
  IRenderFactory* GetRenderFactory() const { return render_; }
  // The system layer's dispatcher of the GUI thread, shared by every host window.
  std::shared_ptr<QtDispatcher> GetDispatcher() const { return dispatcher_; }

  // Class registries. With replace == false an existing registration stays and the call
  // returns false.
  using WindowCreator = std::function<SWindow*(QWidget* parent)>;
  using SkinCreator = std::function<SkinPtr()>;
  bool RegisterWindowClass(const QString& tag, WindowCreator creator, bool replace = true);
  bool RegisterSkinClass(const QString& tag, SkinCreator creator, bool replace = true);
  template <class T>
  bool RegisterWindowClass(const QString& tag, bool replace = true) {
    return RegisterWindowClass(tag, [](QWidget* parent) -> SWindow* { return new T(parent); },
                               replace);
  }
  template <class T>
  bool RegisterSkinClass(const QString& tag, bool replace = true) {
    return RegisterSkinClass(tag, [] { return SkinPtr(std::make_shared<T>()); }, replace);
  }
  SWindow* CreateWindowByTag(const QString& tag, QWidget* parent) const;
  SkinPtr CreateSkinByTag(const QString& tag) const;

  // Providers are searched newest first; the toolkit's own built-in package comes last.
  void AddResProvider(std::shared_ptr<IResProvider> provider);
  // "TYPE:NAME" from the providers.
  std::optional<QByteArray> LoadResource(const QString& named) const;
  bool LoadXml(const QString& named, pugi::xml_document& doc) const;
  // An image by named resource ("png:ID_BG") or by a path inside a package.
  QPixmap LoadPixmap(const QString& src) const;

  // Loads a UI definition ("uidef:xml_init"): <font>, <strings>, <skins>, <styles>.
  bool LoadUiDef(const QString& named);
  const QFont& GetDefaultFont() const { return default_font_; }
  SkinPtr GetSkin(const QString& name) const { return skins_.Get(name); }
  SkinPool& GetSkinPool() { return skins_; }
  StyleAttrs GetStyleClass(const QString& name) const { return styles_.value(name); }
  // "@string/name" becomes the string of that name; other values are returned as they are.
  QString ResolveString(const QString& value) const;

  // Makes, places and forgets the native windows of "realwnd" controls; stays the
  // caller's. Null: such controls stay empty.
  void SetRealWndHandler(IRealWndHandler* handler) { real_wnd_handler_ = handler; }
  IRealWndHandler* GetRealWndHandler() const { return real_wnd_handler_; }

  // Message-loop filters see key messages of every host window before the windows do.
  void AddMessageFilter(IMessageFilter* filter);
  void RemoveMessageFilter(IMessageFilter* filter);
  const std::vector<IMessageFilter*>& GetMessageFilters() const { return filters_; }

  // Host windows announce themselves so input can be routed to their message maps.
  void AttachHost(SHostWnd* host);
  void DetachHost(SHostWnd* host);
  // Ends a Run whose main window this was.
  void OnHostDestroyed(SHostWnd* host);
  const std::vector<SHostWnd*>& GetHosts() const { return hosts_; }

  // Runs the message loop until PostQuitMessage, or until `main` is destroyed, and
  // returns the exit code (0 for a destroyed window). A quit belongs to the loop that
  // was innermost when it was posted; posted while no loop runs, it ends the next one.
  int Run(SHostWnd* main = nullptr);
  void PostQuitMessage(int code);

 private:
  struct OwnEngines;
  std::unique_ptr<OwnEngines> own_engines_;  // the Qt engines when no render factory is given
  IRenderFactory* render_ = nullptr;
  QString host_class_name_;
  std::shared_ptr<QtDispatcher> dispatcher_;
  std::unique_ptr<InputRouter> input_router_;
  QHash<QString, WindowCreator> window_classes_;
  QHash<QString, SkinCreator> skin_classes_;
  std::vector<const IResProvider*> SearchOrder() const;

  std::shared_ptr<IResProvider> builtin_;  // the toolkit's own templates, searched last
  std::vector<std::shared_ptr<IResProvider>> providers_;
  mutable QHash<QString, QPixmap> pixmaps_;
  QFont default_font_;
  SkinPool skins_;
  QHash<QString, StyleAttrs> styles_;
  QHash<QString, QString> strings_;
  std::vector<IMessageFilter*> filters_;
  IRealWndHandler* real_wnd_handler_ = nullptr;
  std::vector<SHostWnd*> hosts_;
  struct RunLevel;
  std::vector<RunLevel*> runs_;
  uint64_t run_serial_ = 0;
  std::optional<int> pending_quit_;
};

}  // namespace qr::dui
