/*
 * Writes and loads the material files of one import through the companion shared library.
 * createMaterialFiles builds a file name in a temporary folder under the host's documents folder.
 * callLibrary then opens the library, checks three version entry points and packs the loader's
 * shaders, parameter sets and textures into a fixed-layout argument block. It passes that block to
 * the create entry point, which writes the file. Each file the library reports as written is
 * recorded; loadMaterialFiles opens those files as host documents, kept until destruction, and
 * findLibraryMaterial searches them by name. The library stays open for one call only, and the
 * block points into the loader's own strings, so the loader must outlive each call.
 */
#include "talvo_import_c4d_melange.h"

#include <cerrno>
#include <cstddef>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "host/document_file.h"
#include "host/file.h"
#include "host/material.h"
#include "host/resource.h"
#include "host/scene.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_status.h"
#include "talvo_melange.h"

namespace talvo {
namespace {

// String resource whose text is joined into the material file's name by createMaterialFiles.
constexpr int32_t kMaterialFileString = 42000;

// The argument block is read by another binary: its layout may not move.
static_assert(sizeof(TalvoMelangeParameter) == 56);
static_assert(sizeof(TalvoMelangeShader) == 24);
static_assert(sizeof(TalvoMelangeTexture) == 16);
static_assert(sizeof(TalvoMelangeArguments) == 72);
// Size checks alone would miss two fields of equal size trading places, so the offset of
// effectiveScale is pinned as well.
static_assert(offsetof(TalvoMelangeArguments, effectiveScale) == 48);

// The library, open for one call and freed when the call is over.
class Library {
 public:
  // Opens the library at once. On failure the handle stays null and error_ keeps the platform's
  // code (GetLastError on Windows, errno elsewhere) for the log.
  explicit Library(const host::Filename& path) {
#if defined(_WIN32)
    handle_ = LoadLibraryA(path.string().c_str());
    if (!handle_) error_ = int32_t(GetLastError());
#else
    // errno is cleared first so that a failed open does not report a code left over from some
    // earlier call.
    errno = 0;
    // RTLD_NOW resolves every symbol while opening, so a missing dependency fails here rather than
    // at the first call; RTLD_LOCAL keeps the library's symbols out of the global namespace.
    handle_ = dlopen(path.string().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) error_ = errno;
#endif
  }
  // Frees the handle only when the open succeeded; since copying is deleted, each handle is freed
  // once.
  ~Library() {
#if defined(_WIN32)
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
#else
    if (handle_) dlclose(handle_);
#endif
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool loaded() const {
    return handle_ != nullptr;
  }
  // The system's error of the last failed step.
  int32_t error() const {
    return error_;
  }

  // Looks up an exported symbol and returns nullptr on a miss, recording the platform's code for
  // error(). callLibrary calls it only after loaded() is true.
  void* entry(const char* name) {
#if defined(_WIN32)
    void* address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
    if (!address) error_ = int32_t(GetLastError());
#else
    errno = 0;
    void* address = dlsym(handle_, name);
    if (!address) error_ = errno;
#endif
    return address;
  }

 private:
  void* handle_ = nullptr;
  int32_t error_ = 0;
};

// Checks one version entry; false (logged) when it is missing or answers otherwise.
bool checkVersion(Library& library, const char* name, int32_t expected, const char* mismatch,
                  const char* missing) {
  // A version entry takes no arguments and its answer must equal the value compiled into the
  // importer; `missing` is a format string that receives the platform's error code.
  auto* function = reinterpret_cast<TalvoMelangeVersionFunction>(library.entry(name));
  if (!function) {
    printLine(missing, library.error());
    return false;
  }
  if (function() != expected) {
    printLine("%s", mismatch);
    return false;
  }
  return true;
}

// The shaders' parameter sets as the library reads them; the texts stay those of the
// loader, which outlives the call. Each array is allocated once at its final size.
struct ArgumentBlock {
  common::Array<TalvoMelangeParameter> parameters;
  common::Array<TalvoMelangeShader> shaders;
  common::Array<TalvoMelangeTexture> textures;

