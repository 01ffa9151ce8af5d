/*
 * A user area loads one bitmap from the plug-in's "res" folder and draws it centred over the
 * background colour. The dialog base loads two such pictures and attaches them as the logo and
 * name areas. The help command opens the manual beside the plug-in, or shows a message when the
 * file cannot be opened.
 */
#include "talvo_import_c4d_header.h"

#include "host/file.h"
#include "host/filename.h"
#include "host/resource.h"
#include "host/ui.h"

namespace talvo {
namespace {

constexpr int32_t kGadgetLogo = 11001;
constexpr int32_t kGadgetName = 11002;

}  // namespace

// The allocation may fail; drawing and loading both check for nullptr before using the bitmap.
LogoBmp::LogoBmp() : bitmap_(host::BaseBitmap::alloc()) {}

LogoBmp::~LogoBmp() { host::BaseBitmap::free(bitmap_); }

bool LogoBmp::getMinSize(int32_t& outWidth, int32_t& outHeight) {
  outWidth = bitmapWidth_;
  outHeight = bitmapHeight_;
  return true;
}

// The area size is kept only so `drawMsg` can centre the picture.
bool LogoBmp::sized(int32_t width, int32_t height) {
  areaWidth_ = width;
  areaHeight_ = height;
  return true;
}

void LogoBmp::drawMsg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const host::Container& message) {
  if (!bitmap_) return;
  drawSetPen(host::kColorBackground);
  drawRectangle(x1, y1, x2, y2);
  // Integer halves: a smaller area gives negative offsets and clips the picture.
  const int32_t x = (areaWidth_ - bitmapWidth_) / 2;
  const int32_t y = (areaHeight_ - bitmapHeight_) / 2;
  drawBitmap(bitmap_, x, y, bitmapWidth_, bitmapHeight_, 0, 0, bitmapWidth_, bitmapHeight_, host::kBitmapDrawAlpha);
}

bool LogoBmp::loadPicture(const host::String& fileName) {
  if (!bitmap_) return false;
  const host::Filename path = host::pluginFolder() + host::Filename("res") + host::Filename(fileName);
  // On failure the previous sizes stay, so a never-loaded picture keeps 32 by 32.
  if (bitmap_->init(path) != host::kImageOk) return false;
  bitmapWidth_ = bitmap_->getBw();
  bitmapHeight_ = bitmap_->getBh();
  return true;
}

// Load results are ignored; the user areas are attached either way.
void cDlgHeader::attachHeader() {
  logo_.loadPicture("Talvo_logo.tif");
  name_.loadPicture("Talvo_name.tif");
  attachUserArea(kGadgetLogo, logo_);
  attachUserArea(kGadgetName, name_);
}

bool cOpenHelp::execute(host::BaseDocument*) {
  const host::Filename path = host::pluginFolder() + host::Filename(kManualFile);
  host::BaseFile file;
  // Opening for reading only tests that the manual can be read; the file itself is handed to the
  // system by path.
  if (file.open(path, host::FileMode::read)) {
    host::openWithDefaultApplication(path.string());
  } else {
    host::messageBox(host::kIconExclamation, host::loadString(kStringManualMissing));
  }
  // The file is closed on both paths, including when opening failed.
  file.close();
  return true;
}

}  // namespace talvo
