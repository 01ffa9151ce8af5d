#include "talvo_melange_material.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "common/angles.h"
#include "common/small_value.h"
#include "host/text.h"
#include "host/values.h"

namespace talvo::melange {

namespace {

using host::BaseMaterial;
using host::Container;
using host::HostValue;
using host::String;

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Orders texts as if their ASCII letters were upper case: negative, 0 or positive.
int compareUpperAscii(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(upperAscii(a[i]));
    const auto y = static_cast<unsigned char>(upperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Keys compare with ASCII letters in either case; `upper` is written in upper case.
bool isKey(const char* text, std::string_view upper) {
  const std::string_view t(text);
  return t.size() == upper.size() && std::equal(t.begin(), t.end(), upper.begin(),
                                                [](char a, char b) { return upperAscii(a) == b; });
}

// The channel groups, each with the same parameters: STATE, R, G, B, BRIGHT, TEXTURE.
struct ChannelGroup {
  std::string_view group;
  int32_t channel;
  int32_t useSwitch;
};
constexpr ChannelGroup kChannelGroups[] = {
    {"CHCOL", host::kChannelColor, host::kMaterialUseColor},
    {"CHLUM", host::kChannelLuminance, host::kMaterialUseLuminance},
    {"CHTRA", host::kChannelTransparency, host::kMaterialUseTransparency},
    {"CHREF", host::kChannelReflection, host::kMaterialUseReflection},
    {"CHBUM", host::kChannelBump, host::kMaterialUseBump},
    {"CHALP", host::kChannelAlpha, host::kMaterialUseAlpha},
};

// Single real entries that become one parameter.
enum class Conversion { real, length, angle, toggle };
struct ParameterRule {
  std::string_view group;
  std::string_view parameter;
  int32_t id;
  Conversion conversion;
};
constexpr ParameterRule kMaterialRules[] = {
    {"CHTRA", "REFRACT", kMaterialRefraction, Conversion::real},
    {"CHBUM", "STRENGTH", kMaterialBumpStrength, Conversion::real},
    {"CHSIZE", "HORSIZE", kMaterialSizeHorizontal, Conversion::length},
    {"CHSIZE", "VERSIZE", kMaterialSizeVertical, Conversion::length},
    {"CHSIZE", "DEPSIZE", kMaterialSizeDepth, Conversion::length},
    {"CHSIZE", "ANGLE", kMaterialSizeAngle, Conversion::angle},
    {"CHSIZE", "KEEPPROP", kMaterialKeepProportions, Conversion::toggle},
    {"CHSIZE", "RANDORIG", kMaterialRandomOrigin, Conversion::toggle},
};
constexpr ParameterRule kGrassRules[] = {
    {"CHGRA", "LENGTH", kGrassLength, Conversion::length},
    {"CHGRA", "DENSITY", kGrassDensity, Conversion::real},
};
constexpr std::string_view kGrassGroup = "CHGRA";

// The value a rule gives; none when the result is not finite.
std::optional<HostValue> convert(Conversion conversion, double value, double effectiveScale) {
  double result = value;
  switch (conversion) {
    case Conversion::real:
      break;
    case Conversion::length:
      result = value * effectiveScale;
      break;
    case Conversion::angle:
      result = common::degreesToRadians(value);
      break;
    case Conversion::toggle:
      return HostValue::integer(common::isNotZero(value) ? 1 : 0);
  }
  if (!std::isfinite(result)) return std::nullopt;
  return HostValue::real(result);
}

const ParameterRule* findRule(const TalvoMelangeParameter& entry, const ParameterRule* begin,
                              const ParameterRule* end) {
  for (const ParameterRule* r = begin; r != end; ++r)
    if (isKey(entry.group, r->group) && isKey(entry.parameter, r->parameter)) return r;
  return nullptr;
}

// Which colour component an R, G or B parameter sets; -1 for other parameters.
int colorComponent(const char* parameter) {
  if (isKey(parameter, "R")) return 0;
  if (isKey(parameter, "G")) return 1;
  if (isKey(parameter, "B")) return 2;
  return -1;
}

void setComponent(host::Vector& v, int component, double value) {
  (component == 0 ? v.x : component == 1 ? v.y : v.z) = std::clamp(value, 0.0, 1.0);
}

bool isImage(const TalvoMelangeParameter& entry) {
  return isKey(entry.group, "SHIMAGE") && isKey(entry.parameter, "FILE");
}

bool isImageEntry(const TalvoMelangeParameter& entry) {
  return entry.recognised && entry.valueType == TALVO_MELANGE_VALUE_STRING && entry.index >= 1 && isImage(entry);
}

// One image entry of a shader: the key index and the image name it gives.
struct Image {
  int32_t index;
  int32_t order;  // the entry's place in the shader
  const char* name;
};
// A shader's image entries sorted by key index and then by place, so the last entry of
// an index is the one that counts.
using Images = common::Array<Image>;

// False when memory is short.
bool collectImages(const TalvoMelangeShader& shader, Images& outImages) {
  size_t count = 0;
  for (int32_t i = 0; i < shader.parameterCount; ++i) count += isImageEntry(shader.parameters[i]) ? 1 : 0;
  if (!outImages.reserve(count)) return false;
  for (int32_t i = 0; i < shader.parameterCount; ++i) {
    const TalvoMelangeParameter& entry = shader.parameters[i];
    if (isImageEntry(entry)) outImages.appendReserved() = {entry.index, i, entry.stringValue};
  }
  std::sort(outImages.begin(), outImages.end(), [](const Image& a, const Image& b) {
    return a.index != b.index ? a.index < b.index : a.order < b.order;
  });
  return true;
}

// The file of the image a TEXTURE entry names by its key index; empty when the value is
// no index of an image with a file name.
String textureOf(double value, const Images& images, const TextureIndex& textures) {
  if (!(value >= 1.0 && value <= double(INT32_MAX)) || value != std::trunc(value)) return {};
  const int32_t index = int32_t(value);
  const Image* after = std::upper_bound(images.begin(), images.end(), index,
                                        [](int32_t i, const Image& image) { return i < image.index; });
  if (after == images.begin() || (after - 1)->index != index) return {};
  return textures.fileName((after - 1)->name);
}

const ChannelGroup* findChannelGroup(const char* group) {
  for (const ChannelGroup& g : kChannelGroups)
    if (isKey(group, g.group)) return &g;
  return nullptr;
}

// Applies a real entry of a channel group's own parameters to the channel's data (or
// its use switch); false when the parameter is none of them.
bool applyChannelEntry(const TalvoMelangeParameter& entry, const ChannelGroup& group, const MaterialContext& context,
                       const Images& images, Container& channel, Container& data) {
  const double value = entry.realValue;
  if (isKey(entry.parameter, "STATE")) {
    data.setInt32(group.useSwitch, common::isNotZero(value) ? 1 : 0);
  } else if (const int component = colorComponent(entry.parameter); component >= 0) {
    host::Vector color = channel.getVector(host::kChannelDataColor);
    setComponent(color, component, value);
    channel.setVector(host::kChannelDataColor, color);
  } else if (isKey(entry.parameter, "BRIGHT")) {
    channel.setReal(host::kChannelDataBrightness, value);
  } else if (isKey(entry.parameter, "TEXTURE")) {
    if (String file = textureOf(value, images, context.textures); !file.empty()) {
      channel.setFilename(host::kChannelDataTexture, std::move(file));
      channel.setFilename(host::kChannelDataSuggestedFolder, context.textureFolder);
    }
  } else {
    return false;
  }
  return true;
}

struct MaterialOwner {
  void operator()(BaseMaterial* m) const { BaseMaterial::free(m); }
};

// A standard material with the name, appended after *inOutLast; nullptr when memory is
// short.
BaseMaterial* appendMaterial(host::BaseDocument& document, const String& name, BaseMaterial*& inOutLast) {
  std::unique_ptr<BaseMaterial, MaterialOwner> material(BaseMaterial::alloc(host::kMaterialStandard));
  if (!material) return nullptr;
  material->setName(name);
  document.insertMaterial(material.get(), inOutLast);
  inOutLast = material.release();
  return inOutLast;
}

// The grass settings of a shader.
struct Grass {
  bool on = false;
  std::optional<double> color[3];
  Container data;  // kGrassRules' parameters
};

}  // namespace

bool TextureIndex::build(const TalvoMelangeTexture* textures, int32_t count) {
  byPath_.release();
  byTitle_.release();
  const size_t n = count > 0 ? size_t(count) : 0;
  if (!byPath_.reserve(n) || !byTitle_.reserve(n)) {
    byPath_.release();
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    byPath_.appendReserved() = {textures[i].path, textures[i].path, int32_t(i)};
    byTitle_.appendReserved() = {textures[i].fileTitle, textures[i].path, int32_t(i)};
  }
  const auto before = [](const Key& a, const Key& b) {
    const int c = compareUpperAscii(a.key, b.key);
    return c != 0 ? c < 0 : a.order < b.order;
  };
  std::sort(byPath_.begin(), byPath_.end(), before);
  std::sort(byTitle_.begin(), byTitle_.end(), before);
  return true;
}

const std::string_view* TextureIndex::find(const common::Array<Key>& keys, std::string_view name) {
  const Key* first = std::lower_bound(keys.begin(), keys.end(), name, [](const Key& k, std::string_view n) {
    return compareUpperAscii(k.key, n) < 0;
  });
  return first != keys.end() && compareUpperAscii(first->key, name) == 0 ? &first->path : nullptr;
}

String TextureIndex::fileName(std::string_view imageName) const {
  std::string_view path = imageName;
  if (const std::string_view* byPath = find(byPath_, imageName))
    path = *byPath;
  else if (const std::string_view* byTitle = find(byTitle_, imageName))
    path = *byTitle;

  // Only the file part is used, so that no name reaches outside the texture folder.
  if (const size_t cut = path.find_last_of("/\\"); cut != std::string_view::npos) path.remove_prefix(cut + 1);
  if (path.size() >= 2 && path[1] == ':' && upperAscii(path[0]) >= 'A' && upperAscii(path[0]) <= 'Z')
    path.remove_prefix(2);
  if (path.empty() || path == "." || path == "..") return {};
  return host::stringFromUtf8(path);
}

bool appendShaderMaterials(host::BaseDocument& document, int32_t shaderIndex, const TalvoMelangeShader& shader,
                           const MaterialContext& context, BaseMaterial*& inOutLast) {
  if (shader.recognisedCount == 0) return true;
  Images images;
  if (!collectImages(shader, images)) return false;
  const String name = host::int32ToString(shaderIndex);
  BaseMaterial* material = appendMaterial(document, name, inOutLast);
  if (!material) return false;

  // Channel data is changed in copies and written back once.
  Container channels[host::kChannelCount];
  for (int32_t c = 0; c < host::kChannelCount; ++c)
    if (const host::BaseChannel* channel = material->getChannel(c)) channels[c] = channel->getData();
  Container& data = material->getDataInstance();
  Grass grass;

  for (int32_t i = 0; i < shader.parameterCount; ++i) {
    const TalvoMelangeParameter& entry = shader.parameters[i];
    // Every entry used from here on is one real without a key index; images were read
    // above.
    if (!entry.recognised || entry.valueType != TALVO_MELANGE_VALUE_REAL || entry.index != 0) continue;
    const double value = entry.realValue;
    if (!std::isfinite(value)) continue;

    if (const ChannelGroup* group = findChannelGroup(entry.group)) {
      host::BaseChannel* channel = material->getChannel(group->channel);
      if (channel && applyChannelEntry(entry, *group, context, images, channels[group->channel], data)) continue;
    }
    if (const ParameterRule* rule = findRule(entry, std::begin(kMaterialRules), std::end(kMaterialRules))) {
      if (auto v = convert(rule->conversion, value, context.effectiveScale)) data.setValue(rule->id, std::move(*v));
    } else if (isKey(entry.group, kGrassGroup)) {
      if (isKey(entry.parameter, "STATE")) {
        grass.on = common::isNotZero(value);
      } else if (const int component = colorComponent(entry.parameter); component >= 0) {
        grass.color[component] = value;
      } else if (const ParameterRule* g = findRule(entry, std::begin(kGrassRules), std::end(kGrassRules))) {
        if (auto v = convert(g->conversion, value, context.effectiveScale)) grass.data.setValue(g->id, std::move(*v));
      }
    }
  }
  for (int32_t c = 0; c < host::kChannelCount; ++c)
    if (host::BaseChannel* channel = material->getChannel(c)) channel->setData(channels[c]);
  if (!grass.on) return true;

  // The grass takes the shader's colour where the grass entries give none.
  BaseMaterial* grassMaterial = appendMaterial(document, name + "_grass", inOutLast);
  if (!grassMaterial) return false;
  host::Vector color = channels[host::kChannelColor].getVector(host::kChannelDataColor);
  for (int component = 0; component < 3; ++component)
    if (grass.color[component]) setComponent(color, component, *grass.color[component]);
  if (host::BaseChannel* channel = grassMaterial->getChannel(host::kChannelColor)) {
    Container colorData = channel->getData();
    colorData.setVector(host::kChannelDataColor, color);
    channel->setData(colorData);
  }
  Container& grassData = grassMaterial->getDataInstance();
  grassData.setInt32(host::kMaterialUseColor, 1);
  for (const auto& [id, value] : grass.data.entries()) grassData.setValue(id, value);
  return true;
}

}  // namespace talvo::melange
