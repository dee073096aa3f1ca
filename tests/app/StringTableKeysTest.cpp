// Every key the code and its tests ask the string table for exists in it, so that no
// screen shows an empty text and no test compares with one. The sources are read for
// the keys written out where a text is asked for: LocalizedTexts::text and ::format,
// each file's own one-line helpers that hand a key to them, and the journeys' alert
// helpers (both branches of a choice included). Keys made up while running (a
// notice's " title", the markers' tables) are not seen here; a missing one is logged
// when asked for. Tests that load a table of their own are left out.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "TarvekResourcesDir.h"
#include "platform/LocalizedTexts.h"
#include "platform/ResourceLoader.h"

namespace {

// The first argument of the call whose "(" ends at `from`: up to its comma or ")".
QString firstArgument(const QString& source, qsizetype from) {
  int depth = 0;
  for (qsizetype i = from; i < source.size(); ++i) {
    const QChar c = source.at(i);
    if (c == '(') ++depth;
    if (c == ')' && depth-- == 0) return source.mid(from, i - from);
    if (c == ',' && depth == 0) return source.mid(from, i - from);
  }
  return {};
}

// Key -> the first file asking for it.
QHash<QString, QString> keysAskedFor(const QString& root) {
  static const QRegularExpression helper(
      R"(QString (\w+)\(const (?:char\*|QString&) \w+\) \{ return LocalizedTexts::text\()");
  static const QRegularExpression literal(R"re("((?:[^"\\]|\\.)*)")re");
  QHash<QString, QString> keys;
  for (const char* folder : {"app", "core", "platform", "tests"}) {
    QDirIterator it(root + '/' + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString source = QString::fromUtf8(file.readAll());
      if (source.contains(QLatin1String("LocalizedTexts::loadFile("))) continue;
      QStringList callers = {"LocalizedTexts::text", "LocalizedTexts::format", "alertTitled", "expectAlertAndClose"};
      for (const QRegularExpressionMatch& m : helper.globalMatch(source)) callers << m.captured(1);
      const QRegularExpression call("(?<![\\w:.>])(" + callers.join('|') + ")\\(");
      for (const QRegularExpressionMatch& m : call.globalMatch(source)) {
        const QString argument = firstArgument(source, m.capturedEnd());
        // A key put together from pieces is made while running.
        if (argument.contains('+')) continue;
        for (const QRegularExpressionMatch& key : literal.globalMatch(argument))
          if (!keys.contains(key.captured(1))) keys.insert(key.captured(1), path.mid(root.size() + 1));
      }
    }
  }
  return keys;
}

TEST(StringTableKeysTest, EveryKeyTheCodeAsksForHasAText) {
  ResourceLoader::setRoot(QString());
  LocalizedTexts::reset();
  const QHash<QString, QString> keys = keysAskedFor(QStringLiteral(TARVEK_RESOURCES_DIR "/.."));
  // The scan sees keys of every kind of caller: a table lookup, a format, a helper.
  for (const char* seen : {"dismiss", "save failed text", "photo not kept text", "facebook error network"})
    EXPECT_TRUE(keys.contains(seen)) << seen;
  for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
    EXPECT_TRUE(LocalizedTexts::hasText(it.key())) << "\"" << it.key().toStdString() << "\" asked for in "
                                                   << it.value().toStdString();
}

}  // namespace
