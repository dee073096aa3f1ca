/*
 * Exercises the screen layer's overlays (alerts, action sheets, popovers and a progress overlay)
 * on a window shown by the ScreenTest fixture. Each test builds a navigation stack, opens an
 * overlay and drives it. Input is either a synthetic tap sent straight to a widget or window-level
 * input from RealInput, which only reaches what is on top. The fixture's virtual clock is then
 * advanced so fades finish before checking. Clicks turns every delegate callback into a line of
 * text, so a test compares the exact order of clicks and dismissals.
 */
#include <QDir>
#include <QPointer>
#include <QScrollBar>
#include <functional>
#include <QTemporaryDir>

#include "RealInput.h"
#include "ScreenTestSupport.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ProgressOverlay.h"

namespace {

// Serves as delegate for both panel kinds and appends one line per callback to `seen`. The alert
// line carries the alert's tag, so a test can tell which alert answered.
struct Clicks : AlertViewDelegate, ActionSheetDelegate {
  QStringList seen;
  void alertView(AlertView* a, int index) override { seen << QStringLiteral("alert %1 clicked %2").arg(a->tag()).arg(index); }
  void alertViewDidDismissWithButtonIndex(AlertView*, int index) override { seen << QStringLiteral("alert dismissed %1").arg(index); }
  void actionSheet(ActionSheet*, int index) override { seen << QStringLiteral("sheet clicked %1").arg(index); }
  void actionSheetDidDismissWithButtonIndex(ActionSheet*, int index) override { seen << QStringLiteral("sheet dismissed %1").arg(index); }
};

// Adds nothing to ScreenTest; it only gives these TEST_F cases their own fixture name.
class OverlayTest : public ScreenTest {};

// Expects the cancel title at index 0 with the other titles after it in order. Also expects that
// only the first press counts and that the dismissal callback waits for the fade.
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
  // QPointer turns null when the alert is destroyed, so the test can observe the deletion without
  // touching a dangling pointer.
  QPointer<AlertView> guard(alert);
  tap(alert->buttonAtIndex(1));
  tap(alert->buttonAtIndex(0));  // a second press during the fade is ignored
  EXPECT_EQ(clicks.seen, QStringList{"alert 1 clicked 1"});
  // Just past the fade, so the dismissal callback has run; before this only the click line is
  // recorded.
  clock_.advance(ButtonPanel::kFadeDuration + 0.05);
  EXPECT_EQ(clicks.seen, (QStringList{"alert 1 clicked 1", "alert dismissed 1"}));
  // The alert is expected to go through deferred deletion, which only runs when flushed here
  // because the test runs no event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
}

TEST_F(OverlayTest, AlertWithoutCancelNumbersFromZeroAndSurvivesItsDelegate) {
  showStack(screen("A"));
  // An empty cancel title means no cancel button. cancelButtonIndex is -1 and the titles start at
  // 0, so "cancel" here is an ordinary button at index 1.
  auto* alert = new AlertView("facebook no album title", "", nullptr, "", {"facebook disconnect", "cancel"});
  EXPECT_EQ(alert->cancelButtonIndex(), -1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "facebook disconnect");
  {
    // `gone` is destroyed at the end of this block while the alert still names it as delegate. The
    // tap below must not reach it.
    Clicks gone;
    alert->setDelegate(&gone);
  }
  alert->show();
  tap(alert->buttonAtIndex(1));  // the destroyed delegate is not called
  // Lets the fade finish so any dismissal callback would run; the test has no expectation beyond
  // reaching the end.
  clock_.advance(1.0);
}

TEST_F(OverlayTest, ActionSheetPutsDestructiveFirstAndCancelLast) {
  showStack(screen("A"));
  Clicks clicks;
  // Arguments are title, delegate, cancel title, destructive title. The destructive button is
  // expected first at 0 and cancel after it at 1.
  auto* del = new ActionSheet("delete message", &clicks, "delete resign", "delete confirm");
  EXPECT_EQ(del->destructiveButtonIndex(), 0);
  EXPECT_EQ(del->cancelButtonIndex(), 1);
  // An empty destructive title means none, so the extra titles come first ("yes" at 0) and cancel
  // is appended last at 1.
  auto* save = new ActionSheet("save", &clicks, "no", "", {"yes"});
  EXPECT_EQ(save->buttonTitleAtIndex(0), "yes");
  EXPECT_EQ(save->cancelButtonIndex(), 1);
  save->showInView(window_->rootViewController()->view());
  tap(save->buttonAtIndex(0));
  clock_.advance(1.0);
  EXPECT_EQ(clicks.seen, (QStringList{"sheet clicked 0", "sheet dismissed 0"}));
  delete del;  // never shown: the caller's to delete
}

