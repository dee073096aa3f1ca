#include "app/FaceChooserViewController.h"

FaceChooserViewController::FaceChooserViewController(const QString& nibName)
    : KelvoFaceChooserViewController(nibName) {}
