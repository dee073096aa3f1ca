// Builds binary property lists object by object, for tests that need shapes no
// ordinary writer makes (shared and cyclic references, deep nesting, NUL in keys).
// References and offsets are four bytes wide.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstring>

class BinaryPlistBuilder {
 public:
  // Adds an object (see the makers below); returns its index.
  int add(const QByteArray& object) {
    objects_.append(object);
    return static_cast<int>(objects_.size()) - 1;
  }
  // Replaces an object, to point a reference back at an ancestor.
  void set(int index, const QByteArray& object) { objects_[index] = object; }

  static QByteArray ascii(const QByteArray& text) { return marker(0x5, text.size()) + text; }
  static QByteArray utf16(const QString& text) {
    QByteArray units;
    for (QChar c : text) units += be(c.unicode(), 2);
    return marker(0x6, text.size()) + units;
  }
  static QByteArray integer(qint64 v) { return QByteArray(1, char(0x13)) + be(static_cast<quint64>(v), 8); }
  static QByteArray real(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    return QByteArray(1, char(0x23)) + be(bits, 8);
  }
  static QByteArray boolean(bool v) { return QByteArray(1, char(v ? 0x09 : 0x08)); }
  static QByteArray array(const QList<int>& refs) {
    QByteArray out = marker(0xA, refs.size());
    for (int r : refs) out += be(r, 4);
    return out;
  }
  static QByteArray dict(const QList<int>& keys, const QList<int>& values) {
    QByteArray out = marker(0xD, keys.size());
    for (int r : keys) out += be(r, 4);
    for (int r : values) out += be(r, 4);
    return out;
  }

  QByteArray build(int top = 0) const {
    QByteArray out = "bplist00";
    QList<quint64> offsets;
    for (const QByteArray& o : objects_) {
      offsets.append(out.size());
      out += o;
    }
    const quint64 table = out.size();
    for (quint64 offset : offsets) out += be(offset, 4);
    out += QByteArray(6, '\0');
    out += char(4);  // offset size
    out += char(4);  // reference size
    out += be(objects_.size(), 8) + be(top, 8) + be(table, 8);
    return out;
  }

 private:
  static QByteArray be(quint64 v, int bytes) {
    QByteArray out(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) out[i] = char(v & 0xFF);
    return out;
  }
  // Type nibble and count; counts of 15 and more follow as a four-byte integer.
  static QByteArray marker(int type, qsizetype count) {
    if (count < 15) return QByteArray(1, char((type << 4) | count));
    return QByteArray(1, char((type << 4) | 0xF)) + char(0x12) + be(count, 4);
  }

  QList<QByteArray> objects_;
};