// On a tablet profile the sheet is anchored beside a rectangle instead of filling the width. A tap
// outside it counts as its cancel button, index 1 here.
TEST_F(OverlayTest, TabletSheetBesideItsRectCancelsOnATapOutside) {
  useProfile("tablet-1x");
  showStack(screen("A"));
  Clicks clicks;
  auto* sheet = new ActionSheet("delete message", &clicks, "delete resign", "delete confirm");
  sheet->showFromRect(RectF(600, 900, 60, 40), window_->rootViewController()->view(), true);
  ImageButton* first = sheet->buttonAtIndex(0);
  // The first button's origin in window coordinates, compared with the anchor rectangle's top at y
  // 900.
  const QPoint inWindow = first->mapTo(window_.get(), QPoint(0, 0));
  EXPECT_LT(inWindow.y(), 900) << "no room below: the sheet goes above the rectangle";
  tap(sheet);  // the middle of the window, outside the small sheet
  clock_.advance(1.0);
  EXPECT_EQ(clicks.seen, (QStringList{"sheet clicked 1", "sheet dismissed 1"}));
}

// Lets a test decide whether a tap outside may dismiss the popover, and counts the dismissals
// reported.
struct PopoverWatch : PopoverDelegate {
  bool allow = true;
  int dismissed = 0;
  bool popoverControllerShouldDismissPopover(Popover*) override { return allow; }
  void popoverControllerDidDismissPopover(Popover*) override { ++dismissed; }
};

