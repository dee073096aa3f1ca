#include "platform/QuickTimeRecovery.h"

#include <QFile>
#include <QtEndian>

namespace {

struct BoxHeader {
  QByteArray type;
  qint64 start = 0;
  qint64 end = 0;  // -1: the box runs to the end of the file, its length unknown
  qint64 headerLength = 0;
};

// The box starting at `offset`; false when no whole header is there or it is not a box.
bool readHeader(QFile& file, qint64 offset, qint64 limit, BoxHeader* box) {
  if (offset + 8 > limit || !file.seek(offset)) return false;
  const QByteArray head = file.read(16);
  if (head.size() < 8) return false;
  const quint32 size32 = qFromBigEndian<quint32>(head.constData());
  box->type = head.mid(4, 4);
  box->start = offset;
  box->headerLength = 8;
  if (size32 == 1) {
    if (head.size() < 16) return false;
    box->headerLength = 16;
    const quint64 size64 = qFromBigEndian<quint64>(head.constData() + 8);
    if (size64 < 16 || size64 > quint64(limit)) return false;
    box->end = offset + qint64(size64);
  } else if (size32 == 0) {
    box->end = -1;
  } else {
    if (size32 < 8) return false;
    box->end = offset + qint64(size32);
  }
  return true;
}

// Whether the whole box holds a direct child of that type.
bool hasChild(QFile& file, const BoxHeader& box, const char* type) {
  for (qint64 offset = box.start + box.headerLength; offset < box.end;) {
    BoxHeader child;
    if (!readHeader(file, offset, box.end, &child) || child.end < 0 || child.end > box.end) return false;
    if (child.type == type) return true;
    offset = child.end;
  }
  return false;
}

}  // namespace

bool QuickTimeRecovery::Layout::isWhole() const {
  if (!readable || !hasMovieBox || wholeLength != fileLength) return false;
  return fragmented ? wholeFragments > 0 : hasMediaData;
}

QuickTimeRecovery::Layout QuickTimeRecovery::inspect(const QString& path) {
  Layout layout;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return layout;
  layout.readable = true;
  layout.fileLength = file.size();
  // A fragment counts once its media data has followed it whole.
  bool fragmentOpen = false;
  BoxHeader box;
  for (qint64 offset = 0; readHeader(file, offset, layout.fileLength, &box); offset = box.end) {
    // A box of unknown length is one whose writer never came back to close it.
    if (box.end < 0 || box.end > layout.fileLength) break;
    if (box.type == "moof") {
      fragmentOpen = true;
      continue;
    }
    if (box.type == "mdat" && fragmentOpen) {
      fragmentOpen = false;
      ++layout.wholeFragments;
    } else if (fragmentOpen) {
      break;
    } else if (box.type == "mdat") {
      layout.hasMediaData = true;
    } else if (box.type == "moov") {
      layout.hasMovieBox = true;
      layout.fragmented = hasChild(file, box, "mvex");
    }
    layout.wholeLength = box.end;
  }
  return layout;
}

bool QuickTimeRecovery::cutToWholeFragments(const QString& path, QString* error) {
  const auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  const Layout layout = inspect(path);
  if (!layout.readable) return fail(QStringLiteral("the movie cannot be read"));
  if (layout.isWhole()) return true;
  if (!layout.canBeCut()) return fail(QStringLiteral("nothing of the movie was written whole"));
  QFile file(path);
  if (!file.resize(layout.wholeLength)) return fail(file.errorString());
  return true;
}
