// A desktop's keyboard habits in the whole application, with real key events to the
// window: Escape closes what is in front (an alert, a page, a popover, the copyrights
// page, the result's filters strip) or acts as the back button shown; Return answers an alert with its default
// button; Ctrl+Q closes the window as the window manager's close does.
#include <QFile>
#include <QFileDialog>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QGuiApplication>
#include <QPointer>

#include "PhotoRoadJourney.h"
#include "TestPictures.h"
#include "app/InfosViewController.h"
#include "core/screens/CustomImagePickerController.h"
#include "core/screens/CopyrightsView.h"
#include "platform/ui/Popover.h"

namespace {

class DesktopKeysJourney : public PhotoRoadJourney {
 protected:
  void escape() {
    key(window(), Qt::Key_Escape);
    step(1.0);
  }
};

TEST_F(DesktopKeysJourney, PhoneEscapeGoesBackOneStepAtATime) {
  launch("phone");
  auto* home = top<HomeViewController>();
  ASSERT_NE(home, nullptr);
  escape();  // nothing to go back to
  ASSERT_EQ(top<HomeViewController>(), home);

  // The infos page, presented over home, and its copyrights page over it.
  click(home->infoButton());
  step(1.0);
  auto* infos = dynamic_cast<InfosViewController*>(nav()->modalViewController());
  ASSERT_NE(infos, nullptr);
  click(infos->copyrightsButton());
  step(2.0);
  ASSERT_NE(infos->copyrightsView(), nullptr);
  escape();
  EXPECT_EQ(infos->copyrightsView(), nullptr) << "Escape left the copyrights page up";
  EXPECT_EQ(nav()->modalViewController(), infos) << "one Escape closed two pages";
  escape();
  EXPECT_EQ(nav()->modalViewController(), nullptr);

  // The photo source, then the markers: Escape steps back through them.
  ChoosePicViewController* source = startAndPickTheSample(home);
  ASSERT_NE(source, nullptr);
  MarksViewController* marks = waitForMarkers();
  ASSERT_NE(marks, nullptr);
  escape();
  EXPECT_EQ(top<ChoosePicViewController>(), source) << "Escape did not act as the markers' back button";
  escape();
  EXPECT_EQ(top<HomeViewController>(), home);
}

TEST_F(DesktopKeysJourney, EscapeOnTheResultClosesTheFiltersStripBeforeGoingHome) {
  ResultViewController* result = walkToAResult();
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(barsShown(result));
  click(result->filtersButton());
  step(1.0);
  ASSERT_TRUE(result->filtersViewIsOpen());
  escape();
  EXPECT_FALSE(result->filtersViewIsOpen()) << "Escape left the strip open";
  EXPECT_EQ(top<ResultViewController>(), result) << "Escape went home with the strip open";
  // The strip is down again: the next Escape is the home button's.
  escape();
  EXPECT_NE(top<HomeViewController>(), nullptr);
}

TEST_F(DesktopKeysJourney, AnAlertTakesTheKeysBeforeTheScreenBelow) {
  launch("phone");
  auto* home = top<HomeViewController>();
  ASSERT_NE(home, nullptr);
  click(home->startButton());
  step(0.6);
  auto* source = top<ChoosePicViewController>();
  ASSERT_NE(source, nullptr);

  // A photo without a face: the alert asks to place the markers by hand.
  const QString plain = temp_.filePath("plain.png");
  QFile file(plain);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pngBytes(400, 600, QColor(120, 160, 200)));
  file.close();
  dialog_.answers = {plain};
  pickFromLibrary(source->libraryButton(), source->picker());
  step(0.5);
  AlertView* noFace = alertTitled("no face title");
  ASSERT_NE(noFace, nullptr);
  escape();
  EXPECT_EQ(alertTitled("no face title"), nullptr) << "Escape left the alert up";
  EXPECT_EQ(top<ChoosePicViewController>(), source) << "Escape went past the alert to the screen";