// The same presentation under two profiles. On the tablet the requested 320×480 floats at (64,
// 110); on the phone it starts at the window origin.
TEST_F(OverlayTest, PopoverFloatsOnTabletAndFillsThePhone) {
  struct Case {
    const char* profile;
    RectF expected;
  };
  for (const Case& c : {Case{"tablet", RectF(64, 110, 320, 480)}, Case{"phone", RectF(0, 0, 320, 480)}}) {
    SCOPED_TRACE(c.profile);
    useProfile(c.profile);
    showStack(screen("A"));
    // Cleared after showStack so the journal holds only P's events. A must not get willDisappear
    // or didDisappear while the popover is up.
    journal_.clear();
    Popover popover(screen("P"));
    popover.setPopoverContentSize(SizeF(320, 480));
    popover.presentPopoverFromRect(RectF(200, 50, 48, 44), window_->rootViewController()->view(),
                                   PopoverArrowDirection::Any, false);
    EXPECT_TRUE(popover.isPopoverVisible());
    EXPECT_EQ(popover.contentFrame(), c.expected);
    EXPECT_EQ(journal_, (QStringList{"P:load", "P:willAppear", "P:didAppear"})) << "the screen below stays";
    // Unanimated, so it is hidden at once without advancing the clock.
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
  // The content view's grandparent is taken as the overlay that catches presses outside the
  // content; the test depends on this nesting.
  QWidget* overlay = popover.contentViewController()->view()->parentWidget()->parentWidget();
  // Far from the anchor at (10, 10) and outside the content's area.
  const QPoint outside(700, 1000);
  auto press = [&] {
    QMouseEvent e(QEvent::MouseButtonPress, outside, overlay->mapToGlobal(outside), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    // Sent straight to the overlay, so hit testing is skipped and the press reaches the overlay
    // whatever lies on top.
    QApplication::sendEvent(overlay, &e);
  };
  // The first press is vetoed, so the popover stays and nothing is counted; the second is allowed
  // and dismisses it.
  watch.allow = false;
  press();
  EXPECT_TRUE(popover.isPopoverVisible());
  watch.allow = true;
  press();
  clock_.advance(1.0);
  EXPECT_FALSE(popover.isPopoverVisible());
  // Exactly one: the vetoed press must not have reported a dismissal.
  EXPECT_EQ(watch.dismissed, 1);
}

// A text from a server can be far longer than the window: the panel still fits, its
// texts scroll and every button stays where a click reaches it.
TEST_F(OverlayTest, LongTextsScrollAndTheButtonsStayInReach) {
  // 34 characters repeated 180 times, 6,120 in all, far more than any profile's panel shows
  // without scrolling.
  const QString longText = QString("A new version brings many things. ").repeated(180);
  for (const char* profile : {"phone", "phone-tall", "tablet"}) {
    for (bool sheet : {false, true}) {
      SCOPED_TRACE(std::string(profile) + (sheet ? " sheet" : " alert"));
      useProfile(profile);
      auto a = screen("A");
      showStack(a);
      Clicks clicks;
      ButtonPanel* panel = nullptr;
      if (sheet) {
        auto* s = new ActionSheet(longText, &clicks, "Keep it", "Delete", {"Share"});
        s->showInView(a->view());
        panel = s;
      } else {
        auto* alert = new AlertView("Tarvek 3.0", longText, &clicks, "Cancel", {"Get it"});
        alert->show();
        panel = alert;
      }
      clock_.advance(1.0);
      // ASSERT ends this case before the null texts area would be dereferenced below.
      ASSERT_NE(panel->textsArea(), nullptr);
      // The texts area's parent, mapped into window coordinates, stands for the panel body that
      // must lie wholly inside the window.
      const QRect inWindow(panel->textsArea()->parentWidget()->mapTo(window_.get(), QPoint(0, 0)),
                           panel->textsArea()->parentWidget()->size());
      EXPECT_TRUE(window_->rect().contains(inWindow)) << "the panel runs off the window";
      // wholeWithinReach probes the centre and four corners inset by 3 pixels, so a partly covered
      // button fails.
      for (int i = 0; i < panel->numberOfButtons(); ++i)
        EXPECT_TRUE(RealInput::wholeWithinReach(panel->buttonAtIndex(i))) << "button " << i;
      QScrollBar* bar = panel->textsArea()->verticalScrollBar();
      EXPECT_TRUE(bar->isVisible());
      // A maximum above 0 means the text is taller than its viewport and can be scrolled to.
      EXPECT_GT(bar->maximum(), 0) << "the text is cut instead of scrolling";
      // A real window click, so it misses if the text area lies over the cancel button.
      RealInput::click(panel->buttonAtIndex(panel->cancelButtonIndex()));
      clock_.advance(1.0);
      // Fails only when the panel is still shown after a click was recorded.
      EXPECT_FALSE(panel->isShown() && !clicks.seen.isEmpty());
      EXPECT_TRUE(clicks.seen.join(' ').contains(QString("clicked %1").arg(panel->cancelButtonIndex())))
          << clicks.seen.join(' ').toStdString();
    }
  }
}

// Alerts come one after the other: a second one waits, unseen, until the first is
// answered, and its delegate hears that it is in front only then.
TEST_F(OverlayTest, AlertsComeOneAfterTheOther) {
  showStack(screen("A"));
  // Records a title only when an alert reports that it is in front, so the list gives the order of
  // presentation.
  struct Presented : AlertViewDelegate {
    QStringList seen;
    void didPresentAlertView(AlertView* a) override { seen << a->title(); }
  } presented;
  auto* first = new AlertView("What's new", "Much", &presented, "OK");
  // Cancel at 0 and "Get it" at 1; shown while the first is up, so it must wait.
  auto* second = new AlertView("Update", "Version 3", &presented, "Cancel", {"Get it"});
  auto* third = new AlertView("Never shown", "", &presented, "OK");
  first->show();
  second->show();
  third->show();
  clock_.advance(1.0);
  EXPECT_TRUE(first->isShown());
  EXPECT_FALSE(second->isVisible());
  EXPECT_TRUE(second->isWaiting());
  EXPECT_EQ(presented.seen, QStringList{"What's new"});
  third->dismissWithClickedButtonIndex(0, false);  // gone before its turn

  // Answering the first brings up the second. The third was dismissed while waiting and must never
  // be presented.
  RealInput::click(first->buttonAtIndex(0));
  clock_.advance(1.0);
  ASSERT_TRUE(second->isShown());
  EXPECT_TRUE(RealInput::wholeWithinReach(second->buttonAtIndex(1)));
  EXPECT_EQ(presented.seen, (QStringList{"What's new", "Update"}));
  RealInput::click(second->buttonAtIndex(0));
  clock_.advance(1.0);
  // Flushes deferred deletions so that answered alerts no longer appear among the window's
  // children.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(presented.seen, (QStringList{"What's new", "Update"}));
  EXPECT_TRUE(window_->findChildren<AlertView*>().isEmpty());
}

// The keyboard answers the panel in front: Escape its cancel button (or its only
// one), Return its default button; a key without a button does nothing.
TEST_F(OverlayTest, EscapeCancelsAndReturnPressesTheDefaultButton) {
  struct Case {
    const char* name;
    std::function<ButtonPanel*(Clicks*, View*)> make;
    Qt::Key key;
    // The index expected in the first recorded line; -1 also expects the panel to stay shown.
    int pressed;  // -1: nothing
  };
  auto twoButtons = [](Clicks* c, View*) -> ButtonPanel* {
    auto* a = new AlertView("No face", "Place them?", c, "Cancel", {"Place markers"});
    a->show();
    return a;
  };
  auto oneButton = [](Clicks* c, View*) -> ButtonPanel* {
    auto* a = new AlertView("Not saved", "Disk full", c, "OK");
    a->show();
    return a;
  };
  auto noCancel = [](Clicks* c, View*) -> ButtonPanel* {
    auto* a = new AlertView("No albums", "", c, "", {"Log out", "Cancel"});
    a->show();
    return a;
  };
  auto sheet = [](Clicks* c, View* v) -> ButtonPanel* {
    auto* s = new ActionSheet("Delete?", c, "Keep it", "Delete");
    s->showInView(v);
    return s;
  };
  // Escape takes the cancel button, or the only one. Return takes index 1 when there are two
  // buttons and the sole button when there is one. Without a cancel button neither key acts. The
  // sheet (destructive 0, cancel 1) answers Escape with 1 and Return with nothing.
  const Case cases[] = {
      {"two buttons, Escape", twoButtons, Qt::Key_Escape, 0},
      {"two buttons, Return", twoButtons, Qt::Key_Return, 1},
      {"two buttons, Enter", twoButtons, Qt::Key_Enter, 1},
      {"one button, Escape", oneButton, Qt::Key_Escape, 0},
      {"one button, Return", oneButton, Qt::Key_Return, 0},
      {"no cancel, Escape", noCancel, Qt::Key_Escape, -1},
      {"no cancel, Return", noCancel, Qt::Key_Return, -1},
      {"sheet, Escape", sheet, Qt::Key_Escape, 1},
      {"sheet, Return", sheet, Qt::Key_Return, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = screen("A");
    showStack(a);
    Clicks clicks;
    ButtonPanel* panel = c.make(&clicks, a->view());
    clock_.advance(1.0);
    // Sent through the window handle, so Qt routes it as it would a person's key press.
    RealInput::key(window_.get(), c.key);
    clock_.advance(1.0);
    if (c.pressed < 0) {
      EXPECT_TRUE(clicks.seen.isEmpty()) << clicks.seen.join(' ').toStdString();
      EXPECT_TRUE(panel->isShown());
    } else {
      ASSERT_FALSE(clicks.seen.isEmpty());
      // endsWith because alert lines carry a tag before "clicked" while sheet lines do not.
      EXPECT_TRUE(clicks.seen.first().endsWith(QString("clicked %1").arg(c.pressed))) << clicks.seen.first().toStdString();
    }
  }
}

// A wait that ends uncovers the screen at once: a click during the fade-out reaches
// what lies below, while a wait that is still up takes it.
TEST_F(OverlayTest, WaitThatEndsLetsTheClickThroughWhileItFades) {
  auto a = screen("A");
  showStack(a);
  // A real button where the wait will cover; `pressed` counts the clicks that reach it.
  auto* button = new ImageButton(a->view());
  button->setTitle("Album");
  button->setFrame(RectF(20, 200, 280, 60));
  button->show();
  int pressed = 0;
  QObject::connect(button, &ImageButton::touchUpInside, [&] { ++pressed; });
  auto* wait = new ProgressOverlay(a->view());
  wait->showAnimated(true);
  // Past the fade-in, so the wait is fully up for the first click.
  clock_.advance(ProgressOverlay::kFadeDuration + 0.05);
  RealInput::click(button);
  EXPECT_EQ(pressed, 0) << "the wait that is up let a click through";
  // Starts the fade-out without advancing the clock, so the wait is still visible for the second
  // click.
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
  // No delegate: the panels must render and dismiss without one.
  auto* alert = new AlertView("No face found", "Place the markers yourself?", nullptr, "Cancel", {"Try"});
  alert->show();
  clock_.advance(1.0);
  const QImage withAlert = window_->renderImage();
  // The window is expected to render at 640×960 in the profile in effect.
  EXPECT_EQ(withAlert.size(), QSize(640, 960));
  // Unanimated, so the alert is gone before the sheet is rendered.
  alert->dismissWithClickedButtonIndex(0, false);
  auto* sheet = new ActionSheet("Delete this photo?", nullptr, "Keep it", "Delete", {"Share"});
  sheet->showInView(a->view());
  clock_.advance(1.0);
  const QImage withSheet = window_->renderImage();
  sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
  auto* longAlert = new AlertView("Tarvek 3.0", QString("A new version brings many things. ").repeated(180), nullptr,
                                  "Cancel", {"Get it"});
  longAlert->show();
  clock_.advance(1.0);
  const QImage withLongAlert = window_->renderImage();
  const QString dir = qEnvironmentVariable("TARVEK_UI_SNAPSHOTS");
  // Files are written only when the variable names a folder; the checks below run either way.
  if (!dir.isEmpty()) {
    withAlert.save(QDir(dir).filePath("ui-alert.png"));
    withSheet.save(QDir(dir).filePath("ui-sheet.png"));
    withLongAlert.save(QDir(dir).filePath("ui-alert-long.png"));
  }
  // The panel is drawn over the dimmed screen: its middle is light, the corner dark.
  EXPECT_GT(qGray(withAlert.pixel(320, 480)), 200);
  // The corner is darker than the screen's own colour, showing the screen is dimmed under the
  // panel.
  EXPECT_LT(qGray(withAlert.pixel(5, 5)), qGray(QColor(96, 128, 150).rgb()));
}

}  // namespace
