// A button of pictures and a title per state (normal, highlighted, disabled,
// selected; a state without its own falls back to normal). Emits touchUpInside()
// when a press is released inside it.
#pragma once

#include <QMap>
#include <QString>

#include "platform/Image.h"
#include "platform/ui/View.h"

enum class ControlState { Normal, Highlighted, Disabled, Selected };

struct EdgeInsets {
  float top = 0.0f, left = 0.0f, bottom = 0.0f, right = 0.0f;
};

class ImageButton : public View {
  Q_OBJECT

 public:
  explicit ImageButton(QWidget* parent = nullptr);

  void setImage(const Image& image, ControlState state = ControlState::Normal);
  Image image(ControlState state) const;
  void setBackgroundImage(const Image& image, ControlState state = ControlState::Normal);
  Image backgroundImage(ControlState state) const;
  void setTitle(const QString& title, ControlState state = ControlState::Normal);
  QString title(ControlState state) const;
  void setTitleColor(const QColor& color, ControlState state = ControlState::Normal);
  QColor titleColor(ControlState state) const;

  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets);

  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  ControlState state() const;
  // Resizes to the normal background picture, else the normal picture.
  void sizeToFit();

  // The way back from what is in front (a back, cancel, close or done button): the
  // Escape key presses it while it is shown and nothing covers it.
  bool isPressedByEscape() const { return pressedByEscape_; }
  void setPressedByEscape(bool on) { pressedByEscape_ = on; }
  // What a click that ends inside it does (touchUpInside), for the keyboard;
  // nothing while disabled.
  void sendTouchUpInside();

 signals:
  void touchUpInside();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  template <class T>
  static T forState(const QMap<ControlState, T>& map, ControlState state);
  void setHighlighted(bool on);
  // The pictures and title for state `s`.
  void paintFace(QPainter& painter, ControlState s) const;

  QMap<ControlState, Image> images_;
  QMap<ControlState, Image> backgrounds_;
  QMap<ControlState, QString> titles_;
  QMap<ControlState, QColor> titleColors_;
  EdgeInsets imageInsets_;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool pressedByEscape_ = false;
};
