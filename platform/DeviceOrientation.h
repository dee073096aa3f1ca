// How the device is held, as a phone's motion sensor reports it. A desktop has no
// such sensor: it always reports Unknown.
#pragma once

enum class DeviceOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown };
