// Stands in for a file manager in the end-to-end tests: a small window that starts a drag of
// the paths given on its command line when the mouse is pressed on it and moved, as a user drags
// a folder from a file manager onto another program. Prints the drop's answer and ends.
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
  explicit DragSource(QList<QUrl> urls) : QLabel("Drag me"), urls_(std::move(urls)) {
    setWindowTitle("Drag source");
    setFixedSize(120, 60);
    setAlignment(Qt::AlignCenter);
  }

protected:
  void mousePressEvent(QMouseEvent* e) override { pressedAt_ = e->position().toPoint(); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton) || started_) return;
    if ((e->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
      return;
    started_ = true;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls(urls_);
    drag->setMimeData(data);
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    std::printf("%s\n", done == Qt::IgnoreAction ? "not dropped" : "dropped");
    std::fflush(stdout);
    QApplication::quit();
  }

private:
  QList<QUrl> urls_;
  QPoint pressedAt_;
  bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QList<QUrl> urls;
  for (int i = 1; i < argc; ++i) urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
  DragSource source(urls);
  source.move(0, 0);
  source.show();
  return app.exec();
}
