// The format of the pictures a movie's video track is fed with: their pixel size.
// A default value (no size) is "no format".
#pragma once

struct VideoFormatDescription {
  int width = 0;
  int height = 0;

  bool isValid() const { return width > 0 && height > 0; }
  friend bool operator==(const VideoFormatDescription&, const VideoFormatDescription&) = default;
};
