#include "core/screens/ToolActivity.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <memory>

#include "core/screens/CustomActivityIndicator2.h"
#include "platform/ui/FailureAlert.h"
#include "platform/ui/NoticeView.h"

namespace {

const char* const kBusyMarkName = "toolActivityBusyMark";

QSet<QString>& running() {
  static QSet<QString> keys;
  return keys;
}

// A light veil over the control with the spinner in its middle. It keeps the
// clicks from the control below.
View* makeBusyMark(QWidget* control) {
  const float width = static_cast<float>(control->width());
  const float height = static_cast<float>(control->height());
  auto* veil = new View(RectF(0.0f, 0.0f, width, height), control);
  veil->setObjectName(QString::fromLatin1(kBusyMarkName));
  veil->setBackgroundColor(QColor(255, 255, 255, 170));
  // Round over a round button, and no more than softened corners over a wide one.
  veil->setCornerRadius(std::min(width, height) / 2.0f);
  veil->setAttribute(Qt::WA_NoMousePropagation);
  auto* spinner = new CustomActivityIndicator2(veil);
  const float side = std::min({width, height, CustomActivityIndicator2::kSize}) * 0.8f;
  spinner->setContentMode(ContentMode::ScaleAspectFit);
  spinner->setFrame(RectF((width - side) / 2.0f, (height - side) / 2.0f, side, side));
  spinner->startAnimating();
  veil->show();
  veil->raise();
  return veil;
}

}  // namespace

bool ToolActivity::isRunning(const QString& key) { return running().contains(key); }

QWidget* ToolActivity::busyMarkOver(QWidget* control) {
  return control ? control->findChild<QWidget*>(QString::fromLatin1(kBusyMarkName), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

bool ToolActivity::run(const QString& key, QWidget* control, const QString& notice, const QString& failureTitle,
                       const Start& start) {
  if (running().contains(key)) return false;
  running().insert(key);
  QPointer<View> busy = control ? makeBusyMark(control) : nullptr;
  if (!control && !notice.isEmpty()) (new NoticeView(notice))->show();
  auto waiting = std::make_shared<bool>(true);
  start([key, busy, failureTitle, waiting](const ToolOutcome& outcome) {
    if (!outcome.isDone()) return;
    if (*waiting) {
      *waiting = false;
      running().remove(key);
      if (busy) busy->deleteLater();
    }
    // Said even when the screen that asked is gone: the user is waiting for it.
    if (outcome.isFailure()) FailureAlert::show(failureTitle, outcome.reason);
  });
  return true;
}
