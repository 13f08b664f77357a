/*
 * Runs a headless Chromium as a child process and drives it through the DevTools protocol, so that
 * overlay pages can be loaded, queried and screenshotted in tests. The constructor spawns the
 * browser with a fresh profile and reads the port it chose from DevToolsActivePort. It then finds
 * a page target through /json/list and opens a WebSocket to it. Call sends one JSON command with a
 * fresh id and reads frames until the matching reply; any other frame goes to Note, which accepts
 * dialogs and records page loads. Navigate, Evaluate, WaitFor and ScreenshotPng are built on Call,
 * and each gets a null or empty result whenever the connection step failed.
 */
#include "tests/qrtvassit/overlay/headless_chromium.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

extern char** environ;

namespace overlaytest {
namespace {

using namespace std::chrono_literals;

// A parse error gives a null value, so callers see empty fields rather than an error.
Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return Json::Value();
  return value;
}

// Empty indentation writes each command as single-line JSON for one WebSocket frame.
std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

}  // namespace

HeadlessChromium::HeadlessChromium(int width, int height) {
  // Port 0 makes Chromium pick a free port and report it in the profile. about:blank gives it a
  // page target to attach to.
  std::vector<std::string> args = {
      "/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--disable-extensions", "--hide-scrollbars", "--user-data-dir=" + profile_.path(),
      "--remote-debugging-port=0", "--remote-allow-origins=*",
      "--window-size=" + std::to_string(width) + "," + std::to_string(height), "about:blank"};
  // The pointers point into args, which must outlive the spawn call; the list ends with a null.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = profile_ / "chromium.log";
  // Output goes to a log in the profile, and the next action points stderr at the same file.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Setting -1 on failure keeps the destructor from signalling any process.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ <= 0) return;

  // Chromium writes the port it took, then the browser's path, into the profile.
  const std::string port_file = profile_ / "DevToolsActivePort";
  std::string port_text;
  if (!qrtest::WaitUntil(
          [&] {
            // A newline means at least the port line is complete.
            port_text = qrtest::FileExists(port_file) ? qrtest::ReadFileText(port_file) : "";
            return port_text.find('\n') != std::string::npos;
          },
          30s))
    return;
  // stoi reads the leading digits of the first line.
  const auto port = static_cast<uint16_t>(std::stoi(port_text));
  std::string target;
  qrtest::WaitUntil(
      [&] {
        const std::string answer = HttpGet(port, "/json/list");
        // The HTTP body follows the blank line that ends the headers.
        const Json::Value list = ParseJson(answer.substr(std::min(answer.size(), answer.find("\r\n\r\n") + 4)));
        // Only the path is kept, since the socket opens with the port and the path. If several
        // pages are listed, the last one wins.
        for (const Json::Value& entry : list)
          if (entry["type"].asString() == "page") {
            const std::string url = entry["webSocketDebuggerUrl"].asString();
            const size_t path = url.find("/devtools/");
            if (path != std::string::npos) target = url.substr(path);
          }
        return !target.empty();
      },
      15s);
  // 101 is the HTTP status for a completed WebSocket upgrade; anything else leaves the object
  // unconnected.
  if (target.empty() || socket_.Open(port, target) != 101) return;
  connected_ = true;
  // Page events are needed for load and dialog notices, and Runtime for Evaluate.
  Call("Page.enable");
  Call("Runtime.enable");
  // Transparent, as a broadcasting program's browser source composites it.
  Json::Value colour(Json::objectValue);
  // An alpha of 0 makes the default background transparent, so screenshots keep alpha where the
  // page draws nothing.
  colour["color"]["r"] = 0;
  colour["color"]["g"] = 0;
  colour["color"]["b"] = 0;
  colour["color"]["a"] = 0;
  Call("Emulation.setDefaultBackgroundColorOverride", colour);
}

