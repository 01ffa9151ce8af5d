/*
 * Keeps pictures as rows of straight-alpha RGBA pixels, moves them to and from TIFF files through
 * libtiff, and holds the host's icon table. Loading picks one of two readers. Files laid out the
 * way save writes them are read scanline by scanline as stored. Any other layout goes through
 * libtiff's RGBA conversion, and its premultiplied colours are divided back. Both readers fill a
 * bitmap that init has already sized, and a failed load leaves the bitmap empty. getIcon looks
 * first among registered copies, then among the two icons drawn here, then asks pluginIcon.
 */
#include "host/bitmap.h"

#include <tiffio.h>

#include <algorithm>
#include <map>
#include <memory>

#include "host/file.h"
#include "host/memory.h"
#include "host/scene.h"
#include "state.h"

namespace host {
namespace {

// Pictures above this many pixels are refused as out of memory rather than attempted.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;

// Lets unique_ptr give bitmaps back through BaseBitmap::free, the counterpart of alloc, so owned
// icons are released the same way they were made.
struct BitmapDeleter {
  void operator()(BaseBitmap* b) const { BaseBitmap::free(b); }
};
using OwnedBitmap = std::unique_ptr<BaseBitmap, BitmapDeleter>;

// Registered icons by id, each owning its copy; a function-local static, so the map exists before
// the first registration whatever the order of static initialisation.
std::map<int32_t, OwnedBitmap>& icons() {
  static std::map<int32_t, OwnedBitmap> registered;
  return registered;
}

// libtiff reports problems on standard error by default; the host reports them through
// its results instead.
void quietTiff() {
  // The handlers are cleared once per process, on the first load or save; the lambda's result only
  // ties that to the static's one-time initialisation.
  static const bool once = [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return true;
  }();
  (void)once;
}

// Closes the libtiff handle when the unique_ptr goes, on every early return of init and save.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

// 8-bit RGB, or RGBA with unassociated alpha, interleaved, rows from the top: the kind the
// host writes, read as it is stored.
bool isStraightRgb(TIFF* t) {
  uint16_t bits = 0, samples = 0, planar = 0, photometric = 0, orientation = 0, extraCount = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  // Photometric has no default, so a file without it is left to readAnyKind.
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  // Another bit depth, separate planes, another colour model, another orientation or tiles all go
  // to readAnyKind.
  if (bits != 8 || planar != PLANARCONFIG_CONTIG || photometric != PHOTOMETRIC_RGB ||
      orientation != ORIENTATION_TOPLEFT || TIFFIsTiled(t))
    return false;
  // Three samples must have no extra one; four must carry exactly one extra sample marked as
  // unassociated alpha, the layout save writes, so the stored colours are already straight.
  if (samples == 3) return extraCount == 0;
  return samples == 4 && extraCount == 1 && extraTypes && extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
}

bool readStraightRgb(TIFF* t, BaseBitmap& b) {
  uint16_t samples = 0;
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const tmsize_t rowBytes = TIFFScanlineSize(t);
  // A scanline shorter than width times samples would let the copy below read past the row buffer,
  // so such a file fails here and init reports kImageWrongType.
  if (rowBytes < tmsize_t(b.getBw()) * samples) return false;
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  for (int32_t y = 0; y < b.getBh(); ++y) {
    if (TIFFReadScanline(t, row.data(), uint32_t(y), 0) < 0) return false;
    for (int32_t x = 0; x < b.getBw(); ++x) {
      const uint8_t* in = &row[size_t(x) * samples];
      // Without a fourth sample every pixel is opaque.
      b.setPixel(x, y, {in[0], in[1], in[2], samples == 4 ? in[3] : uint8_t(255)});
    }
  }
  return true;
}

// Every other kind through libtiff's conversion, which gives colours multiplied by alpha;
// the host keeps them unmultiplied.
bool readAnyKind(TIFF* t, BaseBitmap& b) {
  std::vector<uint32_t> raster;
  // Asks allocationAllowed before the raster is sized, as init does for the pixels.
  if (!allocationAllowed()) return false;
  const uint32_t width = uint32_t(b.getBw()), height = uint32_t(b.getBh());
  raster.resize(size_t(width) * height);
  // The conversion is asked for rows top first, matching the bitmap, so raster index i is pixel (i
  // % width, i / width).
  if (!TIFFReadRGBAImageOriented(t, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) return false;
  for (size_t i = 0; i < raster.size(); ++i) {
    const uint32_t v = raster[i];
    const uint32_t a = TIFFGetA(v);
    auto straight = [a](uint32_t c) {
      // Divides a premultiplied channel back by alpha, rounding to nearest and capping at 255;
      // alpha 0 and 255 pass through. Example: c = 64, a = 128 gives (64 * 255 + 64) / 128 = 128.
      return a == 0 || a == 255 ? uint8_t(c) : uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
    };
    b.setPixel(int32_t(i % width), int32_t(i / width),
               {straight(TIFFGetR(v)), straight(TIFFGetG(v)), straight(TIFFGetB(v)), uint8_t(a)});
  }
  return true;
}

}  // namespace

BaseBitmap* BaseBitmap::alloc() {
  return newObject<BaseBitmap>();
}

void BaseBitmap::free(BaseBitmap*& bitmap) {
  deleteObject(bitmap);
}

bool BaseBitmap::init(int32_t width, int32_t height) {
  // Emptied first, so every refusal below leaves width and height at zero.
  width_ = height_ = 0;
  pixels_.clear();
  // A side that is not positive, or more pixels than kMaxPixels, is refused: 20000 x 20000 is
  // 400000000, above 2^28 = 268435456.
  if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxPixels) return false;
  if (!allocationAllowed()) return false;
  // Pixels start as Pixel{}, row-major at index y * width + x.
  pixels_.assign(size_t(width) * size_t(height), Pixel{});
  width_ = width;
  height_ = height;
  return true;
}

// Returns kImageOk, or kImageNotFound, kImageWrongType or kImageMemory with the bitmap left empty.
int32_t BaseBitmap::init(const Filename& name) {
  width_ = height_ = 0;
  pixels_.clear();
  if (!fileExists(name)) return kImageNotFound;
  quietTiff();
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(name.string().c_str(), "r"));
  if (!tiff) return kImageWrongType;
  TIFF* t = tiff.get();
  uint32_t width = 0, height = 0;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height))
    return kImageWrongType;
  if (width == 0 || height == 0) return kImageWrongType;
  // Checked in unsigned form, so no size above INT32_MAX reaches the casts below.
  if (width > INT32_MAX || height > INT32_MAX || uint64_t(width) * height > kMaxPixels) return kImageMemory;
  if (!init(int32_t(width), int32_t(height))) return kImageMemory;
  const bool ok = isStraightRgb(t) ? readStraightRgb(t, *this) : readAnyKind(t, *this);
  // A failed read may have set some pixels, so the bitmap is emptied again.
  if (!ok) {
    width_ = height_ = 0;
    pixels_.clear();
    return kImageWrongType;
  }
  return kImageOk;
}

