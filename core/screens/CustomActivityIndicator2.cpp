#include "core/screens/CustomActivityIndicator2.h"

#include "platform/ResourceLoader.h"

CustomActivityIndicator2::CustomActivityIndicator2(QWidget* parent) : ImageView(parent) {
  setFrame(RectF(0.0f, 0.0f, kSize, kSize));
  QList<Image> frames;
  for (int i = 1; i <= 8; ++i) frames.append(ResourceLoader::imageNamed(QStringLiteral("activity-indicator%1.png").arg(i)));
  setAnimationImages(frames);
  setImage(frames.first());
}