// Asks the process to exit, polls for up to 5 s to reap it, then kills it and waits without a
// limit.
HeadlessChromium::~HeadlessChromium() {
  socket_.Close();
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    if (!qrtest::WaitUntil([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5s)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
}

// Accepting a JavaScript dialog at once keeps it from blocking later evaluations. The reply is not
// awaited; when it arrives, Call hands it here, where it has no method and is ignored.
void HeadlessChromium::Note(const Json::Value& message) {
  const std::string method = message["method"].asString();
  if (method == "Page.javascriptDialogOpening") {
    dialog_opened_ = true;
    Json::Value params(Json::objectValue);
    params["accept"] = true;
    Json::Value call(Json::objectValue);
    // The id comes from the same counter as Call's, so it never matches a pending Call.
    call["id"] = next_id_++;
    call["method"] = "Page.handleJavaScriptDialog";
    call["params"] = params;
    socket_.Send(Compact(call));
  }
  if (method == "Page.loadEventFired") loaded_ = true;
}

// A null value comes back if the object is unconnected, the send fails or no frame arrives within
// 20 s. Frames with another id, including events, go to Note while waiting.
Json::Value HeadlessChromium::Call(const std::string& method, const Json::Value& params) {
  if (!connected_) return Json::Value();
  const int id = next_id_++;
  Json::Value call(Json::objectValue);
  call["id"] = id;
  call["method"] = method;
  call["params"] = params;
  if (!socket_.Send(Compact(call))) return Json::Value();
  for (;;) {
    const auto message = socket_.Read(20s);
    if (!message) return Json::Value();
    const Json::Value value = ParseJson(*message);
    if (value["id"].isInt() && value["id"].asInt() == id) return value;
    Note(value);
  }
}

// loaded_ is cleared first, so a load event from an earlier page cannot count. A missing result or
// an errorText means the navigation failed.
bool HeadlessChromium::Navigate(const std::string& url) {
  loaded_ = false;
  Json::Value params(Json::objectValue);
  params["url"] = url;
  const Json::Value answer = Call("Page.navigate", params);
  if (!answer["result"].isObject() || answer["result"].isMember("errorText")) return false;
  return WaitFor("document.readyState === 'complete'");
}

// returnByValue makes the result arrive as JSON rather than as a remote object handle. A thrown
// exception gives nullopt.
std::optional<Json::Value> HeadlessChromium::Evaluate(const std::string& expression) {
  Json::Value params(Json::objectValue);
  params["expression"] = expression;
  params["returnByValue"] = true;
  const Json::Value answer = Call("Runtime.evaluate", params);
  if (!answer["result"].isObject() || answer["result"].isMember("exceptionDetails")) return std::nullopt;
  return answer["result"]["result"]["value"];
}

// Only a boolean true ends the wait: a missing value, a non-boolean or false keeps polling until
// the limit.
bool HeadlessChromium::WaitFor(const std::string& expression, std::chrono::milliseconds limit) {
  return qrtest::WaitUntil(
      [&] {
        const auto value = Evaluate(expression);
        return value && value->isBool() && value->asBool();
      },
      limit);
}

std::string HeadlessChromium::ScreenshotPng() {
  Json::Value params(Json::objectValue);
  params["format"] = "png";
  const Json::Value answer = Call("Page.captureScreenshot", params);
  // The image arrives base64-encoded. A failed call has no data, so this yields an empty string.
  const QByteArray data = QByteArray::fromBase64(QByteArray::fromStdString(answer["result"]["data"].asString()));
  return data.toStdString();
}

// Gives an empty path if the data is not a PNG. Otherwise the screenshot is drawn over alternating
// grey 16-pixel tiles, so transparent areas stay visible, and saved under
// BuildDir()/screenshots/<name>.png.
std::string SaveOverCheckers(const std::string& png, const std::string& name) {
  QImage page;
  if (!page.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"))
    return {};
  QImage out(page.size(), QImage::Format_RGB32);
  QPainter painter(&out);
  constexpr int kTile = 16;
  for (int y = 0; y < out.height(); y += kTile)
    for (int x = 0; x < out.width(); x += kTile)
      painter.fillRect(x, y, kTile, kTile, ((x / kTile + y / kTile) % 2) ? QColor(0x9a, 0x9a, 0x9a) : QColor(0x6a, 0x6a, 0x6a));
  painter.drawImage(0, 0, page);
  painter.end();
  const QString dir = QString::fromStdString(qrtest::BuildDir()) + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  const QString path = dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
  // The path is returned only when the save succeeds.
  return out.save(path) ? path.toStdString() : std::string();
}

}  // namespace overlaytest