  // Again; Return takes the alert's default answer: place the markers.
  dialog_.answers = {plain};
  pickFromLibrary(source->libraryButton(), source->picker());
  step(0.5);
  ASSERT_NE(alertTitled("no face title"), nullptr);
  key(window(), Qt::Key_Return);
  step(0.5);
  EXPECT_EQ(alertTitled("no face title"), nullptr);
  EXPECT_NE(waitForMarkers(), nullptr) << "Return did not press the default button";
}

TEST_F(DesktopKeysJourney, TabletEscapeClosesThePopover) {
  launch("tablet");
  auto* home = top<HomeViewController>();
  ASSERT_NE(home, nullptr);
  dialog_.answers = {QString()};
  click(home->libraryButton());
  step(0.6);
  KelvoImagePicker* picker = home->imagePicker();
  ASSERT_NE(picker->popover(), nullptr);
  ASSERT_TRUE(picker->popover()->isPopoverVisible());
  escape();
  EXPECT_FALSE(picker->popover()->isPopoverVisible());
  EXPECT_EQ(top<HomeViewController>(), home);
}

// The tablet's library popover opens the desktop's own photo dialog: a window of its
// own beside the application's, drawn (its grab is not a black box), with the
// keyboard: Escape closes it, and a typed name with Return picks the photo.
TEST_F(DesktopKeysJourney, TabletPhotoDialogIsDrawnAndTakesTheKeyboard) {
  FileDialog::setCurrent(nullptr);
  launch("tablet");
  auto* home = top<HomeViewController>();
  ASSERT_NE(home, nullptr);
  auto openDialog = [&]() -> QFileDialog* {
    for (int i = 0; i < 50; ++i) {
      step(0.1);
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
  };
  click(home->libraryButton());
  QFileDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr) << "no photo dialog";
  EXPECT_EQ(dialog->parentWidget(), window()) << "the dialog is not kept above the application's window";
  ASSERT_TRUE(serveUntil([&] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); }));
  QCoreApplication::processEvents();
  const QImage grab = dialog->screen()->grabWindow(dialog->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(grab.isNull());
  int light = 0;
  for (int y = 0; y < grab.height(); y += 4)
    for (int x = 0; x < grab.width(); x += 4)
      if (qGray(grab.pixel(x, y)) > 128) ++light;
  EXPECT_GT(light, (grab.width() / 4) * (grab.height() / 4) / 4) << "the dialog's window is not drawn";

  // The dialog deletes itself once closed.
  QPointer<QFileDialog> closing(dialog);
  QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
  step(0.5);
  EXPECT_TRUE(!closing || !closing->isVisible()) << "Escape left the dialog open";
  KelvoImagePicker* picker = home->imagePicker();
  ASSERT_NE(picker->popover(), nullptr);
  auto* content = dynamic_cast<CustomImagePickerController*>(picker->popover()->contentViewController());
  ASSERT_NE(content, nullptr);

  // Opened again from the popover: a typed name and Return take the photo.
  click(content->chooseButton());
  dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  const int before = finder_->calls.load();
  for (const QChar c : sample_) QTest::keyClick(dialog->windowHandle(), c.toLatin1());
  QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
  ASSERT_TRUE(serveUntil([&] { return finder_->calls.load() > before; })) << "the typed photo was not taken";
  ASSERT_TRUE(serveUntil([&] { return picker->pickedPhoto().isNull(); }));
  EXPECT_NE(waitForMarkers(), nullptr);
}

TEST_F(DesktopKeysJourney, ControlQClosesTheWindow) {
  const bool quits = QGuiApplication::quitOnLastWindowClosed();
  QGuiApplication::setQuitOnLastWindowClosed(false);
  launch("phone");
  ASSERT_TRUE(window()->isVisible());
  key(window(), Qt::Key_Q, Qt::ControlModifier);
  step(0.1);
  EXPECT_FALSE(window()->isVisible());
  QGuiApplication::setQuitOnLastWindowClosed(quits);
}

}  // namespace
