#include "platform/ui/FailureAlert.h"

#include "platform/LocalizedTexts.h"
#include "platform/ui/AlertView.h"

AlertView* FailureAlert::show(const QString& title, const QString& reason, AlertViewDelegate* delegate,
                              const QString& buttonTitle) {
  auto* alert = new AlertView(bounded(title, 120), bounded(reason), delegate,
                              buttonTitle.isEmpty() ? LocalizedTexts::text(QStringLiteral("ok")) : buttonTitle);
  alert->show();
  return alert;
}

QString FailureAlert::bounded(const QString& text, int maxLength) {
  QString clean;
  clean.reserve(std::min<qsizetype>(text.size(), maxLength + 1));
  for (qsizetype i = 0; i < text.size() && clean.size() <= maxLength; ++i) {
    const QChar c = text.at(i);
    // Line breaks stay: a reason may be two sentences on two lines.
    clean.append(c.category() == QChar::Other_Control && c != QLatin1Char('\n') ? QLatin1Char(' ') : c);
  }
  if (clean.size() <= maxLength) return clean;
  static const QString ellipsis = QStringLiteral("\u2026");
  qsizetype cut = maxLength - ellipsis.size();
  // Never leave half of a surrogate pair at the end.
  if (cut > 0 && clean.at(cut - 1).isHighSurrogate()) --cut;
  const qsizetype space = clean.lastIndexOf(QLatin1Char(' '), cut);
  if (space > cut / 2) cut = space;
  return clean.left(cut).trimmed() + ellipsis;
}
