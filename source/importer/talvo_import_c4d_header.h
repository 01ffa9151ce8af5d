// The small pieces the importer's dialogs share: a user area showing a picture of the
// plug-in's "res" folder, the dialog base that carries the product header (logo and name
// pictures), and the action that opens the manual.
#pragma once

#include <cstdint>

#include "host/bitmap.h"
#include "host/dialog.h"
#include "host/plugins.h"
#include "host/userarea.h"

namespace talvo {

// The manual, beside the plug-in.
constexpr const char* kManualFile = "ArchiCAD-C4D_Manual.htm";
constexpr int32_t kStringManualMissing = 17002;

// A picture centred in its area over the host's background.
class LogoBmp : public host::GeUserArea {
 public:
  LogoBmp();
  ~LogoBmp() override;
  LogoBmp(const LogoBmp&) = delete;
  LogoBmp& operator=(const LogoBmp&) = delete;

  // The picture's size; 32 by 32 before a picture is loaded.
  bool getMinSize(int32_t& outWidth, int32_t& outHeight) override;
  bool sized(int32_t width, int32_t height) override;
  // Fills the rectangle with the background and draws the whole picture at its own size,
  // centred in the area (a smaller area clips it).
  void drawMsg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const host::Container& message) override;

  // Loads a picture of the plug-in's "res" folder; false when there is no bitmap or the
  // picture cannot be loaded (the sizes then stay).
  bool loadPicture(const host::String& fileName);

 private:
  host::BaseBitmap* bitmap_ = nullptr;
  int32_t areaWidth_ = 0;
  int32_t areaHeight_ = 0;
  int32_t bitmapWidth_ = 32;
  int32_t bitmapHeight_ = 32;
};

// A modal dialog with the product header: the logo and the name pictures.
class cDlgHeader : public host::GeModalDialog {
 protected:
  // Loads the two pictures and attaches them to user areas 11001 and 11002.
  void attachHeader();

  LogoBmp logo_;
  LogoBmp name_;
};

// Opens the manual with the system's default application, or says that it is missing.
class cOpenHelp : public host::CommandData {
 public:
  // Always true.
  bool execute(host::BaseDocument* document) override;
};

}  // namespace talvo
