// The product's infos screen: the shared one as it is, built from the interface
// "InfosViewController".
#pragma once

#include "core/screens/KelvoInfosViewController.h"

class InfosViewController : public KelvoInfosViewController {
  Q_OBJECT

 public:
  explicit InfosViewController(const QString& nibName = QStringLiteral("InfosViewController"))
      : KelvoInfosViewController(nibName) {}
};
