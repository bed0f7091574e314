// A stand-in file manager for the end-to-end tests: a window that starts a drag of the paths
// on its command line when the mouse is pressed in it, as dragging them out of a file manager
// does. Qt speaks XDND for it, as a desktop's file manager would. Each finished drag prints
// one line: "dropped" when a window took the drop, "not dropped" when none did.
//
//   molvane_drag_source TITLE PATH...
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <cstdio>

namespace {

class DragSource : public QLabel {
public:
  explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
    setText(QStringLiteral("Press here to drag %1 item(s)").arg(urls_.size()));
    setAlignment(Qt::AlignCenter);
    setMinimumSize(240, 120);
  }

protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    auto* data = new QMimeData;
    data->setUrls(urls_);  // text/uri-list, as file managers offer
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                                           Qt::CopyAction);
    std::printf("%s\n", done == Qt::IgnoreAction ? "not dropped" : "dropped");
    std::fflush(stdout);
  }

private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: molvane_drag_source TITLE PATH...\n");
    return 2;
  }
  QList<QUrl> urls;
  for (int i = 2; i < argc; ++i) urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
  DragSource window(urls);
  window.setWindowTitle(QString::fromLocal8Bit(argv[1]));
  window.show();
  return app.exec();
}
