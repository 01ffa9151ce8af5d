// User areas: gadgets a plug-in draws itself. The host asks an area for its minimum size,
// tells it the size the layout gives it, and lets it draw into an off-screen canvas of that
// size, which is what the host then shows.
#pragma once

#include <cstdint>

#include "host/bitmap.h"
#include "host/values.h"

namespace host {

// Colour ids of the host's interface.
constexpr int32_t kColorBackground = 1000;
// The colour the host shows for a colour id (its background for unknown ids).
Pixel interfaceColor(int32_t colourId);

// Bitmap drawing modes: the picture as it is, or blended over the area by its alpha.
constexpr int32_t kBitmapDrawCopy = 0;
constexpr int32_t kBitmapDrawAlpha = 257;

class GeUserArea {
 public:
  virtual ~GeUserArea();

  // The smallest size the area wants; false leaves it to the layout.
  virtual bool getMinSize(int32_t& outWidth, int32_t& outHeight) { return false; }
  // The size the layout gave the area.
  virtual bool sized(int32_t width, int32_t height) { return true; }
  // Draws the rectangle from (x1, y1) to (x2, y2), corners included.
  virtual void drawMsg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Container& message) {}

  // Drawing, while drawMsg runs: the pen's colour by colour id, a filled rectangle
  // (corners included), and the area (x, y, w, h) of a bitmap into the area (wx, wy, ww,
  // wh) of the user area, scaled to it. What falls outside the user area is clipped.
  void drawSetPen(int32_t colourId);
  void drawRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void drawBitmap(const BaseBitmap* bitmap, int32_t wx, int32_t wy, int32_t ww, int32_t wh, int32_t x, int32_t y,
                  int32_t w, int32_t h, int32_t mode);
  // Asks the host to draw the area again at its size.
  void redraw();

  int32_t getWidth() const { return width_; }
  int32_t getHeight() const { return height_; }
  // What the area's last drawing made; nullptr before the first one.
  const BaseBitmap* canvas() const { return canvas_; }

 private:
  friend bool drawUserArea(GeUserArea& area, int32_t width, int32_t height);
  BaseBitmap* canvas_ = nullptr;
  Pixel pen_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// The host lays the area out at a size and draws it whole into a fresh canvas of the
// host's background colour; false when memory is short or the size is not positive.
bool drawUserArea(GeUserArea& area, int32_t width, int32_t height);

}  // namespace host
