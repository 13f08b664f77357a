// Resource providers: the Qt resource package compiled into the test, a zip package on
// disk and in memory, search order, the UI definition.
#include <QFile>
#include <zip.h>

#include "common/dui/res_zip.h"
#include "common/dui/skin_imglist.h"
#include "tests/common/dui/dui_fixture.h"

using namespace qr;

namespace {

// Writes a zip archive of (path, content) pairs.
void WriteZip(const std::string& file, const std::vector<std::pair<std::string, QByteArray>>& entries) {
  int error = 0;
  // ZIP_CREATE | ZIP_TRUNCATE creates the file or empties an existing one, so the archive holds
  // only the given entries.
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [path, content] : entries) {
    // libzip reads the buffer at close time; the entries outlive this loop.
    zip_source_t* source = zip_source_buffer(archive, content.constData(),
                                             static_cast<zip_uint64_t>(content.size()), 0);
    ASSERT_NE(source, nullptr);
    // ZIP_FL_OVERWRITE replaces an entry already added under the same path instead of failing.
    ASSERT_GE(zip_file_add(archive, path.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  // The entries are written here, and a non-zero result means the archive was not written.
  ASSERT_EQ(zip_close(archive), 0);
}

QByteArray GalleryFile(const char* path) {
  // Reads from the gallery folder of the Qt resource package compiled into the test. A missing
  // file fails the expectation and yields an empty array.
  QFile file(QStringLiteral(":/gallery/") + QString::fromLatin1(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return file.readAll();
}

// The index maps names to archive paths written with backslashes, while the entries are stored
// with forward slashes. The test expects the provider to find them anyway.
const QByteArray kZipIndex = R"(<resources>
  <uidef name="XML_INIT" path="xml\init.xml"/>
  <layout name="XML_LAUNCHERWND" path="xml\dlg_launcher.xml"/>
  <png name="ID_PROGRESS_BG" path="image\dx_bg.png"/>
</resources>)";
// The UI definition sets the default font size to 15 and defines an image-list skin whose source
// is the PNG named in the index.
const QByteArray kZipInit = R"(<uidef><font face="宋体" size="15"/>
  <skins><imglist name="_skin.dxprogress.bg" src="png:ID_PROGRESS_BG"/></skins></uidef>)";
const QByteArray kZipLayout = R"(<window name="loginWindow" title="loginWindow" width="436" height="336">
  <text name="dx_Info" pos="20,20,-20,@20" text="正在下载DirectX在线安装包"/>
  <progress name="dx_progress" pos="20,60,-20,@12" bkgndSkin="_skin.dxprogress.bg"/></window>)";

class ResourcesTest : public duitest::DuiTest {};

TEST_F(ResourcesTest, ZipPackageFromFileAndFromMemoryServesLayoutsUiDefAndImages) {
  qrtest::TempDir dir;
  const std::string path = dir / "ui.zip";
  const QByteArray png = GalleryFile("image/progress_bg.png");
  WriteZip(path, {{"uires.idx", kZipIndex},
                  {"xml/init.xml", kZipInit},
                  {"xml/dlg_launcher.xml", kZipLayout},
                  {"image/dx_bg.png", png}});

  dui::ZipResProvider from_file;
  ASSERT_TRUE(from_file.OpenFile(QString::fromStdString(path)));
  // "LAYOUT" and "xml_launcherwnd" find the index entry written as layout and XML_LAUNCHERWND, so
  // this lookup ignores case.
  EXPECT_TRUE(from_file.HasResource(QStringLiteral("LAYOUT"), QStringLiteral("xml_launcherwnd")));
  EXPECT_EQ(from_file.LoadResource(QStringLiteral("png"), QStringLiteral("ID_PROGRESS_BG")), png);
  // A name that is absent from the index yields an empty result.
  EXPECT_FALSE(from_file.LoadResource(QStringLiteral("png"), QStringLiteral("ID_MISSING")));

  QFile zip(QString::fromStdString(path));
  ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
  auto from_memory = std::make_shared<dui::ZipResProvider>();
  ASSERT_TRUE(from_memory->OpenBuffer(zip.readAll()));
  // Once added to the application, the in-memory provider serves the uidef, skin and layout
  // lookups made through app_ below.
  app_.AddResProvider(from_memory);
  ASSERT_TRUE(app_.LoadUiDef(QStringLiteral("uidef:xml_init")));
  EXPECT_EQ(app_.GetDefaultFont().pixelSize(), 15);
  auto skin = std::dynamic_pointer_cast<dui::SSkinImgList>(
      app_.GetSkin(QStringLiteral("_skin.dxprogress.bg")));
  ASSERT_NE(skin, nullptr);
  // The skin's image is the 20x12 gallery PNG copied into the archive.
  EXPECT_EQ(skin->GetImage().size(), QSize(20, 12));

  dui::SHostWnd window(QStringLiteral("LAYOUT:XML_LAUNCHERWND"));
  ASSERT_TRUE(window.Create());
  EXPECT_EQ(window.GetTitle(), u"loginWindow");
  ASSERT_NE(window.FindChildByName(QStringLiteral("dx_Info")), nullptr);
  EXPECT_EQ(window.FindChildByName(QStringLiteral("dx_Info"))->GetWindowText(),
            u"正在下载DirectX在线安装包");
}

TEST_F(ResourcesTest, BrokenPackagesAreRefused) {
  qrtest::TempDir dir;
  dui::ZipResProvider provider;
  EXPECT_FALSE(provider.OpenFile(QString::fromStdString(dir / "missing.zip")));
  qrtest::WriteFileText(dir / "junk.zip", "not a zip archive");
  EXPECT_FALSE(provider.OpenFile(QString::fromStdString(dir / "junk.zip")));
  // A buffer that begins like an archive but is cut short is refused.
  EXPECT_FALSE(provider.OpenBuffer(QByteArray("PK\x03\x04 truncated")));
  WriteZip(dir / "noindex.zip", {{"xml/a.xml", QByteArray("<a/>")}});
  // A well-formed archive without uires.idx is refused too, and after the failed open the provider
  // reads no files.
  EXPECT_FALSE(provider.OpenFile(QString::fromStdString(dir / "noindex.zip")));
  EXPECT_FALSE(provider.ReadFile(QStringLiteral("xml/a.xml")));
}

TEST_F(ResourcesTest, QtPackageAndSearchOrderNewestFirstThenTheToolkitsOwn) {
  LoadGallery();
  // Names take a TYPE:NAME form: an unknown name fails, and so does a string with no colon.
  EXPECT_TRUE(app_.LoadResource(QStringLiteral("LAYOUT:XML_GALLERY")));
  EXPECT_FALSE(app_.LoadResource(QStringLiteral("LAYOUT:XML_NOTHING")));
  EXPECT_FALSE(app_.LoadResource(QStringLiteral("no colon")));
  EXPECT_FALSE(app_.LoadPixmap(QStringLiteral("png:ID_BTN_BLUE")).isNull());
  // A plain path, with no type prefix, loads the image directly.
  EXPECT_FALSE(app_.LoadPixmap(QStringLiteral("image/dot.png")).isNull());  // by path

  // The toolkit's message box template is there until a package brings its own.
  const auto builtin = app_.LoadResource(QStringLiteral("LAYOUT:XML_MSGBOXWND"));
  ASSERT_TRUE(builtin);
  qrtest::TempDir dir;
  const QByteArray own = "<window name=\"own\"/>";
  WriteZip(dir / "own.zip", {{"uires.idx", "<resources><layout name=\"XML_MSGBOXWND\" path=\"m.xml\"/></resources>"},
                             {"m.xml", own}});
  auto provider = std::make_shared<dui::ZipResProvider>();
  ASSERT_TRUE(provider->OpenFile(QString::fromStdString(dir / "own.zip")));
  app_.AddResProvider(provider);
  // The newest provider is searched first, so its own XML_MSGBOXWND now wins over the toolkit's
  // built-in one.
  EXPECT_EQ(app_.LoadResource(QStringLiteral("LAYOUT:XML_MSGBOXWND")), own);
}

TEST_F(ResourcesTest, ClassRegistrationCanKeepExistingOnes) {
  struct Marker : dui::SWindow {
    using dui::SWindow::SWindow;
  };
  // With the last argument false, registering over the existing "text" tag fails, and the original
  // class is still the one created.
  EXPECT_FALSE(app_.RegisterWindowClass<Marker>(QStringLiteral("text"), false));
  std::unique_ptr<dui::SWindow> kept(app_.CreateWindowByTag(QStringLiteral("text"), nullptr));
  EXPECT_EQ(dynamic_cast<Marker*>(kept.get()), nullptr);
  EXPECT_TRUE(app_.RegisterWindowClass<Marker>(QStringLiteral("text"), true));
  // "TEXT" creates the class registered under "text", so tag lookup ignores case.
  std::unique_ptr<dui::SWindow> replaced(app_.CreateWindowByTag(QStringLiteral("TEXT"), nullptr));
  EXPECT_NE(dynamic_cast<Marker*>(replaced.get()), nullptr);
  // An unknown tag creates nothing and returns null.
  EXPECT_EQ(app_.CreateWindowByTag(QStringLiteral("nosuchtag"), nullptr), nullptr);
}

}  // namespace
