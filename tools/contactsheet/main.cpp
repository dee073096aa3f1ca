// Lays rendered results out as one contact sheet:
//   tarvek-contactsheet OUT.png DIR ROWS COLUMNS [CELLWIDTH]
// ROWS and COLUMNS are comma-separated names; the cell of row r and column c is the
// picture DIR/r/c.png, scaled to CELLWIDTH pixels wide (default 200) at 2:3. A missing
// or unreadable picture leaves a grey cell marked "none", so a failed run shows.
// Column names head the sheet and row names start each row.
#include <QColorSpace>
#include <QGuiApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {
int fail(const QString& what) {
  std::fprintf(stderr, "tarvek-contactsheet: %s\n", what.toLocal8Bit().constData());
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  // Text needs fonts, fonts need a GUI application; no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) return fail(QStringLiteral("usage: tarvek-contactsheet OUT.png DIR ROWS COLUMNS [CELLWIDTH]"));
  const QDir dir(args.at(2));
  const QStringList rows = args.at(3).split(QLatin1Char(','), Qt::SkipEmptyParts);
  const QStringList columns = args.at(4).split(QLatin1Char(','), Qt::SkipEmptyParts);
  const int cellW = args.size() > 5 ? args.at(5).toInt() : 200;
  if (rows.isEmpty() || columns.isEmpty() || cellW < 16) return fail(QStringLiteral("nothing to lay out"));
  const int cellH = cellW * 3 / 2, gap = 4, label = 110, header = 24;

  QImage sheet(label + columns.size() * (cellW + gap), header + rows.size() * (cellH + gap), QImage::Format_RGB32);
  sheet.fill(QColor(40, 40, 40));
  QPainter p(&sheet);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QFont font = p.font();
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(Qt::white);
  for (int c = 0; c < columns.size(); ++c)
    p.drawText(QRect(label + c * (cellW + gap), 0, cellW, header), Qt::AlignCenter, columns.at(c));
  for (int r = 0; r < rows.size(); ++r) {
    const int y = header + r * (cellH + gap);
    p.setPen(Qt::white);
    p.drawText(QRect(4, y, label - 8, cellH), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, rows.at(r));
    for (int c = 0; c < columns.size(); ++c) {
      const QRect cell(label + c * (cellW + gap), y, cellW, cellH);
      const QImage picture(dir.filePath(rows.at(r) + QLatin1Char('/') + columns.at(c) + QStringLiteral(".png")));
      if (picture.isNull()) {
        p.fillRect(cell, QColor(90, 90, 90));
        p.drawText(cell, Qt::AlignCenter, QStringLiteral("none"));
        continue;
      }
      const QImage fitted = picture.scaled(cell.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
      p.drawImage(cell.x() + (cellW - fitted.width()) / 2, cell.y() + (cellH - fitted.height()) / 2, fitted);
    }
  }
  p.end();
  sheet.setColorSpace(QColorSpace());
  if (!sheet.save(args.at(1), "PNG")) return fail(QStringLiteral("cannot write %1").arg(args.at(1)));
  std::printf("wrote %s (%d x %d)\n", args.at(1).toLocal8Bit().constData(), sheet.width(), sheet.height());
  return 0;
}