  // False when memory is short.
  [[nodiscard]] bool fill(const SceneLoader& loader) {
    // Every entry of every parameter set is counted so that parameters is reserved once. Shader
    // records hold raw pointers into that array, so it must not reallocate after the first pointer
    // is taken; appendReserved relies on this reservation.
    size_t total = 0;
    for (const ParameterSet& set : loader.shaderC4Ds) total += set.entries.size();
    if (!parameters.reserve(total) || !shaders.reserve(size_t(loader.shadersRead())) ||
        !textures.reserve(loader.textures.size()))
      return false;
    // Shaders past shaderC4DsRead() get no parameter set: their counts stay 0 and their pointer
    // sits at the array's current end. With three shaders and sets of 4 and 1 entries, the shaders
    // point at indices 0, 4 and 5 with counts 4, 1 and 0.
    for (int32_t i = 0; i < loader.shadersRead(); ++i) {
      TalvoMelangeShader shader{};
      shader.name = loader.shaders[size_t(i)].name.c_str();
      shader.parameters = parameters.data() + parameters.size();
      if (i < loader.shaderC4DsRead()) {
        const ParameterSet& set = loader.shaderC4Ds[size_t(i)];
        for (const ParameterEntry& e : set.entries) {
          TalvoMelangeParameter p{};
          // Names of unrecognised keys go out empty, and the value field that does not match the
          // entry's type goes out as an empty string or 0.0, so each field carries only what the
          // entry's type and recognition allow.
          p.fullName = e.key.recognised ? e.key.fullName.c_str() : "";
          p.group = e.key.recognised ? e.key.group.c_str() : "";
          p.parameter = e.key.recognised ? e.key.parameter.c_str() : "";
          p.stringValue = e.valueType == TALVO_MELANGE_VALUE_STRING ? e.stringValue.c_str() : "";
          p.realValue = e.valueType == TALVO_MELANGE_VALUE_REAL ? e.realValue : 0.0;
          // Index and value type are copied as they stand, even for an unrecognised key.
          p.index = e.key.index;
          p.recognised = e.key.recognised ? 1 : 0;
          p.valueType = e.valueType;
          parameters.appendReserved() = p;
        }
        shader.parameterCount = int32_t(set.entries.size());
        shader.recognisedCount = set.recognisedCount;
      }
      shaders.appendReserved() = shader;
    }
    for (const TextureRecord& t : loader.textures)
      textures.appendReserved() = {t.path.string().c_str(), t.fileTitle.c_str()};
    return true;
  }
};

}  // namespace

// Only references are kept, so the loader and the options must outlive this object.
MaterialLibrary::MaterialLibrary(const SceneLoader& loader, const ImportOptions& options)
    : loader_(loader), options_(options) {}

// Freeing the documents also ends the materials findLibraryMaterial handed out, which is why
// callers copy them.
MaterialLibrary::~MaterialLibrary() {
  for (host::BaseDocument*& d : documents_) host::BaseDocument::free(d);
}

// Returns an empty Filename when the plug-in folder is unknown, and callLibrary reports that as an
// empty location. With kMelangeVersion 16 the name is TALVO_melange_v16.so on Linux and
// TALVO_melange_v16_vc11_x64.dll on Windows.
host::Filename MaterialLibrary::libraryPath() {
  const host::Filename folder = host::pluginFolder();
  if (folder.empty()) return {};
  const host::String version = host::int32ToString(kMelangeVersion);
#if defined(_WIN32)
  const host::String name = "TALVO_melange_v" + version + "_vc11" + "_x64" + ".dll";
#elif defined(__APPLE__)
  const host::String name = "TALVO_melange_v" + version + ".dylib";
#else
  const host::String name = "TALVO_melange_v" + version + ".so";
#endif
  return folder + host::Filename("melange") + host::Filename(name);
}

int32_t MaterialLibrary::createMaterialFiles() {
  const host::Filename tempFolder =
      host::hostFolder(host::kPathDocuments) + host::Filename("TalvoTempFolder");
  // The folder is made only when missing; a failure returns kStatusMaterial before any library
  // call.
  if (!host::folderExists(tempFolder) && !host::createFolder(tempFolder)) {
    // The import goes on with the internal materials, but not silently.
    printLine("Warning: Material folder cannot be created: %s",
              host::stringTo8Bit(tempFolder.string()).c_str());
    return kStatusMaterial;
  }
  // The name joins the scene file's title, the resource text and the library version, so a scene
  // titled house gives house_Talvo_<text>_v16.c4d.
  host::Filename file = tempFolder + host::Filename(options_.sceneFilePath.title() + "_Talvo_" +
                                                    host::loadString(kMaterialFileString) + "_v" +
                                                    host::int32ToString(kMelangeVersion));
  file.setSuffix("c4d");

  const int32_t rc = callLibrary(file);
  printLine("CreateMaterialFile: %s", rc == kStatusOk ? "success" : "failed");
  // Only a file the library reports as written is recorded for loadMaterialFiles; each further
  // call appends another.
  if (rc != kStatusOk) return rc;
  host::Filename* written = files_.append();
  // append yields nullptr when memory is short.
  if (!written) return kStatusOutOfMemory;
  *written = file;
  return kStatusOk;
}

// Each step must pass before the next runs, in this order: path, file, open, versions, create
// entry, argument block, call. The first failure returns without calling the library.
int32_t MaterialLibrary::callLibrary(const host::Filename& file) const {
  const host::Filename path = libraryPath();
  printLine("Dll path: %s", host::stringTo8Bit(path.string()).c_str());
  if (path.empty()) {
    printLine("Error: Dll Location is empty");
    return kStatusMaterial;
  }
  // The path is checked first so that a missing file gets its own message instead of a platform
  // load error.
  if (!host::fileExists(path)) {
    printLine("Error: Dll file not exist");
    return kStatusMaterial;
  }
  // The library is freed when this function returns, on every path, including after create has
  // run.
  Library library(path);
  if (!library.loaded()) {
    printLine("Talvo failed to load DLL: [%s] [%d]", host::stringTo8Bit(path.string()).c_str(),
              library.error());
    return kStatusMaterial;
  }
  // The checks run in order (DLL, compiler, platform), and the first failure stops the rest, so
  // only one mismatch is logged.
  if (!checkVersion(library, "GetDllVersion", TALVO_MELANGE_DLL_VERSION, "Different DLL version",
                    "Talvo failed to get dll version: [%d]") ||
      !checkVersion(library, "GetCompilerVersion", TALVO_MELANGE_COMPILER_VERSION,
                    "Different Compiler version", "Talvo failed to get compiler version: [%d]") ||
      !checkVersion(library, "GetPlatform", TALVO_MELANGE_PLATFORM, "Different Platform version",
                    "Talvo failed to get platform: [%d]"))
    return kStatusMaterial;
  auto* create = reinterpret_cast<TalvoMelangeCreateFunction>(library.entry("CreateMelangeMaterialFile"));
  if (!create) {
    printLine("Talvo failed to get Create Materials: [%d]", library.error());
    return kStatusMaterial;
  }

  // The block must stay alive until create returns, since the arguments point into its arrays.
  ArgumentBlock block;
  if (!block.fill(loader_)) return kStatusOutOfMemory;
  // These values are used when there is no target document or when its project-scale setting holds
  // no UnitScaleData.
  double projectFactor = 1.0;
  int32_t projectUnit = 3;
  if (options_.targetDocument) {
    const host::HostValue* value =
        options_.targetDocument->getSettings().getValue(host::kDocumentProjectScale);
    // dynamic_cast gives nullptr for a custom value of another type, which leaves the defaults in
    // place.
    if (const auto* scale = value ? dynamic_cast<const host::UnitScaleData*>(value->getCustom()) : nullptr) {
      projectFactor = scale->scale;
      projectUnit = scale->unit;
    }
  }
  // Zero-initialised, so any field not set below reaches the library as zero.
  TalvoMelangeArguments arguments{};
  arguments.size = sizeof arguments;
  arguments.version = TALVO_MELANGE_ARGUMENTS_VERSION;
  arguments.materialFile = file.string().c_str();
  arguments.textureFolder = options_.textureFolder.string().c_str();
  arguments.shaders = block.shaders.data();
  arguments.textures = block.textures.data();
  arguments.shaderCount = int32_t(block.shaders.size());
  arguments.textureCount = int32_t(block.textures.size());
  arguments.effectiveScale = options_.effectiveScale;
  arguments.projectScaleFactor = projectFactor;
  arguments.projectScaleUnit = projectUnit;
  // The entry point signals failure with 0; any other answer counts as success.
  if (create(&arguments) == 0) {
    printLine("Talvo failed to Create Melange Materials");
    return kStatusMaterial;
  }
  return kStatusOk;
}

int32_t MaterialLibrary::loadMaterialFiles() {
  // Reserving for every recorded file up front lets the loop append without a failure check.
  if (!documents_.reserve(documents_.size() + files_.size())) return kStatusOutOfMemory;
  bool loaded = false;
  for (const host::Filename& file : files_) {
    // A file that has vanished is skipped without a message. A file that fails to load logs the
    // host's error, and the loop goes on with the rest.
    if (!host::fileExists(file)) continue;
    host::String error;
    host::BaseDocument* document = host::loadDocument(file, &error, host::kSceneLoadMaterials);
    if (!document) {
      printLine("Warning: Material file not loaded: %s", host::stringTo8Bit(error).c_str());
      continue;
    }
    documents_.appendReserved() = document;
    loaded = true;
  }
  // One loaded document is enough for success; with no files recorded, the result is
  // kStatusMaterial.
  return loaded ? kStatusOk : kStatusMaterial;
}

// Documents are searched in load order, so when several hold the name, the first loaded one wins.
const host::BaseMaterial* MaterialLibrary::findLibraryMaterial(const host::String& name) const {
  for (const host::BaseDocument* document : documents_) {
    if (const host::BaseMaterial* material = document->searchMaterial(name)) return material;
  }
  printLine("Warning: Material Idx %s not found in melange materials", host::stringTo8Bit(name).c_str());
  return nullptr;
}

}  // namespace talvo
