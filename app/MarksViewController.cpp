#include "app/MarksViewController.h"

MarksViewController::MarksViewController(const QString& nibName) : KelvoMarksViewController(nibName) {
  setMarkersType({QStringLiteral("eyes"), QStringLiteral("mouth"), QStringLiteral("chin")});
}
