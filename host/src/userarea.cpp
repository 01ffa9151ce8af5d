/*
 * GeUserArea paints with a pen colour onto a bitmap canvas it owns, and does nothing while no
 * canvas exists. drawUserArea builds a new canvas filled with the background colour and swaps it
 * in. It then calls sized and drawMsg so the area paints itself over the full rectangle. redraw
 * repeats this at the current size.
 */
#include "host/userarea.h"

#include <algorithm>

namespace host {

// Any id not listed, kColorBackground included, gives the mid grey.
Pixel interfaceColor(int32_t colourId) {
  switch (colourId) {
    case 1003: return {220, 220, 220, 255};  // text
    case 1006: return {96, 96, 96, 255};     // the light edge of a frame
    case 1007: return {32, 32, 32, 255};     // the dark edge of a frame
    case 1157: return {255, 200, 60, 255};   // selected text
    case kColorBackground:
    default: return {64, 64, 64, 255};
  }
}

GeUserArea::~GeUserArea() { BaseBitmap::free(canvas_); }

void GeUserArea::drawSetPen(int32_t colourId) { pen_ = interfaceColor(colourId); }

void GeUserArea::drawRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!canvas_) return;
  // Inclusive corners, clipped to the area.
  for (int32_t y = std::max(0, y1); y <= std::min(height_ - 1, y2); ++y)
    for (int32_t x = std::max(0, x1); x <= std::min(width_ - 1, x2); ++x) canvas_->setPixel(x, y, pen_);
}

void GeUserArea::drawBitmap(const BaseBitmap* bitmap, int32_t wx, int32_t wy, int32_t ww, int32_t wh, int32_t x,
                            int32_t y, int32_t w, int32_t h, int32_t mode) {
  if (!canvas_ || !bitmap || ww <= 0 || wh <= 0 || w <= 0 || h <= 0) return;
  for (int32_t ty = std::max(0, wy); ty < std::min(height_, wy + wh); ++ty) {
    for (int32_t tx = std::max(0, wx); tx < std::min(width_, wx + ww); ++tx) {
      // The source pixel under this target pixel, scaled from the target area.
      const Pixel s = bitmap->getPixel(x + int32_t(int64_t(tx - wx) * w / ww), y + int32_t(int64_t(ty - wy) * h / wh));
      if (mode != kBitmapDrawAlpha) {
        canvas_->setPixel(tx, ty, s);
        continue;
      }
      const Pixel d = canvas_->getPixel(tx, ty);
      auto blend = [&](uint8_t a, uint8_t b) { return uint8_t((a * s.a + b * (255 - s.a) + 127) / 255); };
      // Alpha mode keeps the larger of the two alphas.
      canvas_->setPixel(tx, ty, {blend(s.r, d.r), blend(s.g, d.g), blend(s.b, d.b), uint8_t(std::max(s.a, d.a))});
    }
  }
}

void GeUserArea::redraw() {
  if (width_ > 0 && height_ > 0) drawUserArea(*this, width_, height_);
}

bool drawUserArea(GeUserArea& area, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  BaseBitmap* canvas = BaseBitmap::alloc();
  // On failure the area keeps its old canvas and size. The old canvas is freed only once the new
  // one is ready.
  if (!canvas || !canvas->init(width, height)) {
    BaseBitmap::free(canvas);
    return false;
  }
  const Pixel background = interfaceColor(kColorBackground);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) canvas->setPixel(x, y, background);
  BaseBitmap::free(area.canvas_);
  area.canvas_ = canvas;
  area.width_ = width;
  area.height_ = height;
  area.sized(width, height);
  area.drawMsg(0, 0, width - 1, height - 1, Container());
  return true;
}

}  // namespace host
