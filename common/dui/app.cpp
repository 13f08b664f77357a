/*
 * Holds the toolkit state for the whole process: class registries keyed by lower-cased XML tag,
 * resource providers with a pixmap cache in front of them, and what LoadUiDef reads (font,
 * strings, skins, styles). It also keeps message filters, attached hosts and a stack of running
 * message loops. The constructor sets up rendering, the built-in package and the built-in classes
 * before anything is created from tags. Run pushes a loop record, and PostQuitMessage and
 * OnHostDestroyed find it on that stack.
 */
#include "common/dui/app.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <pugixml.hpp>

#include "common/dui/builtin_classes.h"
#include "common/dui/font.h"
#include "common/dui/input_router.h"
#include "common/dui/message_filter.h"
#include "common/dui/qt_dispatcher.h"
#include "common/dui/x11_key_repeat.h"
#include "common/dui/render_qt.h"
#include "common/dui/res_qt.h"

// Q_INIT_RESOURCE has to be used outside any namespace, so the built-in package is registered from
// this global free function.
static void InitDuiResources() { Q_INIT_RESOURCE(dui); }

namespace qr::dui {
namespace {

// The one application object, like qApp; set and cleared by its constructor and destructor.
SApplication* g_instance = nullptr;

}  // namespace

// There is one record for each Run call, living on that call's stack. The serial tells runs apart
// even when a later run's record lands at the address of an ended one, which a pointer comparison
// could not do.
struct SApplication::RunLevel {
  QEventLoop loop;
  SHostWnd* main = nullptr;
  int code = 0;
  uint64_t serial = 0;
};

struct SApplication::OwnEngines {
  QtImgDecoderFactory decoder;
  QtRenderFactory render;
};

SApplication::SApplication(QString host_class_name)
    : SApplication(nullptr, std::move(host_class_name)) {}

SApplication::SApplication(IRenderFactory* render, QString host_class_name)
    : render_(render),
      host_class_name_(std::move(host_class_name)),
      dispatcher_(std::make_shared<QtDispatcher>()),
      input_router_(std::make_unique<InputRouter>(*this)) {
  if (!render_) {
    own_engines_ = std::make_unique<OwnEngines>();
    own_engines_->render.SetImgDecoderFactory(&own_engines_->decoder);
    render_ = &own_engines_->render;
  }
  // The instance is set before the built-in classes are registered, so code that runs from here
  // already finds it.
  g_instance = this;
  InitDuiResources();
  auto builtin = std::make_shared<QtResProvider>(QStringLiteral(":/dui"));
  if (builtin->Init()) builtin_ = std::move(builtin);
  default_font_ = QApplication::font();
  default_font_.setFamily(DefaultFontFace());
  default_font_.setPixelSize(12);
  RegisterBuiltinClasses(*this);
  if (qApp) qApp->installEventFilter(input_router_.get());
  MakeKeyRepeatsDetectable();
}

SApplication::~SApplication() {
  if (qApp) qApp->removeEventFilter(input_router_.get());
  dispatcher_->Shutdown();
  g_instance = nullptr;
}

SApplication* SApplication::Instance() { return g_instance; }

bool SApplication::RegisterWindowClass(const QString& tag, WindowCreator creator, bool replace) {
  // Tags are lower-cased on both registration and lookup, so "Button" and "button" share one
  // entry; with replace, the newer creator wins.
  const QString key = tag.toLower();
  if (!replace && window_classes_.contains(key)) return false;
  window_classes_.insert(key, std::move(creator));
  return true;
}

bool SApplication::RegisterSkinClass(const QString& tag, SkinCreator creator, bool replace) {
  const QString key = tag.toLower();
  if (!replace && skin_classes_.contains(key)) return false;
  skin_classes_.insert(key, std::move(creator));
  return true;
}

SWindow* SApplication::CreateWindowByTag(const QString& tag, QWidget* parent) const {
  const auto it = window_classes_.constFind(tag.toLower());
  return it == window_classes_.constEnd() ? nullptr : (*it)(parent);
}

SkinPtr SApplication::CreateSkinByTag(const QString& tag) const {
  const auto it = skin_classes_.constFind(tag.toLower());
  return it == skin_classes_.constEnd() ? nullptr : (*it)();
}

void SApplication::AddResProvider(std::shared_ptr<IResProvider> provider) {
  if (!provider) return;
  providers_.push_back(std::move(provider));
  // The new provider is searched first and may shadow images already cached, including cached
  // failures, so the cache starts over.
  pixmaps_.clear();
}

std::vector<const IResProvider*> SApplication::SearchOrder() const {
  std::vector<const IResProvider*> order;
  // The search runs newest first: providers added as A then B are searched as B, A, then the
  // built-in package.
  for (auto it = providers_.rbegin(); it != providers_.rend(); ++it) order.push_back(it->get());
  if (builtin_) order.push_back(builtin_.get());
  return order;
}

std::optional<QByteArray> SApplication::LoadResource(const QString& named) const {
  const auto res = SplitResName(named);
  if (!res) return std::nullopt;
  for (const IResProvider* provider : SearchOrder())
    if (auto data = provider->LoadResource(res->type, res->name)) return data;
  return std::nullopt;
}

bool SApplication::LoadXml(const QString& named, pugi::xml_document& doc) const {
  const auto data = LoadResource(named);
  return data && doc.load_buffer(data->constData(), static_cast<size_t>(data->size()));
}

QPixmap SApplication::LoadPixmap(const QString& src) const {
  if (src.isEmpty()) return {};
  const auto cached = pixmaps_.constFind(src);
  // Failed loads are cached as null pixmaps too, so a missing image is not searched for again
  // until a provider is added.
  if (cached != pixmaps_.constEnd()) return *cached;
  std::optional<QByteArray> data;
  if (SplitResName(src)) {
    data = LoadResource(src);
  } else {
    for (const IResProvider* provider : SearchOrder()) {
      data = provider->ReadFile(src);
      if (data) break;
    }
  }
  QPixmap pixmap;
  if (data) pixmap = render_->CreateBitmap(*data);
  pixmaps_.insert(src, pixmap);
  return pixmap;
}

bool SApplication::LoadUiDef(const QString& named) {
  pugi::xml_document doc;
  if (!LoadXml(named, doc)) return false;
  const pugi::xml_node root = doc.document_element();
  // Children of the root element are read in order and unknown tags are skipped. Later strings and
  // styles of the same name replace earlier ones.
  for (pugi::xml_node node : root.children()) {
    const QString tag = QString::fromUtf8(node.name());
    if (tag == u"font") {
      const QString face = QString::fromUtf8(node.attribute("face").value());
      if (!face.isEmpty()) default_font_.setFamily(ResolveFontFace(face));
      const int size = node.attribute("size").as_int(0);
      if (size > 0) default_font_.setPixelSize(size);
    } else if (tag == u"strings") {
      for (pugi::xml_node s : node.children())
        strings_.insert(QString::fromUtf8(s.attribute("name").value()),
                        QString::fromUtf8(s.attribute("value").value()));
    } else if (tag == u"skins") {
      for (pugi::xml_node s : node.children()) {
        SkinPtr skin = CreateSkinByTag(QString::fromUtf8(s.name()));
        if (!skin) continue;
        skin->InitFromXml(s);
        skins_.Add(skin);
      }
    } else if (tag == u"styles") {
      for (pugi::xml_node c : node.children()) {
        StyleAttrs attrs;
        for (pugi::xml_attribute a : c.attributes()) {
          if (std::string_view(a.name()) == "name") continue;
          attrs.emplace_back(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
        }
        styles_.insert(QString::fromUtf8(c.attribute("name").value()), std::move(attrs));
      }
    }
  }
  return true;
}

QString SApplication::ResolveString(const QString& value) const {
  static constexpr QStringView kPrefix = u"@string/";
  // For example, "@string/title" becomes the string named title. A name with no entry returns the
  // whole value, prefix included.
  if (!value.startsWith(kPrefix)) return value;
  const auto it = strings_.constFind(value.mid(kPrefix.size()));
  return it == strings_.constEnd() ? value : *it;
}

void SApplication::AddMessageFilter(IMessageFilter* filter) {
  if (filter && std::find(filters_.begin(), filters_.end(), filter) == filters_.end())
    filters_.push_back(filter);
}

void SApplication::RemoveMessageFilter(IMessageFilter* filter) { std::erase(filters_, filter); }

void SApplication::AttachHost(SHostWnd* host) { hosts_.push_back(host); }

void SApplication::DetachHost(SHostWnd* host) {
  std::erase(hosts_, host);
  OnHostDestroyed(host);
}

void SApplication::OnHostDestroyed(SHostWnd* host) {
  // Every run with this main window ends with code 0. Clearing main means a second call for the
  // same host no longer matches it.
  for (RunLevel* run : runs_) {
    if (run->main == host) {
      run->main = nullptr;
      run->code = 0;
      run->loop.quit();
    }
  }
}

int SApplication::Run(SHostWnd* main) {
  RunLevel run;
  run.main = main;
  run.serial = ++run_serial_;
  // The record is pushed last, so with nested Run calls the innermost loop is at the back of
  // runs_.
  runs_.push_back(&run);
  if (pending_quit_) {
    // A quit posted while no loop ran is the first thing this loop finds in its queue.
    run.code = *pending_quit_;
    pending_quit_.reset();
    // The quit is queued with the loop as its context, so it fires only once exec is processing
    // events.
    QTimer::singleShot(0, &run.loop, [&run] { run.loop.quit(); });
  }
  run.loop.exec();
  std::erase(runs_, &run);
  return run.code;
}

void SApplication::PostQuitMessage(int code) {
  // Like a quit message in the queue of the loop running now: that loop ends once it gets
  // there. When that loop has already ended (its main window was destroyed first), the
  // quit went with it; it never ends a loop started afterwards.
  if (runs_.empty()) {
    // Only one pending code is kept: posting twice while no loop runs keeps the later code.
    pending_quit_ = code;
    return;
  }
  const uint64_t target = runs_.back()->serial;
  // The quit is queued with the router as its context, so it is dropped if the router is destroyed
  // first. If the target serial has already left runs_, the search finds nothing and no loop ends.
  QTimer::singleShot(0, input_router_.get(), [this, code, target] {
    for (RunLevel* run : runs_) {
      if (run->serial == target) {
        run->code = code;
        run->loop.quit();
        return;
      }
    }
  });
}

}  // namespace qr::dui
