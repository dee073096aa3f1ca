// Square filters over a plane of one value per pixel (row after row, `width` values a
// row): each pixel gets the least, the most or the mean of the square of 2 radius + 1
// pixels around it, worked along the rows and then the columns. Computed in the
// plane's own precision, in a fixed order, so a result never depends on the caller.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

class PlaneFilter {
 public:
  // The least value of the square cut to the plane.
  template <typename T>
  static std::vector<T> least(const std::vector<T>& plane, int width, int height, int radius) {
    return alongBoth(plane, width, height, radius, T(INFINITY), [](T a, T b) { return std::min(a, b); });
  }
  // The most value of the square cut to the plane.
  template <typename T>
  static std::vector<T> most(const std::vector<T>& plane, int width, int height, int radius) {
    return alongBoth(plane, width, height, radius, T(-INFINITY), [](T a, T b) { return std::max(a, b); });
  }
  // The mean of the whole square, what lies beyond the plane counting as 0: a mask
  // fades out over its edges.
  template <typename T>
  static std::vector<T> meanFadingOut(const std::vector<T>& plane, int width, int height, int radius) {
    const T window = T(2 * radius + 1);
    std::vector<T> rows(plane.size()), out(plane.size());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        T sum = 0;
        for (int d = x - radius; d <= x + radius; ++d) sum += d >= 0 && d < width ? plane[index(d, y, width)] : T(0);
        rows[index(x, y, width)] = sum / window;
      }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        T sum = 0;
        for (int d = y - radius; d <= y + radius; ++d) sum += d >= 0 && d < height ? rows[index(x, d, width)] : T(0);
        out[index(x, y, width)] = sum / window;
      }
    return out;
  }

 private:
  static size_t index(int x, int y, int width) { return static_cast<size_t>(y) * width + x; }

  template <typename T, typename Pick>
  static std::vector<T> alongBoth(const std::vector<T>& plane, int width, int height, int radius, T start, Pick pick) {
    std::vector<T> rows(plane.size()), out(plane.size());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        T v = start;
        for (int d = std::max(0, x - radius); d <= std::min(width - 1, x + radius); ++d) v = pick(v, plane[index(d, y, width)]);
        rows[index(x, y, width)] = v;
      }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        T v = start;
        for (int d = std::max(0, y - radius); d <= std::min(height - 1, y + radius); ++d) v = pick(v, rows[index(x, d, width)]);
        out[index(x, y, width)] = v;
      }
    return out;
  }
};
