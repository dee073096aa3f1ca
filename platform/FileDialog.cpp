#include "platform/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>

#include "platform/PicturesFolder.h"

namespace {
// The window the desktop shows `widget` in: a window drawn inside another (scaled,
// in a graphics view) is not one the desktop knows, and a dialog over it would be
// drawn inside it instead of beside it.
QWidget* desktopWindowOf(QWidget* widget) {
  QWidget* top = widget ? widget->window() : nullptr;
  while (top && top->graphicsProxyWidget()) {
    const QList<QGraphicsView*> views = top->graphicsProxyWidget()->scene()->views();
    if (views.isEmpty()) break;
    top = views.first()->window();
  }
  return top;
}

class QtFileDialog : public FileDialog {
 public:
  void pickPhoto(QWidget* parent, const QString& title, Answer answer) override {
    auto* dialog = new QFileDialog(desktopWindowOf(parent), title, picturesFolder(),
                                   QStringLiteral("Photos (*.jpg *.jpeg *.JPG *.JPEG *.png *.PNG)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // One answer whatever ends the dialog: accepted with a file, or closed.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer, answered](const QString& path) {
      if (*answered) return;
      *answered = true;
      answer(path);
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [answer, answered](int) {
      if (*answered) return;
      *answered = true;
      answer(QString());
    });
    dialog->open();
  }
};

FileDialog*& installed() {
  static FileDialog* dialog = nullptr;
  return dialog;
}
}  // namespace

QString FileDialog::picturesFolder() {
  const QString pictures = PicturesFolder::path();
  if (QDir(pictures).exists()) return pictures;
  return QDir::homePath();
}

FileDialog& FileDialog::current() {
  static QtFileDialog qtDialog;
  return installed() ? *installed() : qtDialog;
}

void FileDialog::setCurrent(FileDialog* dialog) { installed() = dialog; }