// Writes uncompressed 8-bit RGBA, interleaved, top row first, alpha marked unassociated: the
// layout isStraightRgb accepts, so a saved picture reads back without conversion. An empty bitmap
// is not written.
bool BaseBitmap::save(const Filename& name) const {
  if (width_ == 0 || height_ == 0) return false;
  quietTiff();
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(name.string().c_str(), "w"));
  if (!tiff) return false;
  TIFF* t = tiff.get();
  const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width_));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height_));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
  TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  static_assert(sizeof(Pixel) == 4, "a pixel is written as four bytes");
  // Each row is copied into bytes in r, g, b, a order before it is written.
  std::vector<uint8_t> row(size_t(width_) * 4);
  for (int32_t y = 0; y < height_; ++y) {
    const Pixel* p = &pixels_[size_t(y) * size_t(width_)];
    for (int32_t x = 0; x < width_; ++x) {
      row[size_t(x) * 4 + 0] = p[x].r;
      row[size_t(x) * 4 + 1] = p[x].g;
      row[size_t(x) * 4 + 2] = p[x].b;
      row[size_t(x) * 4 + 3] = p[x].a;
    }
    if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0) return false;
  }
  // Closing flushes the directory; a failure there is a failed write too.
  return TIFFFlush(t) == 1;
}

