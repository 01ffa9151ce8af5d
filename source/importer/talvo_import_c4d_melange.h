// The manager of the companion material library: a shared library shipped in the
// plug-in's "melange" folder that writes host materials for the scene's shaders into a
// material file, which the importer loads and clones materials from by name.
#pragma once

#include <cstdint>

#include "common/array.h"
#include "host/filename.h"
#include "host/text.h"

namespace host {
class BaseDocument;
class BaseMaterial;
}  // namespace host

namespace talvo {

class SceneLoader;
struct ImportOptions;

// The library's version in its file name.
constexpr int32_t kMelangeVersion = 16;

class MaterialLibrary {
 public:
  MaterialLibrary(const SceneLoader& loader, const ImportOptions& options);
  ~MaterialLibrary();
  MaterialLibrary(const MaterialLibrary&) = delete;
  MaterialLibrary& operator=(const MaterialLibrary&) = delete;

  // The library's file: the plug-in folder's "melange" subfolder and the platform's name.
  static host::Filename libraryPath();

  // Loads the library, checks its entry points and has it write the material file of the
  // scene's shaders into the host's documents folder; the library is freed again. 0 on
  // success; kStatusOutOfMemory when memory is short, kStatusMaterial on any other
  // failure (each logged).
  [[nodiscard]] int32_t createMaterialFiles();
  // Loads the materials of every written file. 0 when one loaded; kStatusOutOfMemory when
  // memory is short, kStatusMaterial when no file loaded.
  [[nodiscard]] int32_t loadMaterialFiles();
  // The first loaded material of that name, which stays the library's (callers copy it);
  // nullptr (and a warning) when no loaded file has it.
  const host::BaseMaterial* findLibraryMaterial(const host::String& name) const;

 private:
  // Loads the library, checks its entry points and calls it; 0, or the status of
  // createMaterialFiles (logged).
  int32_t callLibrary(const host::Filename& file) const;

  const SceneLoader& loader_;
  const ImportOptions& options_;
  common::Array<host::Filename> files_;            // written by the library
  common::Array<host::BaseDocument*> documents_;   // their materials, loaded
};

}  // namespace talvo
