// Stand-ins that let live video run where there is no camera or microphone, through
// the same capture code as real devices, and the command-line options that name them:
//   --camera portrait | file:PATH | lavfi:GRAPH | video4linux2:DEVICE
//   --microphone sine | none | lavfi:GRAPH | pulse:SOURCE | alsa:DEVICE
// An option becomes the TARVEK_CAMERA or TARVEK_MICROPHONE setting that the device
// lists read, so everything started afterwards sees it.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include "platform/camera/CameraSource.h"
#include "platform/media/MicrophoneSource.h"

class LiveStandIns {
 public:
  // The part of the bundled portrait that a selfie camera would show: the face in the
  // middle, at the size the live screen's guide asks for on a phone.
  static QRectF portraitFraming() { return QRectF(0.190, 0.042, 0.497, 0.372); }

  // The bundled portrait as a 640 x 480 camera at 15 pictures a second.
  static CameraSource portraitCamera(int device = CameraSource::kFront);
  // A 440 Hz tone as a 44.1 kHz microphone, in real time.
  static MicrophoneSource sineMicrophone();

  // Applies --camera and --microphone (also as --camera=VALUE); an error text for a
  // value that names nothing, else empty.
  static QString applyCommandLine(const QStringList& arguments);
};
