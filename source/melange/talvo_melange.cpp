// The companion library's entry points. The plug-in loads the library by path, checks
// the three version entries and calls CreateMelangeMaterialFile, which writes the
// shaders' materials into a host document file for the plug-in to load.
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "host/document_file.h"
#include "host/scene.h"
#include "host/text.h"
#include "host/ui.h"
#include "talvo_melange.h"
#include "talvo_melange_material.h"

#if defined(_WIN32)
#define TALVO_MELANGE_EXPORT extern "C" __declspec(dllexport)
#else
#define TALVO_MELANGE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace talvo::melange {

namespace {

// The units of the project scale setting: kilometre (1) to inch (10).
constexpr int32_t kFirstUnit = 1;
constexpr int32_t kLastUnit = 10;

bool isPositive(double value) { return std::isfinite(value) && value > 0.0; }

// An array the caller passes with its count: the count is not negative, and the array
// is there unless the count is 0.
template <class T>
bool isArray(const T* array, int32_t count) {
  return count >= 0 && (array || count == 0);
}

bool areTextsThere(const TalvoMelangeParameter& p) {
  return p.fullName && p.group && p.parameter && p.stringValue;
}

// Whether the argument block can be used as it is: its size and version are ours, every
// array and text it points to is there, the material file is named, counts are not
// negative, the scales are finite and positive and the unit is one of the host's. Nothing is written for a block that fails.
bool checkArguments(const TalvoMelangeArguments* a) {
  if (!a || a->size != sizeof(TalvoMelangeArguments) || a->version != TALVO_MELANGE_ARGUMENTS_VERSION) return false;
  if (!a->materialFile || !*a->materialFile || !a->textureFolder) return false;
  if (!isArray(a->shaders, a->shaderCount) || !isArray(a->textures, a->textureCount)) return false;
  if (!isPositive(a->effectiveScale) || !isPositive(a->projectScaleFactor)) return false;
  if (a->projectScaleUnit < kFirstUnit || a->projectScaleUnit > kLastUnit) return false;
  for (int32_t i = 0; i < a->shaderCount; ++i) {
    const TalvoMelangeShader& s = a->shaders[i];
    if (!s.name || !isArray(s.parameters, s.parameterCount) || s.recognisedCount < 0) return false;
    for (int32_t j = 0; j < s.parameterCount; ++j)
      if (!areTextsThere(s.parameters[j])) return false;
  }
  for (int32_t i = 0; i < a->textureCount; ++i)
    if (!a->textures[i].path || !a->textures[i].fileTitle) return false;
  return true;
}

struct DocumentOwner {
  void operator()(host::BaseDocument* d) const { host::BaseDocument::free(d); }
};

// Gives the document's project-scale setting the caller's factor and unit. The setting's
// data is a copy the host makes of the one it gave the new document; false when there is
// none.
bool setProjectScale(host::BaseDocument& document, double factor, int32_t unit) {
  host::Container& settings = document.getSettingsInstance();
  const host::HostValue* current = settings.getValue(host::kDocumentProjectScale);
  const host::CustomData* data = current ? current->getCustom() : nullptr;
  if (!data || data->typeId() != host::kCustomUnitScale) return false;
  std::unique_ptr<host::CustomData> copy = data->clone();
  if (!copy) return false;
  auto& scale = static_cast<host::UnitScaleData&>(*copy);
  scale.scale = factor;
  scale.unit = unit;
  settings.setValue(host::kDocumentProjectScale, host::HostValue::custom(std::move(copy)));
  return true;
}

// Builds the document of the materials and saves it; false on bad arguments, short
// memory or a failed save (which leaves no file behind). The document is the library's
// own, never in the host's document list, and is freed before returning.
bool createMaterialFile(const TalvoMelangeArguments* a) {
  if (!checkArguments(a)) return false;
  TextureIndex textures;
  if (!textures.build(a->textures, a->textureCount)) return false;
  const MaterialContext context{textures, host::Filename(host::stringFromUtf8(a->textureFolder)), a->effectiveScale};

  std::unique_ptr<host::BaseDocument, DocumentOwner> document(host::BaseDocument::alloc());
  if (!document) return false;
  if (!setProjectScale(*document, a->projectScaleFactor, a->projectScaleUnit)) return false;
  host::BaseMaterial* last = nullptr;
  for (int32_t i = 0; i < a->shaderCount; ++i)
    if (!appendShaderMaterials(*document, i, a->shaders[i], context, last)) return false;
  return host::saveDocument(*document, host::Filename(a->materialFile));
}

// Reports an exception that reached the entry as one console line; printing may itself
// fail when memory is short, and then the line goes to standard error.
void reportEscapedException(const char* entry, const char* reason) noexcept {
  try {
    host::consoleLine(host::String("Talvo: ") + entry + " failed: " + reason);
  } catch (...) {
    std::fprintf(stderr, "Talvo: %s failed: %s\n", entry, reason);
  }
}

}  // namespace

}  // namespace talvo::melange

TALVO_MELANGE_EXPORT int32_t GetDllVersion(void) { return TALVO_MELANGE_DLL_VERSION; }

TALVO_MELANGE_EXPORT int32_t GetCompilerVersion(void) { return TALVO_MELANGE_COMPILER_VERSION; }

TALVO_MELANGE_EXPORT int32_t GetPlatform(void) { return TALVO_MELANGE_PLATFORM; }

// 1 when the file is written, 0 on any failure. An exception never crosses into the
// caller, which may be built with another compiler: it becomes 0 and one console line.
TALVO_MELANGE_EXPORT int32_t CreateMelangeMaterialFile(const TalvoMelangeArguments* arguments) {
  constexpr const char* kEntry = "CreateMelangeMaterialFile";
  try {
    return talvo::melange::createMaterialFile(arguments) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    talvo::melange::reportEscapedException(kEntry, "out of memory");
  } catch (const std::exception& e) {
    talvo::melange::reportEscapedException(kEntry, e.what());
  } catch (...) {
    talvo::melange::reportEscapedException(kEntry, "unknown exception");
  }
  return 0;
}
