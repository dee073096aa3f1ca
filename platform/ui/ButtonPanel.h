// Shared body of the alert and the action sheet: a dimmed overlay over the whole
// window holding a rounded panel with a title, a message and buttons that keep the
// indexes they were added with. The panel fits the window: its buttons always
// show, and texts too long for the room left scroll. Never blocks: show and return;
// a button press sends clicked(), the panel fades or slides out, then dismissed()
// and the panel deletes itself. While shown it has the keyboard: Escape presses the
// cancel button (the only button when there is no cancel), Return the default one;
// Page Up and Page Down, the arrows, Home and End scroll texts too long for it.
// Buttons sit side by side while their titles keep to one line, else one above the
// other, each as high as its title's lines need.
// Create it with new: once presented the window owns it.
#pragma once

#include <QAbstractSlider>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>

#include "platform/ui/ImageButton.h"
#include "platform/ui/View.h"

class AppWindow;
class QLabel;

class ButtonPanel : public View {
  Q_OBJECT

 public:
  QString title() const { return title_; }
  QString message() const { return message_; }
  int numberOfButtons() const { return static_cast<int>(titles_.size()); }
  QString buttonTitleAtIndex(int index) const { return titles_.value(index); }
  int cancelButtonIndex() const { return cancelIndex_; }
  // The button widget of an index once shown (for tests and for placing tips).
  ImageButton* buttonAtIndex(int index) const;
  bool isShown() const { return shown_ && !dismissing_; }
  // The button Return presses (drawn bold), -1 for none.
  virtual int defaultButtonIndex() const { return -1; }
  // The button Escape presses: the cancel button, else the only one; -1 for none.
  int escapeButtonIndex() const;
  // The title and message, scrolling when the window leaves them too little room.
  QScrollArea* textsArea() const { return texts_.data(); }
  // Closes as a press would, but without clicked().
  void dismissWithClickedButtonIndex(int index, bool animated);

  static constexpr double kFadeDuration = 0.2;

 protected:
  ButtonPanel(const QString& title, const QString& message);
  int appendButton(const QString& title);
  void setCancelButtonIndex(int index) { cancelIndex_ = index; }
  void setDestructiveButtonIndex(int index) { destructiveIndex_ = index; }

  // Builds the panel and shows it in `window`: centred (alert), at the bottom
  // (phone sheet) or next to `anchor` in window points (tablet sheet, no dimming;
  // a tap outside counts as the cancel button).
  enum class Placement { Centered, Bottom, NextToRect };
  void present(AppWindow* window, Placement placement, const RectF& anchor = RectF());
  // Buttons in the order shown, top to bottom (side by side when `sideBySide`).
  virtual QList<int> displayOrder(bool& sideBySide) const = 0;
  virtual void clicked(int index) = 0;
  virtual void dismissed(int index) = 0;

  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void press(int index);
  void scrollTexts(QAbstractSlider::SliderAction action, QKeyEvent* event);
  void finish(int index, bool animated);
  void layOut(Placement placement, const RectF& anchor);

  QString title_;
  QString message_;
  QStringList titles_;
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
  View* panel_ = nullptr;
  QPointer<QScrollArea> texts_;
  QList<ImageButton*> buttons_;
  // Where the keyboard was before the panel took it; it goes back there.
  QPointer<QWidget> previousFocus_;
  Placement placement_ = Placement::Centered;
  bool shown_ = false;
  bool dismissing_ = false;
};
