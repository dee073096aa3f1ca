// The eight picture orientations a photo file can carry (EXIF 1..8). Kept with the
// bitmap as read; the code that needs the upright picture applies it.
#pragma once

enum class ImageOrientation {
  Up,             // EXIF 1
  Down,           // EXIF 3: turned by a half turn
  Left,           // EXIF 8: shown after turning the bitmap a quarter turn counter-clockwise
  Right,          // EXIF 6: shown after turning the bitmap a quarter turn clockwise
  UpMirrored,     // EXIF 2
  DownMirrored,   // EXIF 4
  LeftMirrored,   // EXIF 5
  RightMirrored,  // EXIF 7
};

// EXIF value (1..8) to orientation; any other value gives Up and sets *valid false.
ImageOrientation imageOrientationFromExif(int exif, bool* valid = nullptr);
int imageOrientationToExif(ImageOrientation o);
// The orientations that turn the picture by a quarter turn (width and height swap).
bool imageOrientationIsQuarterTurn(ImageOrientation o);
