// A multi-line text field that shows a grey placeholder while it is empty: drawn
// with the field's font inside (8, 8, width - 16, height - 16), and redrawn only
// when whether it shows changes.
#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QString>

class TextViewWithPlaceholder : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextViewWithPlaceholder(QWidget* parent = nullptr);

  QString placeholder() const { return _placeholder; }
  void setPlaceholder(const QString& placeholder);
  QColor placeholderColor() const { return _placeholderColor; }
  void setPlaceholderColor(const QColor& color);
  bool shouldDrawPlaceholder() const { return _shouldDrawPlaceholder; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void _updateShouldDrawPlaceholder();
  void _textChanged();

  QString _placeholder;
  QColor _placeholderColor;
  bool _shouldDrawPlaceholder = false;
};
