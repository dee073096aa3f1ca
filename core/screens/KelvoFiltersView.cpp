#include "core/screens/KelvoFiltersView.h"

#include <QMouseEvent>
#include <algorithm>

#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/ResourceLoader.h"
#include "platform/share/UrlOpener.h"

namespace {
KelvoFiltersView::BadgeSourceMaker& badgeSourceMaker() {
  static KelvoFiltersView::BadgeSourceMaker maker;
  return maker;
}
}  // namespace

void KelvoFiltersView::setBadgeSourceMaker(BadgeSourceMaker maker) {
  badgeSourceMaker() = std::move(maker);
}

QVariantList KelvoFiltersView::loadFilterList() {
  const QString path = ResourceLoader::pathForResource(QStringLiteral("KelvoFilters"), QStringLiteral("plist"));
  if (path.isEmpty()) {
    Log::write(QStringLiteral("KelvoFiltersView: no filter list"));
    return {};
  }
  const PropertyListReadResult read = PropertyList::readFile(path);
  if (!read.ok()) {
    Log::write(QStringLiteral("KelvoFiltersView: filter list unreadable: %1").arg(read.error));
    return {};
  }
  QVariantList entries;
  for (const QVariant& entry : read.value.toList())
    if (entry.typeId() == QMetaType::QVariantMap) entries.append(entry);
  return entries;
}

void KelvoFiltersView::prepareAvailability() {
  QStringList schemes;
  for (const QVariant& entry : loadFilterList()) {
    const QString scheme = entry.toMap().value(QStringLiteral("appUrl")).toString();
    if (!scheme.isEmpty()) schemes.append(scheme);
  }
  UrlOpener::shared().prepareSchemes(schemes);
}

QVariantList KelvoFiltersView::orderedEntries(const QVariantList& entries) {
  QVariantList available, others;
  for (const QVariant& entry : entries) {
    const QVariantMap infos = entry.toMap();
    const bool first = infos.value(QStringLiteral("id")).toInt() == 0 || KelvoFiltersIcon::appOpens(infos);
    (first ? available : others).append(entry);
  }
  return available + others;
}

KelvoFiltersView::Layout KelvoFiltersView::layoutFor(int count, float stripWidth, bool tablet) {
  Layout layout;
  if (count <= 0) return layout;
  const int perRow = tablet ? 7 : 3;
  const int m = std::min(count, perRow);
  const float w = KelvoFiltersIcon::kWidth;
  const float left = (stripWidth - ((m - 1) * kIconSpacing + m * w)) / 2.0f;
  const float top = tablet ? 14.0f : 24.0f;
  for (int j = 0; j < count; ++j) {
    const int c = j % perRow, r = j / perRow;
    layout.frames.append(RectF(c * (w + kIconSpacing) + left, top + r * kRowHeight, w, KelvoFiltersIcon::kHeight));
  }
  const int lastRow = (count - 1) / perRow;
  if (lastRow > 0) layout.height = lastRow * kRowHeight + 145.0f;
  return layout;
}

KelvoFiltersView::KelvoFiltersView(QWidget* parent) : View(parent) {
  const DeviceProfile device = DeviceProfile::current();
  const float width = device.screenBounds.width;
  setFrame(RectF(0.0f, 0.0f, width, kHeight));

  const Image backgroundPicture = ResourceLoader::imageNamed(QStringLiteral("result-filters-background.jpg"));
  background_ = new ImageView(backgroundPicture, this);
  background_->setFrame(RectF(0.0f, 0.0f, width, backgroundPicture.isNull() ? kHeight : backgroundPicture.size().height));
  addSubview(background_);

  const QVariantList entries = orderedEntries(loadFilterList());
  const Layout layout = layoutFor(static_cast<int>(entries.size()), width, device.isTablet());

  std::unique_ptr<BadgeSource> badges = badgeSourceMaker() ? badgeSourceMaker()() : nullptr;
  const bool badgesLoaded = badges && badges->isLoaded();

  for (qsizetype j = 0; j < entries.size(); ++j) {
    const QVariantMap infos = entries[j].toMap();
    auto* icon = new KelvoFiltersIcon(infos, this);
    icon->setFrame(RectF(layout.frames[j].origin, icon->frame().size));
    const QString appUrl = infos.value(QStringLiteral("appUrl")).toString();
    if (badgesLoaded && !appUrl.isEmpty()) {
      switch (badges->badgeForUrlScheme(appUrl)) {
        case BadgeSource::Badge::Free:
          icon->setFreeBadge(badges->freeBadge());
          break;
        case BadgeSource::Badge::New:
          icon->setNewBadge(badges->newBadge());
          break;
        case BadgeSource::Badge::None:
          break;
      }
    }
    addSubview(icon);
    iconsArray_.append(icon);
  }

  if (layout.height != kHeight) {
    setFrame(RectF(frame().origin, SizeF(width, layout.height)));
    background_->setFrame(bounds());
  }
  setFilterSelectedWithId(0);
}

