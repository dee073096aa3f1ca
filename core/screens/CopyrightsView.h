// The copyrights page over the whole screen: a dimmed backdrop, a framed panel with
// the resource page "copyrights.html" in a text browser (its links open in the
// desktop's browser), and a close button. Fades in over 1.5 s; close() removes it.
#pragma once

#include <QPointer>

#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QTextBrowser>

class CopyrightsView : public View {
  Q_OBJECT

 public:
  static constexpr double kFadeDuration = 1.5;
  static RectF panelFrame() { return RectF(30.0f, 84.0f, 260.0f, 315.0f); }

  // Over the main screen's bounds.
  explicit CopyrightsView(QWidget* parent = nullptr);
  CopyrightsView(const RectF& frame, QWidget* parent);

  ImageView* panel() const { return panel_.data(); }
  ImageButton* closeButton() const { return closeButton_.data(); }
  QTextBrowser* webView() const { return webView_.data(); }
  void close();

  // The page's HTML (UTF-8); empty, with a log line, when it cannot be read.
  static QString pageHtml();

 private:
  QPointer<ImageView> panel_;
  QPointer<ImageButton> closeButton_;
  QPointer<QTextBrowser> webView_;
};