Pixel BaseBitmap::getPixel(int32_t x, int32_t y) const {
  // Reads outside the picture give Pixel{}, and setPixel ignores writes outside it, so callers
  // need no bounds checks.
  return inside(x, y) ? pixels_[size_t(y) * size_t(width_) + size_t(x)] : Pixel{};
}

void BaseBitmap::setPixel(int32_t x, int32_t y, Pixel pixel) {
  if (inside(x, y)) pixels_[size_t(y) * size_t(width_) + size_t(x)] = pixel;
}

BaseBitmap* BaseBitmap::getClonePart(int32_t x, int32_t y, int32_t width, int32_t height) const {
  // The part must lie wholly inside; width > width_ - x avoids computing x + width. On a 64-wide
  // bitmap x = 48 passes with width 16 and fails with 17. The caller owns the result and gives it
  // back with free.
  if (width <= 0 || height <= 0 || x < 0 || y < 0 || width > width_ - x || height > height_ - y)
    return nullptr;
  BaseBitmap* part = alloc();
  if (!part) return nullptr;
  if (!part->init(width, height)) {
    free(part);
    return nullptr;
  }
  for (int32_t row = 0; row < height; ++row)
    for (int32_t column = 0; column < width; ++column)
      part->setPixel(column, row, getPixel(x + column, y + row));
  return part;
}

bool registerIcon(int32_t id, const BaseBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height) {
  // An id already registered keeps its icon and the call returns false; otherwise the table keeps
  // its own copy of the area, so the caller keeps ownership of bitmap.
  if (!bitmap || icons().count(id)) return false;
  OwnedBitmap part(bitmap->getClonePart(x, y, width, height));
  if (!part) return false;
  icons().emplace(id, std::move(part));
  return true;
}

namespace {

// The host's own icons of its object types, drawn once: a null is a square outline, an
// instance two overlapping ones.
const BaseBitmap* builtInIcon(int32_t id) {
  // One 16 x 16 bitmap per id, made on first request and kept for the process; if allocation fails
  // nothing is cached and the next call tries again.
  static std::map<int32_t, OwnedBitmap> drawn;
  if (id != kObjectNull && id != kObjectInstance) return nullptr;
  if (const auto it = drawn.find(id); it != drawn.end()) return it->second.get();
  OwnedBitmap icon(BaseBitmap::alloc());
  if (!icon || !icon->init(16, 16)) return nullptr;
  const Pixel ink{200, 200, 200, 255};
  // Draws a rectangle's four edges, corners included.
  auto outline = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t x = x0; x <= x1; ++x) icon->setPixel(x, y0, ink), icon->setPixel(x, y1, ink);
    for (int32_t y = y0; y <= y1; ++y) icon->setPixel(x0, y, ink), icon->setPixel(x1, y, ink);
  };
  if (id == kObjectNull) {
    outline(2, 2, 13, 13);
  } else {
    outline(1, 1, 10, 10);
    outline(5, 5, 14, 14);
  }
  return drawn.emplace(id, std::move(icon)).first->second.get();
}

}  // namespace

// Registered icons come first, so a registration can take the place of a built-in icon.
const BaseBitmap* getIcon(int32_t id) {
  if (const auto it = icons().find(id); it != icons().end()) return it->second.get();
  if (const BaseBitmap* own = builtInIcon(id)) return own;
  return pluginIcon(id);
}

// Only registered icons go; built-in ones stay in builtInIcon's own map.
void clearIcons() {
  icons().clear();
}

}  // namespace host
