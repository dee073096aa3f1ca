// A picture stretched to a size the way a stretchable image is: the left and top caps
// (and as much at the right and bottom, less one point) keep their size, the middle
// stretches. The result keeps the picture's scale, for image views and buttons.
#pragma once

#include "platform/Image.h"

Image stretchableImage(const Image& image, SizeF size, float leftCap, float topCap);
