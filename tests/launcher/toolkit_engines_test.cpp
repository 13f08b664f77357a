// The toolkit's engines and package provider, linked in and as the shared modules the
// launcher loads: images go through the render factory the application was given, and
// the modules make working objects through their one export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>

#include "common/dui/app.h"
#include "common/dui/exe_resource.h"
#include "common/dui/module_object.h"
#include "common/dui/render_qt.h"
#include "common/dui/res_package_object.h"
#include "common/win/module.h"
#include "support/test_env.h"

using namespace qr;

namespace {

// The path is $QR_SOURCE_DIR, a slash, then the relative path. A missing variable or an unreadable
// file gives an empty array, which callers test with isEmpty.
QByteArray ReadSourceFile(const char* relative) {
  QFile file(QString::fromLocal8Bit(qgetenv("QR_SOURCE_DIR")) + u'/' + QString::fromLatin1(relative));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Encodes a solid image of the given size and colour as PNG bytes in memory, so a test can check
// the decoded size and any pixel's colour.
QByteArray Png(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A package of one image, "png:ID_A".
class OneImagePackage : public dui::IResProvider {
 public:
  // A failed Init is recorded as a test failure, but the package is still returned so the test can
  // go on.
  static std::shared_ptr<OneImagePackage> Make(QByteArray image) {
    auto package = std::make_shared<OneImagePackage>(std::move(image));
    EXPECT_TRUE(package->Init());
    return package;
  }
  explicit OneImagePackage(QByteArray image) : image_(std::move(image)) {}
  // The index maps the png named ID_A to a.png, so "png:ID_A" resolves to image_. Every other path
  // is reported as absent.
  std::optional<QByteArray> ReadFile(const QString& path) const override {
    if (path == u"uires.idx") return QByteArray(R"(<resources><png name="ID_A" path="a.png"/></resources>)");
    if (path == u"a.png") return image_;
    return std::nullopt;
  }

 private:
  QByteArray image_;
};

// Hands every image to the Qt factory and counts the calls.
class CountingRender final : public dui::IRenderFactory {
 public:
  QString GetName() const noexcept override { return QStringLiteral("counting"); }
  void SetImgDecoderFactory(dui::IImgDecoderFactory* decoder) noexcept override { qt_.SetImgDecoderFactory(decoder); }
  dui::IImgDecoderFactory* GetImgDecoderFactory() const noexcept override { return qt_.GetImgDecoderFactory(); }
  // The count goes up before decoding, so a call that returns a null pixmap is counted as well.
  QPixmap CreateBitmap(const QByteArray& encoded) const noexcept override {
    ++calls;
    return qt_.CreateBitmap(encoded);
  }
  // Release does nothing because the test owns this factory on its stack.
  void Release() noexcept override {}
  // This is mutable so the const CreateBitmap can count.
  mutable int calls = 0;

 private:
  dui::QtRenderFactory qt_;
};

TEST(ToolkitEnginesTest, TheApplicationDecodesImagesThroughItsRenderFactory) {
  qrtest::ScopedHome home;
  dui::QtImgDecoderFactory decoder;
  CountingRender render;
  {
    // The first application lives in its own scope and is gone before the decoder is set and a
    // second application is built on the same factory.
    dui::SApplication app(&render, QStringLiteral("EnginesHost"));
    EXPECT_EQ(app.GetRenderFactory(), &render);
    app.AddResProvider(OneImagePackage::Make(Png(QSize(5, 4), Qt::magenta)));
    // No decoder yet: the factory has nothing to decode with.
    EXPECT_TRUE(app.LoadPixmap(QStringLiteral("png:ID_A")).isNull());
    EXPECT_EQ(render.calls, 1);
  }
  // The decoder is handed to the render factory itself, not to an application.
  render.SetImgDecoderFactory(&decoder);
  dui::SApplication app(&render, QStringLiteral("EnginesHost"));
  app.AddResProvider(OneImagePackage::Make(Png(QSize(5, 4), Qt::magenta)));
  const QPixmap image = app.LoadPixmap(QStringLiteral("png:ID_A"));
  EXPECT_EQ(image.size(), QSize(5, 4));
  EXPECT_EQ(image.toImage().pixelColor(2, 2), QColor(Qt::magenta));
  // The count is 2: one call from the first application's failed load and one for this decode.
  EXPECT_EQ(render.calls, 2);
  // This second load of the same name must be served without calling the factory again.
  app.LoadPixmap(QStringLiteral("png:ID_A"));
  EXPECT_EQ(render.calls, 2) << "a loaded image is kept";
}

TEST(ToolkitEnginesTest, ThePlainApplicationUsesTheQtEngines) {
  qrtest::ScopedHome home;
  // Built without a render factory, the application supplies a Qt factory that already has a
  // decoder, so decoding works at once. Bytes that are not an image decode to a null pixmap.
  dui::SApplication app(QStringLiteral("EnginesHost"));
  ASSERT_NE(app.GetRenderFactory(), nullptr);
  ASSERT_NE(app.GetRenderFactory()->GetImgDecoderFactory(), nullptr);
  EXPECT_EQ(app.GetRenderFactory()->CreateBitmap(Png(QSize(3, 3), Qt::cyan)).size(), QSize(3, 3));
  EXPECT_TRUE(app.GetRenderFactory()->CreateBitmap("not an image").isNull());
}

// Loads a module by its path and makes its object.
template <class T>
T* Make(const std::unique_ptr<win::Module>& module) {
  // A module that failed to load gives null, so ASSERT_NE in the caller catches both a failed load
  // and a failed create.
  if (!module) return nullptr;
  // The module's single export is its creation function. A missing symbol also gives null.
  auto create = reinterpret_cast<dui::SCreateInstanceFn>(module->Symbol(dui::kCreateInstanceExport));
  void* object = nullptr;
  if (!create || !create(&object)) return nullptr;
  // The caller must name the interface that the module actually makes, since nothing checks the
  // type of the void pointer.
  return static_cast<T*>(object);
}

TEST(ToolkitEnginesTest, TheRenderAndDecoderModulesDecodeTheLauncherIcon) {
  // The module handles are locals, so they outlive the objects made from them. Both objects are
  // released before the handles go out of scope.
  const auto render_module = win::Module::Load(QR_RENDER_MODULE_PATH);
  const auto decoder_module = win::Module::Load(QR_IMGDECODER_MODULE_PATH);
  auto* render = Make<dui::IRenderFactory>(render_module);
  auto* decoder = Make<dui::IImgDecoderFactory>(decoder_module);
  ASSERT_NE(render, nullptr);
  ASSERT_NE(decoder, nullptr);
  const QByteArray icon = ReadSourceFile("resources/launcher/image/QRSpirit.ico");
  ASSERT_FALSE(icon.isEmpty());
  // The factory from the render module has no decoder until one is handed to it, so this first
  // decode must fail.
  EXPECT_TRUE(render->CreateBitmap(icon).isNull()) << "no decoder handed over yet";
  render->SetImgDecoderFactory(decoder);
  const QPixmap pixmap = render->CreateBitmap(icon);
  EXPECT_EQ(pixmap.size(), QSize(32, 32));
  // The mark's red shows at its edge; the corner outside the rounded square is clear.
  EXPECT_GT(pixmap.toImage().pixelColor(16, 2).red(), 200);
  EXPECT_EQ(pixmap.toImage().pixelColor(0, 0).alpha(), 0);
  EXPECT_TRUE(decoder->DecodeImage("garbage").isNull());
  render->Release();
  decoder->Release();
}

TEST(ToolkitEnginesTest, TheZipModuleOpensThePackageKeptInTheProgram) {
  // The package compiled into this test, as into QRLauncher.
  ASSERT_TRUE(dui::LoadExeResource(QStringLiteral("ZIP"), QStringLiteral("zipuires")));
  EXPECT_FALSE(dui::LoadExeResource(QStringLiteral("zip"), QStringLiteral("other")));
  EXPECT_FALSE(dui::LoadExeResource(QStringLiteral("zip"), QStringLiteral("../zip/ZIPUIRES")));

  const auto module = win::Module::Load(QR_ZIP_MODULE_PATH);
  // Each object from the module takes one init. The one whose init failed is still released, and a
  // fresh object opens the real package.
  auto* missing = Make<dui::IResPackageObject>(module);
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->InitFromExeResource(QStringLiteral("zip"), QStringLiteral("NOSUCH")));
  missing->Release();

  auto* package = Make<dui::IResPackageObject>(module);
  ASSERT_NE(package, nullptr);
  ASSERT_TRUE(package->InitFromExeResource(QStringLiteral("zip"), QStringLiteral("ZIPUIRES")));
  // The layout is looked up by type and name and must be present before its text is searched.
  const auto layout = package->LoadResource(QStringLiteral("LAYOUT"), QStringLiteral("XML_LAUNCHERWND"));
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->contains("dx_progress"));
  for (const char* png : {"ID_PNG_LOGIN_BG", "ID_SYS_BTN_CLOSE", "ID_SYS_BTN_MIN", "ID_PROGRESS_BG", "ID_PROGRESS_POS"})
    EXPECT_TRUE(package->HasResource(QStringLiteral("png"), QString::fromLatin1(png))) << png;
  EXPECT_TRUE(package->HasResource(QStringLiteral("uidef"), QStringLiteral("xml_init")));
  EXPECT_TRUE(package->HasResource(QStringLiteral("icon"), QStringLiteral("ICON_LOGO")));
  package->Release();
}

}  // namespace
