#include "platform/PropertyList.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <plist/plist.h>

#include "platform/BinaryPropertyListCheck.h"

namespace {

// Seconds between the Unix epoch and the property-list reference date (2001-01-01 UTC).
constexpr qint64 kReferenceDateOffset = 978307200;
// Nesting deeper than this is refused, so that hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 512;
// Values in one binary list, counting each use of a shared object (libplist copies it).
constexpr qint64 kMaxBinaryNodes = 1 << 18;

struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

QString takeString(char* text) {
  QString s = QString::fromUtf8(text ? text : "");
  std::free(text);
  return s;
}

QVariant fromNode(plist_t node, int depth, bool* ok) {
  if (depth > kMaxDepth) {
    *ok = false;
    return {};
  }
  switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
      QVariantMap map;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        if (!value) {
          std::free(key);
          break;
        }
        QString k = takeString(key);
        map.insert(k, fromNode(value, depth + 1, ok));
      }
      std::free(it);
      return map;
    }
    case PLIST_ARRAY: {
      QVariantList list;
      uint32_t n = plist_array_get_size(node);
      for (uint32_t i = 0; i < n; ++i) list.append(fromNode(plist_array_get_item(node, i), depth + 1, ok));
      return list;
    }
    case PLIST_STRING: {
      // Read with its length: libplist asserts when a string holds a NUL.
      uint64_t length = 0;
      const char* s = plist_get_string_ptr(node, &length);
      if (!s || std::memchr(s, 0, static_cast<size_t>(length))) {
        *ok = false;
        return {};
      }
      return QString::fromUtf8(s, static_cast<qsizetype>(length));
    }
    case PLIST_UINT: {
      uint64_t v = 0;
      plist_get_uint_val(node, &v);
      // libplist keeps signed values in two's complement; only values beyond the
      // signed range would read wrong, and no list of ours holds one.
      return QVariant::fromValue(static_cast<qint64>(v));
    }
    case PLIST_REAL: {
      double v = 0;
      plist_get_real_val(node, &v);
      return v;
    }
    case PLIST_BOOLEAN: {
      uint8_t v = 0;
      plist_get_bool_val(node, &v);
      return v != 0;
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      QByteArray data(bytes, static_cast<qsizetype>(length));
      std::free(bytes);
      return data;
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return QDateTime::fromMSecsSinceEpoch((kReferenceDateOffset + sec) * 1000 + usec / 1000, Qt::UTC);
    }
    default:
      *ok = false;
      return {};
  }
}

plist_t toNode(const QVariant& v, int depth, QString* error) {
  if (depth > kMaxDepth) {
    *error = QStringLiteral("nesting too deep");
    return nullptr;
  }
  switch (v.metaType().id()) {
    case QMetaType::QVariantMap: {
      PlistPtr dict(plist_new_dict());
      const QVariantMap map = v.toMap();
      for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().contains(QChar(0))) {
          *error = QStringLiteral("a key with a NUL character");
          return nullptr;
        }
        plist_t item = toNode(it.value(), depth + 1, error);
        if (!item) return nullptr;
        plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), item);
      }
      return dict.release();
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      PlistPtr array(plist_new_array());
      const QVariantList list = v.toList();
      for (const QVariant& e : list) {
        plist_t item = toNode(e, depth + 1, error);
        if (!item) return nullptr;
        plist_array_append_item(array.get(), item);
      }
      return array.release();
    }
    case QMetaType::QString:
      // libplist takes C strings: a NUL would cut the text short without a word.
      if (v.toString().contains(QChar(0))) {
        *error = QStringLiteral("a string with a NUL character");
        return nullptr;
      }
      return plist_new_string(v.toString().toUtf8().constData());
    case QMetaType::Bool: return plist_new_bool(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
      return plist_new_uint(static_cast<uint64_t>(v.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
      return plist_new_uint(v.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
      double d = v.toDouble();
      if (!std::isfinite(d)) {
        // libplist writes such values as text that no reader takes back.
        *error = QStringLiteral("a real that is not finite");
        return nullptr;
      }
      return plist_new_real(d);
    }
    case QMetaType::QByteArray: {
      QByteArray b = v.toByteArray();
      return plist_new_data(b.constData(), static_cast<uint64_t>(b.size()));
    }
    case QMetaType::QDateTime: {
      qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kReferenceDateOffset * 1000;
      qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
      return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>((ms - sec * 1000) * 1000));
    }
    default:
      *error = QStringLiteral("a value of type %1").arg(QString::fromLatin1(v.typeName() ? v.typeName() : "none"));
      return nullptr;
  }
}

