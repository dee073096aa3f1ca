#include "core/promo/CollectionBannerLayout.h"

namespace {
constexpr float kHomePitch = 75.0f;
constexpr float kResultPitch = 55.0f;
constexpr int kHomeColumns = 3;
}  // namespace

CollectionBannerLayout::Kind CollectionBannerLayout::kindOf(const QString& type) {
  if (type == QLatin1String("home")) return Kind::Home;
  if (type == QLatin1String("result")) return Kind::Result;
  return Kind::Other;
}

int CollectionBannerLayout::maxProductsFor(const QString& type) {
  switch (kindOf(type)) {
    case Kind::Home: return 6;
    case Kind::Result: return 5;
    case Kind::Other: break;
  }
  return 4;
}

CollectionBannerLayout CollectionBannerLayout::make(const QString& type, int count, const SizeF& size, bool tablet) {
  CollectionBannerLayout out;
  out.kind = kindOf(type);
  out.maxProducts = maxProductsFor(type);
  const float w = size.width, h = size.height;
  const float k = static_cast<float>(count);
  if (out.kind == Kind::Home) {
    out.iconSize = 57.0f;
    out.badgeSize = 35.0f;
    const bool fewer = count < 4;
    out.rowY = tablet ? (fewer ? 270.0f : 250.0f) : (fewer ? 170.0f : 150.0f);
    out.rowX0 = fewer ? w / 2.0f - (k - 1.0f) * kHomePitch / 2.0f : w / 2.0f - kHomePitch;
    int column = 0, row = 0;
    for (int i = 0; i < count; ++i) {
      out.iconCentres.append(PointF(out.rowX0 + kHomePitch * column, out.rowY + kHomePitch * row));
      ++column;
      if (column == kHomeColumns && i != count - 1) {
        ++row;
        column = 0;
      }
    }
    if (count > kHomeColumns && column < kHomeColumns) {
      for (int c = column; c < kHomeColumns; ++c)
        out.placeholderCentres.append(PointF(out.rowX0 + kHomePitch * c, out.rowY + kHomePitch * row));
    }
    out.hasTitle = true;
    out.titleCentre = PointF(w / 2.0f, tablet ? 175.0f : 75.0f);
    if (count <= kHomeColumns) {
      out.hasArrow = true;
      out.arrowCentre = PointF(w / 2.0f - 5.0f, tablet ? 324.0f : 224.0f);
      out.hintCentre = PointF(w / 2.0f, out.arrowCentre.y + 26.0f);
    }
  } else if (out.kind == Kind::Result) {
    out.iconSize = 40.0f;
    out.badgeSize = 25.0f;
    out.rowY = h / 2.0f;
    out.rowX0 = w / 2.0f - (k - 1.0f) * kResultPitch / 2.0f;
    if (count < 3 || tablet) out.rowX0 -= 100.0f;
    for (int i = 0; i < count; ++i) out.iconCentres.append(PointF(out.rowX0 + kResultPitch * i, out.rowY));
    out.hasResultHint = count < 3 || tablet;
  }
  return out;
}

PointF CollectionBannerLayout::resultArrowCentre(float arrowWidth) const {
  return PointF(rowX0 + kResultPitch * static_cast<float>(iconCentres.size()) - arrowWidth / 2.0f, rowY);
}
