/*
 * TreeDrawInfo records every drawing call as a DrawnItem in out_, and also paints it when a canvas
 * is attached. Icons the lookup cannot find are neither recorded nor drawn, and text is only
 * recorded.
 */
#include "host/treeview.h"

#include <algorithm>

#include "host/userarea.h"

namespace host {

void TreeDrawInfo::fill(int32_t colorId, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  out_->push_back({DrawnItem::Kind::fill, colorId, false, {}});
  if (!canvas_) return;
  const Pixel p = interfaceColor(colorId);
  // Corners are inclusive and clipped to the canvas.
  for (int32_t py = std::max(0, y1); py <= std::min(canvas_->getBh() - 1, y2); ++py)
    for (int32_t px = std::max(0, x1); px <= std::min(canvas_->getBw() - 1, x2); ++px) canvas_->setPixel(px, py, p);
}

void TreeDrawInfo::line(int32_t colorId, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  out_->push_back({DrawnItem::Kind::line, colorId, false, {}});
  if (!canvas_) return;
  const Pixel p = interfaceColor(colorId);
  // Fills the box spanned by the two points without clipping it here, so only horizontal or
  // vertical lines come out one pixel wide.
  for (int32_t py = std::min(y1, y2); py <= std::max(y1, y2); ++py)
    for (int32_t px = std::min(x1, x2); px <= std::max(x1, x2); ++px) canvas_->setPixel(px, py, p);
}

void TreeDrawInfo::icon(int32_t iconId, int32_t x, int32_t y, bool dimmed) {
  const BaseBitmap* picture = getIcon(iconId);
  if (!picture) return;
  out_->push_back({DrawnItem::Kind::icon, iconId, dimmed, {}});
  if (!canvas_) return;
  for (int32_t py = 0; py < picture->getBh(); ++py) {
    for (int32_t px = 0; px < picture->getBw(); ++px) {
      Pixel s = picture->getPixel(px, py);
      // Dimming keeps a third of the alpha, for example 255 becomes 85.
      if (dimmed) s.a = uint8_t(s.a / 3);
      const Pixel d = canvas_->getPixel(x + px, y + py);
      // Rounded blend by source alpha. With alpha 85, a 255 and b 0, the result is (21675 + 127) /
      // 255, which is 85. The written pixel is always opaque.
      auto blend = [&](uint8_t a, uint8_t b) { return uint8_t((a * s.a + b * (255 - s.a) + 127) / 255); };
      canvas_->setPixel(x + px, y + py, {blend(s.r, d.r), blend(s.g, d.g), blend(s.b, d.b), 255});
    }
  }
}

void TreeDrawInfo::text(const String& text, int32_t colorId, int32_t x, int32_t y) {
  out_->push_back({DrawnItem::Kind::text, colorId, false, text});
}

}  // namespace host
