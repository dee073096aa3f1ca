// The product's face chooser: the shared one as it is. Create it with the interface
// name ViewController::interfaceName("FaceChooserViewController").
#pragma once

#include "core/screens/KelvoFaceChooserViewController.h"

class FaceChooserViewController : public KelvoFaceChooserViewController {
  Q_OBJECT

 public:
  explicit FaceChooserViewController(
      const QString& nibName = interfaceName(QStringLiteral("FaceChooserViewController")));
};
