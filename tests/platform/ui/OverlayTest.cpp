#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

#include "RealInput.h"
#include "ScreenTestSupport.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ProgressOverlay.h"

namespace {

struct Clicks : AlertViewDelegate, ActionSheetDelegate {
  QStringList seen;
  void alertView(AlertView* a, int index) override { seen << QStringLiteral("alert %1 clicked %2").arg(a->tag()).arg(index); }
  void alertViewDidDismissWithButtonIndex(AlertView*, int index) override { seen << QStringLiteral("alert dismissed %1").arg(index); }
  void actionSheet(ActionSheet*, int index) override { seen << QStringLiteral("sheet clicked %1").arg(index); }
  void actionSheetDidDismissWithButtonIndex(ActionSheet*, int index) override { seen << QStringLiteral("sheet dismissed %1").arg(index); }
};

class OverlayTest : public ScreenTest {};

TEST_F(OverlayTest, AlertKeepsIndexesAndDoesNotBlock) {
  showStack(screen("A"));
  Clicks clicks;
  auto* alert = new AlertView("no face title", "no face message", &clicks, "cancel", {"try", "other"});
  alert->setTag(1);
  alert->show();  // returns at once: nothing has been clicked
  EXPECT_TRUE(clicks.seen.isEmpty());
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "try");
  EXPECT_EQ(alert->buttonTitleAtIndex(2), "other");
  QPointer<AlertView> guard(alert);
  tap(alert->buttonAtIndex(1));
  tap(alert->buttonAtIndex(0));  // a second press during the fade is ignored
  EXPECT_EQ(clicks.seen, QStringList{"alert 1 clicked 1"});
  clock_.advance(ButtonPanel::kFadeDuration + 0.05);
  EXPECT_EQ(clicks.seen, (QStringList{"alert 1 clicked 1", "alert dismissed 1"}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
}

TEST_F(OverlayTest, AlertWithoutCancelNumbersFromZeroAndSurvivesItsDelegate) {
  showStack(screen("A"));
  auto* alert = new AlertView("facebook no album title", "", nullptr, "", {"facebook disconnect", "cancel"});
  EXPECT_EQ(alert->cancelButtonIndex(), -1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "facebook disconnect");
  {
    Clicks gone;
    alert->setDelegate(&gone);
  }
  alert->show();
  tap(alert->buttonAtIndex(1));  // the destroyed delegate is not called
  clock_.advance(1.0);
}

TEST_F(OverlayTest, ActionSheetPutsDestructiveFirstAndCancelLast) {
  showStack(screen("A"));
  Clicks clicks;
  auto* del = new ActionSheet("delete message", &clicks, "delete resign", "delete confirm");
  EXPECT_EQ(del->destructiveButtonIndex(), 0);
  EXPECT_EQ(del->cancelButtonIndex(), 1);
  auto* save = new ActionSheet("save", &clicks, "no", "", {"yes"});
  EXPECT_EQ(save->buttonTitleAtIndex(0), "yes");
  EXPECT_EQ(save->cancelButtonIndex(), 1);
  save->showInView(window_->rootViewController()->view());
  tap(save->buttonAtIndex(0));
  clock_.advance(1.0);
  EXPECT_EQ(clicks.seen, (QStringList{"sheet clicked 0", "sheet dismissed 0"}));
  delete del;  // never shown: the caller's to delete
}

TEST_F(OverlayTest, TabletSheetBesideItsRectCancelsOnATapOutside) {
  useProfile("tablet-1x");
  showStack(screen("A"));
  Clicks clicks;
  auto* sheet = new ActionSheet("delete message", &clicks, "delete resign", "delete confirm");
  sheet->showFromRect(RectF(600, 900, 60, 40), window_->rootViewController()->view(), true);
  ImageButton* first = sheet->buttonAtIndex(0);
  const QPoint inWindow = first->mapTo(window_.get(), QPoint(0, 0));
  EXPECT_LT(inWindow.y(), 900) << "no room below: the sheet goes above the rectangle";
  tap(sheet);  // the middle of the window, outside the small sheet
  clock_.advance(1.0);
  EXPECT_EQ(clicks.seen, (QStringList{"sheet clicked 1", "sheet dismissed 1"}));
}

struct PopoverWatch : PopoverDelegate {
  bool allow = true;
  int dismissed = 0;
  bool popoverControllerShouldDismissPopover(Popover*) override { return allow; }
  void popoverControllerDidDismissPopover(Popover*) override { ++dismissed; }
};

TEST_F(OverlayTest, PopoverFloatsOnTabletAndFillsThePhone) {
  struct Case {
    const char* profile;
    RectF expected;
  };
  for (const Case& c : {Case{"tablet", RectF(64, 110, 320, 480)}, Case{"phone", RectF(0, 0, 320, 480)}}) {
    SCOPED_TRACE(c.profile);
    useProfile(c.profile);
    showStack(screen("A"));
    journal_.clear();
    Popover popover(screen("P"));
    popover.setPopoverContentSize(SizeF(320, 480));
    popover.presentPopoverFromRect(RectF(200, 50, 48, 44), window_->rootViewController()->view(),
                                   PopoverArrowDirection::Any, false);
    EXPECT_TRUE(popover.isPopoverVisible());
    EXPECT_EQ(popover.contentFrame(), c.expected);
    EXPECT_EQ(journal_, (QStringList{"P:load", "P:willAppear", "P:didAppear"})) << "the screen below stays";
    popover.dismissPopoverAnimated(false);
    EXPECT_FALSE(popover.isPopoverVisible());
  }
}

TEST_F(OverlayTest, TapOutsidePopoverAsksTheDelegate) {
  useProfile("tablet-1x");
  showStack(screen("A"));
  Popover popover(screen("P"));
  PopoverWatch watch;
  popover.setDelegate(&watch);
  popover.presentPopoverFromRect(RectF(10, 10, 40, 40), window_->rootViewController()->view(),
                                 PopoverArrowDirection::Any, false);
  QWidget* overlay = popover.contentViewController()->view()->parentWidget()->parentWidget();
  const QPoint outside(700, 1000);
  auto press = [&] {
    QMouseEvent e(QEvent::MouseButtonPress, outside, overlay->mapToGlobal(outside), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(overlay, &e);
  };
  watch.allow = false;
  press();
  EXPECT_TRUE(popover.isPopoverVisible());
  watch.allow = true;
  press();
  clock_.advance(1.0);
  EXPECT_FALSE(popover.isPopoverVisible());
  EXPECT_EQ(watch.dismissed, 1);
}

// A wait that ends uncovers the screen at once: a click during the fade-out reaches
// what lies below, while a wait that is still up takes it.
TEST_F(OverlayTest, WaitThatEndsLetsTheClickThroughWhileItFades) {
  auto a = screen("A");
  showStack(a);
  auto* button = new ImageButton(a->view());
  button->setTitle("Album");
  button->setFrame(RectF(20, 200, 280, 60));
  button->show();
  int pressed = 0;
  QObject::connect(button, &ImageButton::touchUpInside, [&] { ++pressed; });
  auto* wait = new ProgressOverlay(a->view());
  wait->showAnimated(true);
  clock_.advance(ProgressOverlay::kFadeDuration + 0.05);
  RealInput::click(button);
  EXPECT_EQ(pressed, 0) << "the wait that is up let a click through";
  wait->hideAnimated(true);
  EXPECT_TRUE(wait->isVisible()) << "it fades out";
  RealInput::click(button);
  EXPECT_EQ(pressed, 1) << "the fading wait took the click";
}

// Renders an alert and a sheet over a screen for a person to look at, when
// TARVEK_UI_SNAPSHOTS names a folder; always checks the rendered size.
TEST_F(OverlayTest, RendersAlertAndSheetOverAScreen) {
  auto a = screen("A");
  showStack(a);
  a->view()->setBackgroundColor(QColor(96, 128, 150));
  auto* alert = new AlertView("No face found", "Place the markers yourself?", nullptr, "Cancel", {"Try"});
  alert->show();
  clock_.advance(1.0);
  const QImage withAlert = window_->renderImage();
  EXPECT_EQ(withAlert.size(), QSize(640, 960));
  alert->dismissWithClickedButtonIndex(0, false);
  auto* sheet = new ActionSheet("Delete this photo?", nullptr, "Keep it", "Delete", {"Share"});
  sheet->showInView(a->view());
  clock_.advance(1.0);
  const QImage withSheet = window_->renderImage();
  const QString dir = qEnvironmentVariable("TARVEK_UI_SNAPSHOTS");
  if (!dir.isEmpty()) {
    withAlert.save(QDir(dir).filePath("ui-alert.png"));
    withSheet.save(QDir(dir).filePath("ui-sheet.png"));
  }
  // The panel is drawn over the dimmed screen: its middle is light, the corner dark.
  EXPECT_GT(qGray(withAlert.pixel(320, 480)), 200);
  EXPECT_LT(qGray(withAlert.pixel(5, 5)), qGray(QColor(96, 128, 150).rgb()));
}

}  // namespace
