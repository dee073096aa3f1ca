// The bar at the top of a screen: a centred title and up to two text buttons, one
// on each side, plain, bordered or shaped as a back arrow, on a tinted gradient.
// A screen that needs one places it at its top (kHeight points); the buttons' actions
// are the screen's (connect to touchUpInside). Main thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

#include "platform/ui/ImageButton.h"
#include "platform/ui/View.h"

class QLabel;

class NavigationBar : public View {
  Q_OBJECT

 public:
  static constexpr float kHeight = 44.0f;
  enum class ButtonStyle { Plain, Bordered, Back };

  explicit NavigationBar(float width, QWidget* parent = nullptr);

  QString title() const { return title_; }
  void setTitle(const QString& title);
  QColor tintColor() const { return tint_; }
  void setTintColor(const QColor& color);

  // Puts a button on that side in place of the one there; an empty title leaves the
  // side empty. Answers the new button.
  ImageButton* setLeftButton(const QString& title, ButtonStyle style);
  ImageButton* setRightButton(const QString& title, ButtonStyle style);
  ImageButton* leftButton() const { return left_.data(); }
  ImageButton* rightButton() const { return right_.data(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ImageButton* makeButton(const QString& title, ButtonStyle style);
  // Gives the button the face of its style in the present tint.
  void paintFace(ImageButton* button, ButtonStyle style);
  void layOut();

  QColor tint_;
  QString title_;
  QLabel* titleLabel_;
  QPointer<ImageButton> left_;
  QPointer<ImageButton> right_;
  ButtonStyle leftStyle_ = ButtonStyle::Plain;
  ButtonStyle rightStyle_ = ButtonStyle::Plain;
};
