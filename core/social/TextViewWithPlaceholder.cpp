#include "core/social/TextViewWithPlaceholder.h"

#include <QPainter>

TextViewWithPlaceholder::TextViewWithPlaceholder(QWidget* parent)
    : QPlainTextEdit(parent), _placeholderColor(Qt::lightGray) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] { _textChanged(); });
}

void TextViewWithPlaceholder::setPlaceholder(const QString& placeholder) {
  if (placeholder == _placeholder) return;
  _placeholder = placeholder;
  _updateShouldDrawPlaceholder();
}

void TextViewWithPlaceholder::setPlaceholderColor(const QColor& color) {
  _placeholderColor = color;
  if (_shouldDrawPlaceholder) viewport()->update();
}

void TextViewWithPlaceholder::_textChanged() { _updateShouldDrawPlaceholder(); }

void TextViewWithPlaceholder::_updateShouldDrawPlaceholder() {
  const bool previous = _shouldDrawPlaceholder;
  _shouldDrawPlaceholder = !_placeholder.isEmpty() && _placeholderColor.isValid() && document()->isEmpty();
  if (previous != _shouldDrawPlaceholder) viewport()->update();
}

void TextViewWithPlaceholder::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  if (!_shouldDrawPlaceholder) return;
  QPainter painter(viewport());
  painter.setFont(font());
  painter.setPen(_placeholderColor);
  const QSize size = viewport()->size();
  painter.drawText(QRect(8, 8, size.width() - 16, size.height() - 16), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                   _placeholder);
}
