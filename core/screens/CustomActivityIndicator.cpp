#include "core/screens/CustomActivityIndicator.h"

#include "platform/ResourceLoader.h"

CustomActivityIndicator::CustomActivityIndicator(QWidget* parent) : ImageView(parent) {
  setFrame(RectF(0.0f, 0.0f, kSize, kSize));
  static const int kSequence[] = {1, 2, 3, 4, 5, 4, 3, 2, 1, 1, 1, 1};
  QList<Image> frames;
  for (int i : kSequence) frames.append(ResourceLoader::imageNamed(QStringLiteral("hamburger%1.png").arg(i)));
  setAnimationImages(frames);
  setContentMode(ContentMode::ScaleAspectFit);
  setImage(frames.first());
}
