/*
 * Sets centred, word-wrapped bold text at the given pixel size, with the house brown as the window
 * text colour, by changing copies of the label's font and palette.
 */
#include "core/screens/ScreenStyle.h"

#include <QLabel>

#include "core/screens/HousePalette.h"

void ScreenStyle::styleMessageLabel(QLabel* label, int pixelSize) {
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(true);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, HousePalette::brown());
  label->setPalette(palette);
}