KelvoFiltersView::~KelvoFiltersView() = default;

void KelvoFiltersView::fitInHeight(float maxHeight) {
  const float over = frame().height() - maxHeight;
  if (!(over > 0.0f) || iconsArray_.isEmpty()) return;
  float top = frame().height(), bottom = 0.0f;
  for (const KelvoFiltersIcon* icon : iconsArray_) {
    top = std::min(top, icon->frame().y());
    bottom = std::max(bottom, icon->frame().maxY());
  }
  // The rows may rise until the margin above them is the one below them.
  const float shift = std::min(over, std::max(0.0f, top - (frame().height() - bottom)));
  if (!(shift > 0.0f)) return;
  for (KelvoFiltersIcon* icon : iconsArray_) {
    const RectF f = icon->frame();
    icon->setFrame(RectF(f.x(), f.y() - shift, f.width(), f.height()));
  }
  setFrame(RectF(frame().origin, SizeF(frame().width(), frame().height() - shift)));
  background_->setFrame(bounds());
}

void KelvoFiltersView::setFilterSelectedWithId(int filterId) {
  for (KelvoFiltersIcon* icon : iconsArray_) icon->setSelected(icon->filterId() == filterId);
}

void KelvoFiltersView::setFilterTouchedWithId(int filterId) {
  for (KelvoFiltersIcon* icon : iconsArray_)
    if (icon->enabled()) icon->setTouched(icon->filterId() == filterId);
}

void KelvoFiltersView::startActivityOnFilter(int filterId) {
  for (KelvoFiltersIcon* icon : iconsArray_) {
    if (icon->filterId() == filterId) {
      icon->startActivity();
      return;
    }
  }
}

void KelvoFiltersView::stopActivity() {
  for (KelvoFiltersIcon* icon : iconsArray_) icon->stopActivity();
}

float KelvoFiltersView::dragPosition(bool isOpen, float openY, float closedY, float translationY) {
  return std::clamp((isOpen ? openY : closedY) + translationY, openY, closedY);
}

bool KelvoFiltersView::dragEndsOpen(bool wasOpen, float openY, float closedY, float currentY) {
  const float threshold = wasOpen ? openY + kDragThreshold : closedY - kDragThreshold;
  return !(currentY > threshold);
}

KelvoFiltersIcon* KelvoFiltersView::iconAt(const QPoint& position) const {
  for (KelvoFiltersIcon* icon : iconsArray_)
    if (icon->geometry().contains(position)) return icon;
  return nullptr;
}

void KelvoFiltersView::mousePressEvent(QMouseEvent* event) {
  touchedIcon_ = iconAt(event->position().toPoint());
  if (touchedIcon_) setFilterTouchedWithId(touchedIcon_->filterId());
  event->accept();
}

void KelvoFiltersView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void KelvoFiltersView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // The icon the touch began on counts, wherever the finger lifts.
  KelvoFiltersIcon* icon = touchedIcon_.data();
  touchedIcon_.clear();
  if (icon) {
    if (icon->enabled() && !icon->isLocked()) {
      setFilterSelectedWithId(icon->filterId());
      if (KelvoFiltersViewDelegate* receiver = delegate_.get()) receiver->didSelectFilterWithId(icon->filterId());
    } else if (icon->isLocked()) {
      icon->displayLockedMessage();
    }
  }
  setFilterTouchedWithId(-1);
}
