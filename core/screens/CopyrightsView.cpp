#include "core/screens/CopyrightsView.h"

#include <QFile>
#include <QTextBrowser>

#include "core/screens/BrowserLink.h"
#include "core/screens/StretchableImage.h"
#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/Animator.h"

namespace {
RectF screenBounds() {
  const SizeF size = DeviceProfile::current().screenBounds;
  return RectF(0.0f, 0.0f, size.width, size.height);
}
}  // namespace

CopyrightsView::CopyrightsView(QWidget* parent) : CopyrightsView(screenBounds(), parent) {}

CopyrightsView::CopyrightsView(const RectF& frame, QWidget* parent) : View(frame, parent) {
  setBackgroundColor(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.5f));
  // The page covers the screen: touches beside the panel stop here.
  setAttribute(Qt::WA_NoMousePropagation);

  const RectF panel = panelFrame();
  panel_ = new ImageView(this);
  panel_->setImage(stretchableImage(ResourceLoader::imageNamed(QStringLiteral("infos-bg-copyrights.png")),
                                    panel.size, 6.0f, 6.0f));
  panel_->setFrame(panel);
  addSubview(panel_);

  webView_ = new QTextBrowser(this);
  webView_->setGeometry(static_cast<int>(panel.x() + 6), static_cast<int>(panel.y() + 6),
                        static_cast<int>(panel.width() - 12), static_cast<int>(panel.height() - 12));
  webView_->setFrameShape(QFrame::NoFrame);
  webView_->setStyleSheet(QStringLiteral("QTextBrowser { background: rgb(230, 243, 246); }"));
  // Links leave for the desktop's browser; the page itself never navigates.
  webView_->setOpenLinks(false);
  webView_->setOpenExternalLinks(false);
  connect(webView_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { BrowserLink::open(url); });
  webView_->setHtml(pageHtml());
  addSubview(webView_);

  closeButton_ = new ImageButton(this);
  closeButton_->setPressedByEscape(true);
  closeButton_->setImage(ResourceLoader::imageNamed(QStringLiteral("infos-bt-close.png")));
  closeButton_->setFrame(RectF(panel.maxX() - 18.0f, panel.y() - 18.0f, 36.0f, 36.0f));
  connect(closeButton_, &ImageButton::touchUpInside, this, &CopyrightsView::close);
  addSubview(closeButton_);

  setAlpha(0.0f);
  Animator::animate(kFadeDuration, [this] { setAlpha(1.0f); });
}

QString CopyrightsView::pageHtml() {
  const QString path = ResourceLoader::pathForResource(QStringLiteral("copyrights"), QStringLiteral("html"));
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    Log::write(QStringLiteral("CopyrightsView: cannot read copyrights.html"));
    return QString();
  }
  return QString::fromUtf8(file.read(1 << 20));
}

void CopyrightsView::close() {
  removeFromSuperview();
  deleteLater();
}
