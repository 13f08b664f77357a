// The chat view: appending one typical chat line with 10, 100 and 500 lines shown (the
// cost must not grow with the lines already there), painting one frame of a view
// holding 500 lines, and a line appended and shown at once (what each line costs while
// the view keeps up).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include "common/dui/chat_edit.h"

using namespace qr;

namespace {

const QString kWelcome = QStringLiteral(
    "<font1 size=\"12\" font=\"微软雅黑\" bold=\"1\" color=\"#818685\">欢迎使用Quorin弹幕助手v3.0.0.0\r\n"
    "鼠标左键拖动窗口，放置到边框可改变大小\r\n鼠标右键可固定窗口、重新连接弹幕</font1>");

// A viewer's chat line as the dispatcher builds it: level, name, text.
QString ChatLine(int i) {
  return QStringLiteral(
             "<font1 size=\"14\" font=\"微软雅黑\" bold=\"1\" color=\"#ff9900\">[Lv%1]</font1>"
             "<font1 size=\"14\" font=\"微软雅黑\" bold=\"1\" color=\"#5abefe\">观众%1：</font1>"
             "<font1 size=\"14\" font=\"微软雅黑\" bold=\"1\" color=\"#fdfdfd\">主播好！这波操作太秀了 666[微笑]</font1>")
      .arg(i);
}

// A view the size of the barrage window's chat pane, showing the welcome text and `lines` lines.
class View {
 public:
  View() {
    view_.resize(330, 560);
    view_.SetAttribute(QStringLiteral("inset"), QStringLiteral("15,10,5,10"));
  }
  void Fill(int lines) {
    view_.SetWindowText(QString());
    view_.AppendFormatText(kWelcome, false);
    for (int i = 0; i < lines; ++i) view_.AppendFormatText(ChatLine(i), true);
  }
  dui::SChatEdit& operator*() { return view_; }

 private:
  dui::SChatEdit view_;
};

void BM_ChatViewAppend(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  View view;
  view.Fill(lines);
  const QString line = ChatLine(7);
  int since_fill = 0;
  for (auto _ : state) {
    (*view).AppendFormatText(line, true);
    if (++since_fill == 100) {  // keeps the view between `lines` and `lines` + 100
      state.PauseTiming();
      view.Fill(lines);
      since_fill = 0;
      state.ResumeTiming();
    }
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_ChatViewAppend)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_ChatViewPaintFrame500(benchmark::State& state) {
  View view;
  view.Fill(500);
  QImage frame((*view).size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    frame.fill(Qt::black);
    (*view).render(&frame);
  }
  state.counters["painted_lines"] = (*view).GetLastPaintedCount();
}
BENCHMARK(BM_ChatViewPaintFrame500)->Unit(benchmark::kMicrosecond);

// A raid at a pace the view keeps up with: each line is laid out, drawn into its picture
// and shown in a frame of its own.
void BM_ChatViewAppendAndPaint(benchmark::State& state) {
  View view;
  view.Fill(100);
  (*view).SetAttribute(QStringLiteral("colorBkgnd"), QStringLiteral("#17191e"));
  QImage frame((*view).size(), QImage::Format_RGB32);
  int i = 0;
  for (auto _ : state) {
    (*view).AppendFormatText(ChatLine(i++), true);
    (*view).render(&frame);
    if (i % 300 == 0) (*view).RemoveFirstParagraphs(300);
  }
}
BENCHMARK(BM_ChatViewAppendAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
