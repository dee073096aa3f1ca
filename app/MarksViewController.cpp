#include "app/MarksViewController.h"

MarksViewController::MarksViewController(const QString& nibName) : KelvoMarksViewController(nibName) {
  setMarkersType(defaultMarkersType());
}

QStringList MarksViewController::defaultMarkersType() {
  return {QStringLiteral("eyes"), QStringLiteral("mouth"), QStringLiteral("chin")};
}
