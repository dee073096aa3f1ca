// The product's markers screen: the shared markers screen with the product's
// default set of markers (eyes, mouth and chin). Create it with the interface
// name ViewController::interfaceName("MarksViewController").
#pragma once

#include "core/screens/KelvoMarksViewController.h"

class MarksViewController : public KelvoMarksViewController {
  Q_OBJECT

 public:
  explicit MarksViewController(const QString& nibName = interfaceName(QStringLiteral("MarksViewController")));

  // Eyes, mouth and chin: what the main effect needs (tarvek-render places these too).
  static QStringList defaultMarkersType();
};
