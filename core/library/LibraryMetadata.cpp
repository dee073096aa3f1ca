#include "core/library/LibraryMetadata.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "core/engine/ChoicesManager.h"
#include "platform/OutsideNumber.h"
#include "platform/PropertyList.h"

namespace {

struct MarkerKey {
  const char* key;
  PointF ChoicesSnapshot::*field;
  void (ChoicesManager::*setter)(PointF);
};

constexpr MarkerKey kMarkers[] = {
    {"eyeLPos", &ChoicesSnapshot::eyeLPos, &ChoicesManager::setEyeLPos},
    {"eyeRPos", &ChoicesSnapshot::eyeRPos, &ChoicesManager::setEyeRPos},
    {"mouthPos", &ChoicesSnapshot::mouthPos, &ChoicesManager::setMouthPos},
    {"chinPos", &ChoicesSnapshot::chinPos, &ChoicesManager::setChinPos},
    {"earLPos", &ChoicesSnapshot::earLPos, &ChoicesManager::setEarLPos},
    {"earRPos", &ChoicesSnapshot::earRPos, &ChoicesManager::setEarRPos},
    {"eyebrowLPos", &ChoicesSnapshot::eyebrowLPos, &ChoicesManager::setEyebrowLPos},
    {"eyebrowRPos", &ChoicesSnapshot::eyebrowRPos, &ChoicesManager::setEyebrowRPos},
    {"nosePos", &ChoicesSnapshot::nosePos, &ChoicesManager::setNosePos},
};

const QString kFilterId = QStringLiteral("filterId");
const QString kEffectVersion = QStringLiteral("effectVersion");
const QString kEffectVersion2 = QStringLiteral("effectVersion2");
const QString kFilterNotices = QStringLiteral("filterNotices");

QString keyX(const MarkerKey& m) { return QLatin1String(m.key) + QLatin1Char('X'); }
QString keyY(const MarkerKey& m) { return QLatin1String(m.key) + QLatin1Char('Y'); }

double leadingNumber(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
  QRegularExpressionMatch match = number.match(text);
  if (!match.hasMatch()) return 0.0;
  return QLocale::c().toDouble(match.captured(0).trimmed());
}

double doubleValue(const QVariant& value) {
  double v = 0.0;
  switch (value.metaType().id()) {
    case QMetaType::Bool: v = value.toBool() ? 1.0 : 0.0; break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double: v = value.toDouble(); break;
    case QMetaType::QString: v = leadingNumber(value.toString()); break;
    default: break;
  }
  return std::isfinite(v) ? v : 0.0;
}

}  // namespace

QVariantMap LibraryMetadata::fromSession(const ChoicesSnapshot& session) {
  QVariantMap metadata;
  updateFromSession(metadata, session);
  return metadata;
}

void LibraryMetadata::updateFromSession(QVariantMap& metadata, const ChoicesSnapshot& session) {
  metadata.insert(kFilterId, session.filterId);
  if (!session.effectVersion.isNull()) metadata.insert(kEffectVersion, session.effectVersion);
  if (!session.effectVersion2.isNull()) metadata.insert(kEffectVersion2, session.effectVersion2);
  QVariantMap notices = metadata.value(kFilterNotices).toMap();
  if (session.resultNotice.isEmpty()) notices.remove(QString::number(session.filterId));
  else notices.insert(QString::number(session.filterId), session.resultNotice);
  if (notices.isEmpty()) metadata.remove(kFilterNotices);
  else metadata.insert(kFilterNotices, notices);
  const auto stored = [](float v) { return QVariant::fromValue(std::isfinite(v) ? v : 0.0f); };
  for (const MarkerKey& m : kMarkers) {
    const PointF p = session.*m.field;
    metadata.insert(keyX(m), stored(static_cast<float>(p.x)));
    metadata.insert(keyY(m), stored(static_cast<float>(p.y)));
  }
}

bool LibraryMetadata::holdsEveryPoint(const QVariantMap& metadata) {
  for (const MarkerKey& m : kMarkers) {
    if (!metadata.contains(keyX(m)) || !metadata.contains(keyY(m))) return false;
  }
  return true;
}

QByteArray LibraryMetadata::encode(const QVariantMap& metadata, QStringList* dropped) {
  QByteArray xml = PropertyList::toXml(metadata);
  if (!xml.isEmpty()) return xml;
  QVariantMap writable;
  for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
    if (PropertyList::toXml(QVariantMap{{it.key(), it.value()}}).isEmpty()) {
      if (dropped) dropped->append(it.key());
    } else {
      writable.insert(it.key(), it.value());
    }
  }
  return PropertyList::toXml(writable);
}

void LibraryMetadata::applyToSession(const QVariantMap& metadata, ChoicesManager& session) {
  for (const MarkerKey& m : kMarkers) {
    (session.*m.setter)(PointF(number(metadata.value(keyX(m))), number(metadata.value(keyY(m)))));
  }
  session.setFilterId(filterId(metadata));
  session.setEffectVersion(string(metadata.value(kEffectVersion)));
  session.setEffectVersion2(string(metadata.value(kEffectVersion2)));
  session.setResultNotice(notice(metadata, filterId(metadata)));
  session.setHaveMetadata(true);
}

int LibraryMetadata::filterId(const QVariantMap& metadata) { return integer(metadata.value(kFilterId)); }

QString LibraryMetadata::notice(const QVariantMap& metadata, int filter) {
  const QString kept = string(metadata.value(kFilterNotices).toMap().value(QString::number(filter)));
  return kept.isNull() ? QString() : kept;
}

float LibraryMetadata::number(const QVariant& value) {
  // Beyond the float range a coordinate is garbage, not a position.
  return static_cast<float>(OutsideNumber::real(doubleValue(value), -FLT_MAX, FLT_MAX).value_or(0.0));
}

int LibraryMetadata::integer(const QVariant& value) {
  if (value.metaType().id() == QMetaType::LongLong || value.metaType().id() == QMetaType::Int) {
    qint64 v = value.toLongLong();
    return static_cast<int>(std::clamp<qint64>(v, INT_MIN, INT_MAX));
  }
  const double v = doubleValue(value);
  return static_cast<int>(OutsideNumber::integer(v, INT_MIN, INT_MAX).value_or(v < 0.0 ? INT_MIN : INT_MAX));
}

QString LibraryMetadata::string(const QVariant& value) {
  return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}
