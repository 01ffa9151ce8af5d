/*
 * Turns the scene's shaders into host materials and texture tags, and extracts the embedded
 * textures into the texture folder. prepareMaterials must run first: it fixes the project and
 * texture folders, picks the engine mode, sizes the per-shader tables settled_, taken_ and
 * shaderMaterial_, and builds the upper-case texture indices that every later call reads.
 * applyShaderTextureTag gets a material through materialForShader, which tries its cache, then a
 * by-name search, then makeMaterial. In mode 3, makeMaterial first calls settleShader, which reads
 * the shader's parameter set and looks up the library material. That library material is cloned;
 * otherwise a standard material gets the shader's colour, its colour texture and its extra
 * parameters. resolveTexture maps a texture name to an embedded record and writes that record's
 * bytes into the texture folder unless a file of that name is already there.
 */
#include "talvo_import_c4d_materials.h"

#include <cassert>
#include <cmath>
#include <type_traits>

#include "common/angles.h"
#include "common/saturate.h"
#include "common/small_value.h"
#include "host/file.h"
#include "host/material.h"
#include "host/plugins.h"
#include "host/scene.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_status.h"

namespace talvo {
namespace {

// Material parameters the builder writes.
constexpr int32_t kMaterialColorModel = 1134;
constexpr int32_t kMaterialBumpShader = 8006;
constexpr int32_t kMaterialBumpStrength = 1009;
constexpr int32_t kMaterialAlphaImage = 1014;

// Makes a table whose room is reserved hold `size` elements of `value`.
template <class T>
void fillTable(common::Array<T>& table, size_t size, std::type_identity_t<T> value) {
  // This cannot fail once prepareMaterials has reserved at least `size` elements, which it checks
  // before any call here; the loop then overwrites every uninitialised slot.
  const bool sized = table.resizeUninitialized(size);
  assert(sized && "the table's room is reserved");
  (void)sized;
  for (T& v : table) v = value;
}

// The part of a texture record's path that may name a file in the texture folder: its
// last part without a drive. Empty when that is empty, "." or "..", so that no record can
// make the importer write outside the folder.
host::String textureFileName(const host::String& path) {
  // For example, "C:\tex\wood.png" splits at the last backslash into "wood.png", and "a/b/.."
  // gives "..", which is then rejected below.
  const size_t separator = path.find_last_of("/\\");
  host::String part = separator == host::String::npos ? path : path.substr(separator + 1);
  // A leading drive letter stays when the path has no separator: "D:wood.png" keeps "D:" until
  // here and ends as "wood.png".
  if (part.size() >= 2 && part[1] == ':' &&
      ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z')))
    part.erase(0, 2);
  if (part.empty() || part == "." || part == "..") return {};
  return part;
}

}  // namespace

// The grass plug-in is looked up once, so every grass decision in this builder sees the same
// answer.
MaterialBuilder::MaterialBuilder(SceneLoader& loader, ImportOptions& options)
    : loader_(loader),
      options_(options),
      library_(loader, options),
      grassAvailable_(host::findPlugin(host::kTagGrass, host::kPluginTag) != nullptr) {}

MaterialBuilder::~MaterialBuilder() = default;

int32_t MaterialBuilder::prepareMaterials() {
  const host::BaseDocument* document = options_.targetDocument;
  // Without a saved target document, the scene file's own folder serves as the project folder.
  if (!document || document->getDocumentPath().empty()) {
    printLine("Not found previous texture path");
    projectFolder_ = options_.sceneFilePath.directory();
  } else {
    projectFolder_ = document->getDocumentPath();
  }
  // An unset folder, or the bare name "tex", is resolved against the project folder.
  if (options_.textureFolder.empty() || options_.textureFolder.string() == "tex")
    options_.textureFolder = projectFolder_ + host::Filename("tex");

  const int32_t shaders = loader_.shadersRead();
  const bool internalsComplete = loader_.shaderInternalsRead() == shaders;
  // Mode 2 needs an internal record for every shader. With 5 shaders and only 4 internal records
  // read, the mode stays 1.
  if (loader_.header.version < kV220) {
    if (internalsComplete) engineMode_ = 2;
  } else if (loader_.header.shaderDataLevel > 1) {
    if (internalsComplete) engineMode_ = 2;
    // A library that cannot serve leaves the internal materials; memory that runs short
    // ends the run.
    if (loader_.header.shaderDataLevel == 3 && loader_.shaderC4DsRead() == shaders) {
      // The library is tried only when every shader has its C4D parameter record as well.
      int32_t rc = library_.createMaterialFiles();
      if (rc == kStatusOk) rc = library_.loadMaterialFiles();
      // Only a memory shortage ends the run. Any other library failure keeps mode 2 or 1,
      // whichever was set just above.
      if (rc == kStatusOutOfMemory) return rc;
      if (rc == kStatusOk) engineMode_ = 3;
    }
  }
  // The per-shader tables get their sizes once all of them and the texture index have
  // their memory.
  if (!settled_.reserve(size_t(shaders)) || !taken_.reserve(size_t(shaders)) ||
      !shaderMaterial_.reserve(size_t(shaders)) || !indexTextures())
    return kStatusIndexMemory;
  // The tables are filled only after all three reserves and the index have succeeded, so a
  // short-memory return leaves none of them sized.
  fillTable(settled_, size_t(shaders), uint8_t(0));
  fillTable(taken_, size_t(shaders), nullptr);
  fillTable(shaderMaterial_, size_t(shaders), nullptr);

  // The mode banner is printed only for modes 2 and 3.
  if (engineMode_ != 1) {
    printLine("%s", kSectionLine);
    printLine("%s", engineMode_ == 3 ? "C4D Engine Material Mode!" : "Internal Engine Material Mode!");
    printLine("%s", kSectionLine);
  }
  printLine("Project texture path:%s", text8(options_.textureFolder.string()).c_str());
  return kStatusOk;
}

const host::Filename& MaterialBuilder::textureFolder() const {
  return options_.textureFolder;
}

// Checks the bounds against the records actually read, so any shader number is allowed here.
const ShaderInternalRecord* MaterialBuilder::internalRecord(int32_t shader) const {
  // A file may carry fewer internal records than shaders; the missing ones count as
  // not present.
  if (shader < 0 || shader >= loader_.shaderInternalsRead()) return nullptr;
  const ShaderInternalRecord& record = loader_.shaderInternals[size_t(shader)];
  return record.present ? &record : nullptr;
}

// Also bounded by the count read, so shaders beyond the C4D records count as having no parameters.
bool MaterialBuilder::hasRecognisedParameters(int32_t shader) const {
  return shader >= 0 && shader < loader_.shaderC4DsRead() &&
         loader_.shaderC4Ds[size_t(shader)].recognisedCount != 0;
}

int32_t MaterialBuilder::applyShaderTextureTag(host::BaseObject* object, int32_t shader) {
  assert(shader >= 0 && shader < loader_.shadersRead() && "a builder passed a shader the file does not have");
  // An object that already carries a texture tag is left as it is and counts as done.
  if (object->getTag(host::kTagTexture)) return kStatusOk;
  host::BaseMaterial* material = materialForShader(shader);
  if (!material) return kStatusMaterial;
  const ShaderWorkRecord& work = loader_.shaderC4DWork[size_t(shader)];

  // A grass surface gets the library's grass material and a grass tag linking it; the
  // texture tag takes the grass material too. Without it the shader's material stays.
  host::BaseMaterial* tagMaterial = material;
  // A library grass material is keyed by the shader number followed by "_grass". When it is
  // absent, the shader's own material is used for the tag.
  if (engineMode_ == 3 && hasRecognisedParameters(shader) && work.grass && grassAvailable_) {
    if (const host::BaseMaterial* found =
            library_.findLibraryMaterial(host::int32ToString(shader) + "_grass")) {
      // The clone is renamed after the shader and inserted into the document. The library's copy
      // stays unchanged.
      host::BaseMaterial* grass = found->clone();
      if (!grass) return kStatusMaterial;
      grass->setName(loader_.shaders[size_t(shader)].name);
      options_.targetDocument->insertMaterial(grass);
      finishMaterial(grass);
      host::BaseTag* grassTag = host::BaseTag::alloc(host::kTagGrass);
      if (!grassTag) return kStatusGrassTag;
      grassTag->getDataInstance().setValue(host::kGrassTagMaterial, host::linkValue(grass));
      object->insertTag(grassTag, object->getLastTag());
      tagMaterial = grass;
    }
  }

  host::BaseTag* tag = host::BaseTag::alloc(host::kTagTexture);
  if (!tag) return kStatusTextureTag;
  host::Container& data = tag->getDataInstance();
  if (options_.assignMaterials) data.setValue(host::kTextureTagMaterial, host::linkValue(tagMaterial));
  // In mode 2, and in mode 3 when the library material was not taken, the tile sizes come from the
  // internal record.
  if (engineMode_ == 2 || (engineMode_ == 3 && !work.hostMaterialMade)) {
    if (const ShaderInternalRecord* internal = internalRecord(shader)) {
      // Each set flag mirrors its axis. For example, with width 2, height 3, scale 0.5 and flagC
      // set, the lengths become -2 and 3, and the projection scale is divided by -1, -1 and 1.5.
      const double fx = internal->flagC ? -1.0 : 1.0;
      const double fy = internal->flagD ? -1.0 : 1.0;
      const double width = fx * internal->textureWidth;
      const double height = fy * internal->textureHeight;
      // A tile of no width or height leaves the sizes as the host made them.
      if (width * options_.scale != 0.0 && height * options_.scale != 0.0) {
        data.setReal(host::kTextureTagLengthX, width);
        data.setReal(host::kTextureTagLengthY, height);
        const host::Vector s = tag->getProjectionScale();
        tag->setProjectionScale({s.x / (width * options_.scale), s.y / (width * options_.scale),
                                 s.z / (height * options_.scale)});
      }
      tag->setProjectionRotation({0.0, 0.0, -internal->angle});
    }
  } else if (engineMode_ == 3 && work.hostMaterialMade && work.sizeComplete) {
    const host::Vector s = tag->getProjectionScale();
    if (s.x != 0.0 && s.z != 0.0) {
      // The length is the parameter size over the tag's projection scale. For example, horSize 100
      // with s.x 50 gives 2.
      data.setReal(host::kTextureTagLengthX, work.horSize / s.x);
      data.setReal(host::kTextureTagLengthY, work.verSize / s.z);
    }
    tag->setProjectionRotation({0.0, 0.0, work.sizeAngle});
  }
  // Every tag gets the chosen projection, goes after the object's last tag and is told to update.
  data.setInt32(host::kTextureTagProjection, options_.textureProjection);
  object->insertTag(tag, object->getLastTag());
  tag->message(host::kMessageUpdate);
  return kStatusOk;
}

std::optional<double> MaterialBuilder::textureAngle(int32_t shader) {
  // Mode 3 settles the shader first. A taken library material gives its size angle only when the
  // size set was complete; otherwise the internal angle applies.
  if (engineMode_ == 3) {
    settleShader(shader);
    const ShaderWorkRecord& work = loader_.shaderC4DWork[size_t(shader)];
    if (work.hostMaterialMade)
      return work.sizeComplete ? std::optional<double>(work.sizeAngle) : std::nullopt;
  } else if (engineMode_ != 2) {
    return std::nullopt;
  }
  if (const ShaderInternalRecord* internal = internalRecord(shader)) return internal->angle;
  return std::nullopt;
}

void MaterialBuilder::settleShader(int32_t shader) {
  // The shader is marked settled before any early return, so its parameters are read and looked up
  // at most once.
  if (engineMode_ != 3 || settled_[size_t(shader)]) return;
  settled_[size_t(shader)] = 1;
  if (!options_.assignMaterials || !hasRecognisedParameters(shader)) return;
  // A material of the shader's name is used as it is; the work record stays empty.
  if (options_.targetDocument->searchMaterial(loader_.shaders[size_t(shader)].name)) return;
  ShaderWorkRecord& work = loader_.shaderC4DWork[size_t(shader)];
  // The flag is cleared before reading, so the library mode falls back to the internal mode unless
  // a library material is found below.
  work.hostMaterialMade = false;
  readC4DParameters(shader);
  // Library materials are keyed by the shader number as a decimal string.
  taken_[size_t(shader)] = library_.findLibraryMaterial(host::int32ToString(shader));
  if (taken_[size_t(shader)]) {
    work.hostMaterialMade = true;
  } else {
    printLine("Warning: Import C4D material failed, use internal material");
  }
}

host::BaseMaterial* MaterialBuilder::materialForShader(int32_t shader) {
  if (!options_.assignMaterials) return nullptr;
  host::BaseDocument* document = options_.targetDocument;
  const ShaderRecord& record = loader_.shaders[size_t(shader)];
  // The material found or made for the shader before: by-name searches per object would
  // add up to objects × materials in scenes of many shaders.
  host::BaseMaterial*& known = shaderMaterial_[size_t(shader)];
  // The cached pointer is reused only while it still lives in the target document under the
  // shader's name; a renamed or moved material is searched for again.
  if (known && known->getDocument() == document && known->getName() == record.name) return known;
  // A by-name search overwrites the cache, and a miss makes a new material whose pointer is cached
  // too.
  known = document->searchMaterial(record.name);
  if (known) return known;
  known = makeMaterial(shader);
  return known;
}

host::BaseMaterial* MaterialBuilder::makeMaterial(int32_t shader) {
  host::BaseDocument* document = options_.targetDocument;
  const ShaderRecord& record = loader_.shaders[size_t(shader)];
  // Settling must come first, because taken_ is filled by it.
  settleShader(shader);
  if (const host::BaseMaterial* found = engineMode_ == 3 ? taken_[size_t(shader)] : nullptr) {
    host::BaseMaterial* taken = found->clone();
    if (!taken) return nullptr;
    // The taken entry is cleared once cloned, so the library material is copied into the document
    // at most once per shader.
    taken_[size_t(shader)] = nullptr;
    taken->setName(record.name);
    document->insertMaterial(taken);
    finishMaterial(taken);
    return taken;
  }

  // This is the path for modes 1 and 2, and for mode 3 shaders whose library material was not
  // found.
  host::BaseMaterial* material = host::BaseMaterial::alloc(host::kMaterialStandard);
  if (!material) return nullptr;
  material->setName(record.name);
  document->insertMaterial(material);
  host::BaseChannel* colour = material->getChannel(host::kChannelColor);
  if (!colour) return nullptr;
  host::Container data = colour->getData();
  data.setVector(host::kChannelDataColor, {record.color[0], record.color[1], record.color[2]});
  colour->setData(data);
  material->getDataInstance().setInt32(kMaterialColorModel, 0);

  // Only modes 2 and 3 add the internal record's texture and extras on top of the plain colour.
  if (engineMode_ != 1) {
    if (const ShaderInternalRecord* internal = internalRecord(shader)) {
      // A surface without a texture name has no colour texture; that is no failure.
      if (options_.useTextures && !internal->textureName.empty() && !applyColourTexture(material, shader))
        return nullptr;
      if (internal->hasExtras) applyExtraParameters(material, shader);
    }
  }
  finishMaterial(material);
  return material;
}

void MaterialBuilder::finishMaterial(host::BaseMaterial* material) {
  material->update(true, true);
  material->message(host::kMessageUpdate);
  // The undo entry is recorded only when the import runs with undo enabled.
  if (options_.undo) options_.targetDocument->addUndo(host::kUndoNew, material);
}

bool MaterialBuilder::applyColourTexture(host::BaseMaterial* material, int32_t shader) {
  // Callers pass only shaders whose internal record is present, since the record is dereferenced
  // without a check.
  const ShaderInternalRecord& internal = *internalRecord(shader);
  printLine("Material Use texture: %s", text8(internal.textureName).c_str());
  host::String fileName;
  const TextureResult result = resolveTexture(internal.textureName, &fileName);
  // An unusable name keeps the colour-only material and is not a failure. A missing texture or a
  // failed write is.
  if (result == TextureResult::unusable) return true;
  if (result != TextureResult::ready) return false;
  // The folder is read after resolving, because resolveTexture may have moved it to the fallback
  // folder.
  const host::Filename folder = options_.textureFolder;

  host::BaseChannel* colour = material->getChannel(host::kChannelColor);
  if (!colour) return false;
  host::Container data = colour->getData();
  data.setFilename(host::kChannelDataTexture, host::Filename(fileName));
  data.setFilename(host::kChannelDataSuggestedFolder, folder);
  colour->setData(data);

  host::Container& params = material->getDataInstance();
  // Bump: the texture through a filter shader in the bump channel.
  if (internal.flagA) {
    host::BaseChannel* bump = material->getChannel(host::kChannelBump);
    if (!bump) return false;
    params.setInt32(host::kMaterialUseBump, 1);
    host::BaseShader* filter = host::BaseShader::alloc(host::kShaderFilter);
    host::BaseShader* bitmap = filter ? host::BaseShader::alloc(host::kShaderBitmap) : nullptr;
    // The bitmap is allocated only when the filter was, so a null bitmap covers both failures
    // before anything is linked.
    if (!bitmap) {
      host::BaseShader::free(filter);
      return false;
    }
    bitmap->getDataInstance().setFilename(host::kBitmapShaderFile, folder + host::Filename(fileName));
    filter->getDataInstance().setInt32(host::kFilterShaderMode, 1);
    filter->getDataInstance().setValue(host::kFilterShaderLink, host::linkValue(bitmap));
    filter->insertShader(bitmap);
    params.setValue(kMaterialBumpShader, host::linkValue(filter));
    material->insertShader(filter);
    bump->setData(bump->getData());
    const double specular = internal.extras[10] + internal.extras[11] + internal.extras[12];
    // The strength sign depends on the sum of extras 10 to 12. For example, 0.2 + 0.2 + 0.2 = 0.6,
    // which is above 0.5, so the strength is -0.4.
    params.setReal(kMaterialBumpStrength, specular > 0.5 ? -0.4 : 0.4);
  }
  // Alpha: the texture's own alpha.
  if (internal.flagB) {
    host::BaseChannel* alpha = material->getChannel(host::kChannelAlpha);
    if (!alpha) return false;
    // The alpha channel is switched on only when extras[0] exceeds the small threshold. The alpha
    // texture itself is set in either case.
    params.setInt32(host::kMaterialUseAlpha, internal.extras[0] > common::kSmallValue ? 1 : 0);
    host::Container alphaData = alpha->getData();
    alphaData.setFilename(host::kChannelDataTexture, host::Filename(fileName));
    alphaData.setFilename(host::kChannelDataSuggestedFolder, folder);
    alpha->setData(alphaData);
    params.setInt32(kMaterialAlphaImage, 1);
  }
  return true;
}

void MaterialBuilder::applyExtraParameters(host::BaseMaterial* material, int32_t shader) {
  const double* e = internalRecord(shader)->extras;
  const ShaderRecord& record = loader_.shaders[size_t(shader)];
  host::Container& p = material->getDataInstance();
  if (e[6] > 0) p.setInt32(1002, 1);
  if (e[7] > 0) p.setInt32(1000, 1);
  if (e[8] > 0) p.setInt32(1001, 1);
  if (e[2] > 0) p.setInt32(2002, 1);
  p.setVector(2300, {e[3], e[4], e[5]});
  p.setReal(2301, e[2]);
  if (e[0] > 0) {
    p.setInt32(2003, 1);
    p.setReal(1005, 1.45);
  }
  p.setVector(2400, {record.color[0], record.color[1], record.color[2]});
  p.setReal(2401, e[0]);
  // For example, e[9] = 0.6 and e[8] = 0.8 pass because 0.6 > 0.5, while e[9] = 0.3 and e[8] = 0.4
  // fail both tests.
  const bool environment = e[9] > 0 && e[8] > 0 && (e[9] >= e[8] || e[9] > 0.5);
  if (environment) p.setInt32(2004, 1);
  p.setReal(2501, e[9] / 3);
  p.setVector(2500, {e[10], e[11], e[12]});
  p.setInt32(2009, 1);
  p.setReal(1016, 1 - std::tan(e[9]));
  p.setReal(1017, e[9]);
  if (!environment) p.setInt32(2010, 1);
  p.setVector(3100, {e[10], e[11], e[12]});
}

void MaterialBuilder::readC4DParameters(int32_t shader) {
  ShaderWorkRecord& work = loader_.shaderC4DWork[size_t(shader)];
  work.grass = false;
  work.sizeComplete = false;
  // Grass and completeness are cleared first, so a shader without a parameter record is neither
  // grass nor complete.
  if (shader >= loader_.shaderC4DsRead()) return;
  // Lengths in the parameters are in the file's units.
  const double lengthFactor = options_.scale != 0.0 ? options_.effectiveScale / options_.scale : 0.0;
  int32_t counted = 0;
  for (const ParameterEntry& entry : loader_.shaderC4Ds[size_t(shader)].entries) {
    if (entry.valueType == 0 || !entry.key.recognised) continue;
    const host::String& name = entry.key.fullName;
    // Indexed entries are used only to extract image files. They never count toward the size set.
    if (entry.key.index != 0) {
      if (name == "C4D_SHIMAGE_FILE" && entry.valueType == 2) {
        const host::String file = host::stringFromUtf8(entry.stringValue);
        if (resolveTexture(file) != TextureResult::ready)
          printLine("Warning: Extract texture failed: %s", text8(file).c_str());
      }
      continue;
    }
    const double v = entry.realValue;
    // The grass state is read but not counted.
    if (name == "C4D_CHGRA_STATE") {
      if (entry.valueType == 1) work.grass = common::isNotZero(v);
      continue;
    }
    if (name == "C4D_VER_MAIN") {
      work.verMain = common::toInt32Saturated(v);
    } else if (name == "C4D_VER_SUB") {
      work.verSub = common::toInt32Saturated(v);
    } else if (name == "C4D_CHSIZE_HORSIZE") {
      work.horSize = v * lengthFactor;
    } else if (name == "C4D_CHSIZE_VERSIZE") {
      work.verSize = v * lengthFactor;
    } else if (name == "C4D_CHSIZE_DEPSIZE") {
      work.depSize = v * lengthFactor;
    } else if (name == "C4D_CHSIZE_ANGLE") {
      work.sizeAngle = common::degreesToRadians(v);
    } else if (name == "C4D_CHSIZE_KEEPPROP") {
      work.keepProportions = common::isNotZero(v);
    } else if (name == "C4D_CHSIZE_RANDORIG") {
      work.randomOrigin = common::isNotZero(v);
    } else {
      continue;
    }
    // Entries are counted, not distinct names, so a repeated size entry counts twice.
    ++counted;
  }
  // More than six counted entries, that is seven or more, mark the size set as complete.
  work.sizeComplete = counted > 6;
}

bool MaterialBuilder::indexTextures() {
  textureIndex_.clear();
  titleIndex_.clear();
  // The first record of each path and of each title, in upper case.
  const auto first = [](common::StringMap<int32_t>& index, const host::String& key, int32_t texture) {
    bool inserted = false;
    int32_t* record = index.findOrInsert(key, &inserted);
    if (record && inserted) *record = texture;
    return record != nullptr;
  };
  for (int32_t i = 0; i < loader_.texturesRead(); ++i) {
    const TextureRecord& texture = loader_.textures[size_t(i)];
    if (!first(textureIndex_, host::toUpper(texture.path.string()), i) ||
        !first(titleIndex_, host::toUpper(texture.fileTitle), i)) {
      // Both indices are emptied together, so a partial index is never searched.
      textureIndex_.clear();
      titleIndex_.clear();
      return false;
    }
  }
  return true;
}

TextureResult MaterialBuilder::resolveTexture(const host::String& name, host::String* outFileName) {
  // Lookups are case-blind: the path index is tried first, then the title index.
  const host::String wanted = host::toUpper(name);
  const int32_t* found = textureIndex_.find(wanted);
  if (!found) found = titleIndex_.find(wanted);
  if (!found) return TextureResult::missing;

  const host::String& path = loader_.textures[size_t(*found)].path.string();
  const host::String fileName = textureFileName(path);
  if (fileName.empty()) {
    printLine("Warning: Texture not extracted, no usable file name: %s", text8(path).c_str());
    return TextureResult::unusable;
  }
  {
    // Opening the file for reading is the presence test. The scope closes it before any write.
    host::BaseFile present;
    if (present.open(options_.textureFolder + host::Filename(fileName), host::FileMode::read)) {
      if (outFileName) *outFileName = fileName;
      return TextureResult::ready;
    }
  }
  // The folder may change while it is made sure of; the file goes where it is then.
  if (!ensureTextureFolder()) return TextureResult::writeFailed;
  if (!writeTexture(*found, options_.textureFolder + host::Filename(fileName)))
    return TextureResult::writeFailed;
  if (outFileName) *outFileName = fileName;
  return TextureResult::ready;
}

bool MaterialBuilder::writeTexture(int32_t texture, const host::Filename& target) {
  // The host writes a file whole or not at all, so that a failed run never leaves a
  // truncated texture that a later run would take as present.
  const common::Array<uint8_t>& bytes = loader_.textureData[size_t(texture)];
  host::BaseFile file;
  // The open, the write and the close are chained, so a failure in any of them makes the write
  // fail.
  return file.open(target, host::FileMode::write) && file.writeBytes(bytes.data(), int64_t(bytes.size())) &&
         file.close();
}

bool MaterialBuilder::ensureTextureFolder() {
  // Only a successful check is remembered, so a failed check runs again, fallback included, on the
  // next texture.
  if (textureFolderChecked_) return textureFolderReady_;
  if (host::createFolder(options_.textureFolder)) {
    textureFolderChecked_ = textureFolderReady_ = true;
    return true;
  }
  // The fallback folder replaces the chosen one in the options, so later texture paths and the
  // folder getter see it too.
  options_.textureFolder = projectFolder_ + host::Filename("tex");
  printLine("Texture Location Changed:%s", text8(options_.textureFolder.string()).c_str());
  if (host::createFolder(options_.textureFolder)) {
    textureFolderChecked_ = textureFolderReady_ = true;
    return true;
  }
  return false;
}

}  // namespace talvo
