#include "app/TarvekCommandLine.h"

#include "core/LiveVideo/LiveStandIns.h"
#include "platform/DeviceProfile.h"

namespace {
// The options of this program; each takes a value.
const QStringList kOwnOptions = {QStringLiteral("--device"), QStringLiteral("--camera"), QStringLiteral("--microphone")};
// What QApplication reads from the line itself (with one dash or two).
const QStringList kWindowSystemOptionsWithValue = {
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),   QStringLiteral("display"),            QStringLiteral("style"),
    QStringLiteral("stylesheet"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
    QStringLiteral("qwindowicon"), QStringLiteral("session")};
const QStringList kWindowSystemFlags = {QStringLiteral("reverse"), QStringLiteral("sync")};

TarvekCommandLine::Result refused(const QString& error) {
  return TarvekCommandLine::Result{TarvekCommandLine::Outcome::Refused, error};
}

// The window system's option named by `argument` ("-platform", "--platform"), else empty.
QString windowSystemName(const QString& argument) {
  if (!argument.startsWith(QLatin1Char('-'))) return QString();
  return argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
}
}  // namespace

QString TarvekCommandLine::usage() {
  return QStringLiteral(
             "usage: tarvek [--device %1]\n"
             "              [--camera portrait|file:PATH|lavfi:GRAPH|video4linux2:DEVICE]\n"
             "              [--microphone sine|none|lavfi:GRAPH|pulse:SOURCE|alsa:DEVICE]\n"
             "       tarvek --help\n")
      .arg(DeviceProfile::names().join(QLatin1Char('|')));
}

TarvekCommandLine::Result TarvekCommandLine::apply(const QStringList& arguments) {
  bool help = false;
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      help = true;
      continue;
    }
    const QString own = a.section(QLatin1Char('='), 0, 0);
    if (kOwnOptions.contains(own)) {
      if (own == a && i + 1 >= arguments.size()) return refused(QStringLiteral("%1 needs a value").arg(a));
      if (own == a) ++i;
      continue;
    }
    const QString system = windowSystemName(a);
    if (kWindowSystemFlags.contains(system)) continue;
    if (kWindowSystemOptionsWithValue.contains(system)) {
      if (i + 1 >= arguments.size()) return refused(QStringLiteral("%1 needs a value").arg(a));
      ++i;
      continue;
    }
    if (a.startsWith(QLatin1Char('-'))) return refused(QStringLiteral("unknown option \"%1\"").arg(a));
    return refused(QStringLiteral("unexpected argument \"%1\"").arg(a));
  }
  if (help) return Result{Outcome::Help, QString()};
  QString error = DeviceProfile::applyCommandLine(arguments);
  if (error.isEmpty()) error = LiveStandIns::applyCommandLine(arguments);
  if (!error.isEmpty()) return refused(error);
  return Result{};
}
