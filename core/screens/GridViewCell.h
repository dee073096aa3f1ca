// A reusable cell of a GridView: a content view filling the cell, a reuse
// identifier under which the grid keeps it once it scrolls out, and the highlight
// the grid sets while a touch rests on it. Subclasses put their views in
// contentView() and may override setHighlighted.
#pragma once

#include <QColor>
#include <QString>

#include "platform/ui/View.h"

class GridViewCell : public View {
  Q_OBJECT

 public:
  GridViewCell(const RectF& frame, const QString& reuseIdentifier);

  const QString& reuseIdentifier() const { return reuseIdentifier_; }
  View* contentView() const { return contentView_; }

  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated);
  void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }

  // Colour of the glow drawn round a highlighted cell; invalid for none.
  QColor selectionGlowColor() const { return selectionGlowColor_; }
  void setSelectionGlowColor(const QColor& color) { selectionGlowColor_ = color; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString reuseIdentifier_;
  View* contentView_;
  bool highlighted_ = false;
  QColor selectionGlowColor_;
};