// The recovery reader for XML that libplist refused: reads elements as long as the
// text is well formed. Returns false when the element was cut off or malformed, in
// which case `out` holds the part that was read (containers) or nothing (scalars).
bool readXmlValue(QXmlStreamReader& xml, QVariant& out, int depth) {
  if (depth > kMaxDepth) return false;
  const QStringView name = xml.name();
  if (name == u"dict") {
    QVariantMap map;
    out = map;
    while (xml.readNextStartElement()) {
      if (xml.name() != u"key") return false;
      QString key = xml.readElementText();
      if (xml.hasError() || !xml.readNextStartElement()) return false;
      QVariant value;
      bool whole = readXmlValue(xml, value, depth + 1);
      if (value.isValid()) map.insert(key, value);
      out = map;
      if (!whole) return false;
    }
    return !xml.hasError();
  }
  if (name == u"array") {
    QVariantList list;
    out = list;
    while (xml.readNextStartElement()) {
      QVariant value;
      bool whole = readXmlValue(xml, value, depth + 1);
      if (value.isValid()) list.append(value);
      out = list;
      if (!whole) return false;
    }
    return !xml.hasError();
  }
  if (name == u"true" || name == u"false") {
    bool v = name == u"true";
    xml.skipCurrentElement();
    if (xml.hasError()) return false;
    out = v;
    return true;
  }
  const QString elementName = name.toString();
  QString text = xml.readElementText();
  if (xml.hasError()) return false;
  bool ok = true;
  if (elementName == QLatin1String("string")) {
    out = text;
  } else if (elementName == QLatin1String("integer")) {
    qint64 v = text.trimmed().toLongLong(&ok);
    if (ok) out = QVariant::fromValue(v);
  } else if (elementName == QLatin1String("real")) {
    double v = text.trimmed().toDouble(&ok);
    if (ok) out = v;
  } else if (elementName == QLatin1String("data")) {
    out = QByteArray::fromBase64(text.toLatin1());
  } else if (elementName == QLatin1String("date")) {
    QDateTime d = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    ok = d.isValid();
    if (ok) out = d.toUTC();
  }
  // Unknown elements are skipped; the rest of the list is still read.
  return true;
}

PropertyListReadResult recoverXml(const QByteArray& data) {
  QXmlStreamReader xml(data);
  PropertyListReadResult result;
  if (xml.readNextStartElement() && (xml.name() != u"plist" || xml.readNextStartElement())) {
    readXmlValue(xml, result.value, 0);
  }
  result.error = xml.hasError() ? QStringLiteral("damaged property list (%1 at line %2)")
                                      .arg(xml.errorString())
                                      .arg(xml.lineNumber())
                                : QStringLiteral("damaged property list");
  return result;
}

// The deepest element nesting of an XML text, counted on the raw bytes before any
// parser sees them (libplist's XML reader, and freeing what it built, recurse).
// Stops counting once past `limit`.
int xmlNestingDepth(const QByteArray& data, int limit) {
  int depth = 0;
  int deepest = 0;
  qsizetype i = 0;
  const qsizetype n = data.size();
  auto skipPast = [&](const char* end) {
    const qsizetype at = data.indexOf(end, i);
    i = at < 0 ? n : at + static_cast<qsizetype>(std::strlen(end));
  };
  while (i < n && deepest <= limit) {
    i = data.indexOf('<', i);
    if (i < 0) break;
    const QByteArrayView rest = QByteArrayView(data).sliced(i + 1);
    if (rest.startsWith("?")) {
      skipPast("?>");
    } else if (rest.startsWith("!--")) {
      skipPast("-->");
    } else if (rest.startsWith("![CDATA[")) {
      skipPast("]]>");
    } else if (rest.startsWith("!")) {
      skipPast(">");
    } else if (rest.startsWith("/")) {
      --depth;
      skipPast(">");
    } else {
      const qsizetype close = data.indexOf('>', i);
      const bool selfClosing = close > 0 && data[close - 1] == '/';
      i = close < 0 ? n : close + 1;
      if (!selfClosing) deepest = std::max(deepest, ++depth);
    }
  }
  return deepest;
}

}  // namespace

PropertyListReadResult PropertyList::fromData(const QByteArray& data) {
  if (data.isEmpty()) return {{}, QStringLiteral("empty property list")};
  if (data.size() > kMaxFileBytes) return {{}, QStringLiteral("property list too large")};
  // What libplist would crash on is refused before it is handed over.
  if (data.startsWith("bplist")) {
    const QString problem = BinaryPropertyListCheck::problemIn(data, {kMaxDepth, kMaxBinaryNodes});
    if (!problem.isEmpty()) return {{}, QStringLiteral("damaged binary property list (%1)").arg(problem)};
  } else {
    // An XML text never holds a NUL character, and a string with one aborts libplist.
    if (data.contains('\0')) return {{}, QStringLiteral("damaged property list (a NUL character)")};
    // <plist>, then the values, then the innermost element.
    if (xmlNestingDepth(data, kMaxDepth + 2) > kMaxDepth + 2) return {{}, QStringLiteral("property list nested too deep")};
  }
  plist_t root = nullptr;
  plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &root);
  if (root) {
    PlistPtr owner(root);
    bool ok = true;
    QVariant value = fromNode(root, 0, &ok);
    if (ok) return {value, {}};
    return {value, QStringLiteral("property list holds values that cannot be read")};
  }
  if (data.startsWith("bplist")) return {{}, QStringLiteral("damaged binary property list")};
  return recoverXml(data);
}

PropertyListReadResult PropertyList::readFile(const QString& path, RegularFile::Checks checks) {
  const RegularFileRead file = RegularFile::read(path, kMaxFileBytes, checks);
  if (!file.ok()) return {{}, file.error};
  PropertyListReadResult result = fromData(file.data);
  if (!result.ok()) result.error = path + QStringLiteral(": ") + result.error;
  return result;
}

QByteArray PropertyList::toXml(const QVariant& value, QString* error) {
  QString message;
  PlistPtr root(toNode(value, 0, &message));
  if (!root) {
    if (error) *error = QStringLiteral("cannot write %1 in a property list").arg(message);
    return {};
  }
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  QByteArray out(xml, static_cast<qsizetype>(length));
  plist_to_xml_free(xml);
  if (error) error->clear();
  return out;
}
