/*
 * Holds the tables that map named scene light and shader parameters to host ids, type codes and
 * defaults. The building methods fill them and the lookups read them. Every table family is keyed
 * first by a set name normalised by setKey, then by upper-cased words or integer codes, so
 * building and lookup must use the same set. Shader maps are owned by shaderMaps_ and reached
 * through two indexes per set, one by name and one by id. Default values point back to a shader
 * map of their set, so a set's shader maps must be built before its defaults. Length defaults are
 * scaled by lengthScale_ when stored, which is why a new factor rebuilds everything; memory
 * failures set status_ through noteNoMemory, while other problems only print a line.
 */
#include "talvo_import_xmlmap.h"

#include <cctype>

#include "talvo_import_c4d_diagnostics.h"

namespace talvo {
namespace {

// Used when a caller gives an empty set name; setKey also upper-cases given names, so "", "all"
// and "ALL" all reach the same tables.
const host::String kDefaultSet = "ALL";

// The stored form of a set name: "ALL" for none, upper-cased.
host::String setKey(const host::String& set) { return host::toUpper(set.empty() ? kDefaultSet : set); }

}  // namespace

XmlMapper::XmlMapper(double lengthScale) : lengthScale_(lengthScale) {
  const char* dashes = "-------------------------------------------";
  printLine("%s", dashes);
  printLine("       Xml Mapper");
  printLine("%s", dashes);
  printLine("%s", "");
  // status_ already starts as kStatusOk from its member initialiser, so the result of the built-in
  // contents alone decides it.
  status_ = addBuiltInContents();
}

void XmlMapper::setLengthScale(double lengthScale) {
  // An unchanged factor keeps the tables as built, because the stored defaults are already its
  // products.
  if (lengthScale == lengthScale_) return;
  lengthScale_ = lengthScale;
  // Every table is emptied before the rebuild because the create methods treat an existing set as
  // a duplicate; the indexes are cleared before shaderMaps_, which owns the ShaderMap objects they
  // point to.
  enumMaps_.clear();
  lightChannelMaps_.clear();
  shaderMapsInt_.clear();
  shaderMapsStr_.clear();
  defaultMaps_.clear();
  shaderMaps_.clear();
  // Reset first, because noteNoMemory only ever sets the status, so an out-of-memory status from
  // the earlier build would otherwise carry into the new one.
  status_ = kStatusOk;
  status_ = addBuiltInContents();
}

void XmlMapper::normaliseDefault(host::HostValue& value, int32_t typeCode, const host::String& name) const {
  // A value with no type stays as it is; a string is upper-cased whatever the type code.
  if (value.type() == host::kValueNone) return;
  if (value.type() == host::kValueString) value = host::HostValue::string(host::toUpper(value.getString()));
  // Only codes 4 and 11 are scaled: with a factor of 2.5, a real default 10 becomes 25 and a
  // vector (1, 2, 0) becomes (2.5, 5, 0). A length code whose default has another type keeps its
  // value and prints a warning.
  if (typeCode == kTypeLength || typeCode == kTypeLengthVector) {
    if (typeCode == kTypeLength && value.type() == host::kValueReal) {
      value = host::HostValue::real(value.getReal() * lengthScale_);
    } else if (typeCode == kTypeLengthVector && value.type() == host::kValueVector) {
      const host::Vector v = value.getVector();
      value = host::HostValue::vector({v.x * lengthScale_, v.y * lengthScale_, v.z * lengthScale_});
    } else {
      printLine("Warning: wrong default type: %s", text8(name).c_str());
    }
  }
}

// ---------------------------------------------------------------------------------------
// Building

EnumMap* XmlMapper::createEnumMap(const host::String& set) {
  // A new set gives an empty map, but a set already present returns nullptr, so every later
  // addition through that pointer fails quietly.
  const host::String key = setKey(set);
  bool inserted = false;
  EnumMap* map = enumMaps_.findOrInsert(key, &inserted);
  if (!map) {
    noteNoMemory();
    printLine("Fatal: in EnumMap creation: %s", text8(key).c_str());
    return nullptr;
  }
  if (!inserted) {
    printLine("Error: Duplicated EnumMap: %s", text8(key).c_str());
    return nullptr;
  }
  return map;
}

EnumValueMap* XmlMapper::createEnumValueMap(EnumMap* enumMap, int32_t code) {
  if (!enumMap) return nullptr;
  bool inserted = false;
  EnumValueMap* map = enumMap->findOrInsert(code, &inserted);
  if (!map) {
    noteNoMemory();
    printLine("Fatal: in EnumValueMap creation: %d", code);
    return nullptr;
  }
  // Unlike createEnumMap, a code already present still returns its map after the error line, so
  // new words join the existing ones.
  if (!inserted) printLine("Error: Duplicated EnumValueMap: %d", code);
  return map;
}

bool XmlMapper::addEnumValue(EnumValueMap* valueMap, const host::String& word, int32_t value) {
  if (!valueMap) return false;
  // Words are stored upper-cased, and findEnumWord upper-cases too, so any spelling matches. A
  // word already present keeps its first value and the call returns false; a failed insert also
  // sets the out-of-memory status.
  const host::String key = host::toUpper(word);
  bool inserted = false;
  EnumValue* entry = valueMap->findOrInsert(key, &inserted);
  if (!entry) noteNoMemory();
  if (!entry || !inserted) {
    printLine("Error: Duplicated EnumValue: %s", text8(word).c_str());
    return false;
  }
  entry->value = value;
  // The lookup right after the insert checks that the entry can be found under the same key.
  if (!valueMap->find(key)) {
    printLine("Fatal: Missing EnumValue: %s", text8(word).c_str());
    return false;
  }
  // A word of several parts is also found without its spaces ("Linear Knot", LinearKnot).
  if (word.find(' ') != host::String::npos) {
    // The joined form drops every whitespace character, so "Ease In" also adds "EASEIN" with the
    // same value. That form holds no space, so the recursion goes only one level deep. Its result
    // is ignored: a joined form already present prints an error, but this call still returns true.
    host::String joined;
    for (char c : word)
      if (!std::isspace(static_cast<unsigned char>(c))) joined += c;
    addEnumValue(valueMap, joined, value);
  }
  return true;
}

LightChannelMap* XmlMapper::createLightChannelMap(const host::String& set) {
  const host::String key = setKey(set);
  bool inserted = false;
  LightChannelMap* map = lightChannelMaps_.findOrInsert(key, &inserted);
  if (!map) {
    noteNoMemory();
    printLine("Fatal: in LightChannelMap creation: %s", text8(key).c_str());
    return nullptr;
  }
  // A set already present returns its existing map after the error line, so channels added later
  // join it.
  if (!inserted) printLine("Error: Duplicated LightChannelMap: %s", text8(key).c_str());
  return map;
}

LightChannel* XmlMapper::addLightChannel(LightChannelMap* channelMap, const host::String& name) {
  if (!channelMap) return nullptr;
  const host::String key = host::toUpper(name);
  bool inserted = false;
  LightChannel* channel = channelMap->findOrInsert(key, &inserted);
  if (!channel) {
    noteNoMemory();
    return nullptr;
  }
  // The first channel of a name stays, and a repeat returns it unchanged after the error line; a
  // new channel records the upper-cased key as its name.
  if (!inserted) {
    printLine("Error: Duplicated LightChannel: %s", text8(name).c_str());
    return channel;
  }
  channel->name = key;
  return channel;
}

bool XmlMapper::addParam(common::StringMap<XmlParam>& params, const host::String& name, int32_t c4dId,
                         int32_t typeCode, host::HostValue defaultValue, const char* duplicated,
                         const char* missing) {
  // The default is normalised with this param's type code before the insert, so a length default
  // is stored already scaled. The first param of a name stays. A repeat or a failed insert prints
  // the caller's `duplicated` format, which takes the name as its one argument, and returns false.
  normaliseDefault(defaultValue, typeCode, name);
  const host::String key = host::toUpper(name);
  bool inserted = false;
  XmlParam* param = params.findOrInsert(key, &inserted);
  if (!param) noteNoMemory();
  if (!param || !inserted) {
    printLine(duplicated, text8(name).c_str());
    return false;
  }
  param->c4dId = c4dId;
  param->typeCode = typeCode;
  param->defaultValue = std::move(defaultValue);
  if (!params.find(key)) {
    printLine(missing, text8(name).c_str());
    return false;
  }
  return true;
}

bool XmlMapper::addLightParam(LightChannel* channel, const host::String& name, int32_t c4dId, int32_t typeCode,
                              host::HostValue defaultValue) {
  if (!channel) return false;
  return addParam(channel->params, name, c4dId, typeCode, std::move(defaultValue), "Error: Duplicated LightParam: %s",
                  "Fatal: Missing LightParam: %s");
}

ShaderMaps XmlMapper::createShaderMaps(const host::String& set) {
  ShaderMaps maps;
  maps.set = setKey(set);
  bool inserted = false;
  // Each index is inserted separately, reusing `inserted`. A failed or duplicate insert leaves
  // only that index nullptr while the other may still be set, and addShaderMap then refuses the
  // whole set.
  maps.byId = shaderMapsInt_.findOrInsert(maps.set, &inserted);
  if (!maps.byId) {
    noteNoMemory();
    printLine("Fatal: in ShaderMap creation: %s", text8(maps.set).c_str());
  } else if (!inserted) {
    printLine("Error: Duplicated ShaderMap: %s", text8(maps.set).c_str());
    maps.byId = nullptr;
  }
  maps.byName = shaderMapsStr_.findOrInsert(maps.set, &inserted);
  if (!maps.byName) {
    noteNoMemory();
    printLine("Fatal: in ShaderMap creation: %s", text8(maps.set).c_str());
  } else if (!inserted) {
    printLine("Error: Duplicated ShaderMap: %s", text8(maps.set).c_str());
    maps.byName = nullptr;
  }
  return maps;
}

ShaderMap* XmlMapper::addShaderMap(const ShaderMaps& maps, const host::String& name, int32_t shaderId,
                                   int32_t parentId) {
  if (!maps.byId) {
    printLine("Fatal: Missing ShaderMapsInt:");
    return nullptr;
  }
  if (!maps.byName) {
    printLine("Fatal: Missing ShaderMapsStr:");
    return nullptr;
  }
  const host::String key = host::toUpper(name);
  ShaderMap* shaderMap = host::newObject<ShaderMap>();
  // From here on the map stays owned by shaderMaps_, even when its name is rejected below and it
  // never reaches the indexes.
  if (!shaderMap || !shaderMaps_.append(shaderMap)) {
    noteNoMemory();
    printLine("Fatal: Cannot allocate ShaderMap: %s", text8(name).c_str());
    return nullptr;
  }
  shaderMap->name = key;
  shaderMap->shaderId = shaderId;
  shaderMap->parentId = parentId;
  bool inserted = false;
  ShaderMap** byName = maps.byName->findOrInsert(key, &inserted);
  if (!byName) {
    noteNoMemory();
    printLine("Fatal: in ShaderMapStr creation: %s", text8(name).c_str());
    return nullptr;
  }
  // Names are unique within a set: a repeat returns nullptr, and the earlier map keeps the name.
  if (!inserted) {
    printLine("Error: Duplicated ShaderMapInt: %s", text8(name).c_str());
    return nullptr;
  }
  *byName = shaderMap;
  // An id given twice names the later map.
  ShaderMap** byId = maps.byId->findOrInsert(shaderId);
  if (!byId) {
    noteNoMemory();
    printLine("Fatal: in ShaderMapInt creation: %s", text8(name).c_str());
    return nullptr;
  }
  *byId = shaderMap;
  return shaderMap;
}

bool XmlMapper::addShaderParam(ShaderMap* shaderMap, const host::String& name, int32_t c4dId, int32_t typeCode,
                               host::HostValue defaultValue) {
  if (!shaderMap) return false;
  return addParam(shaderMap->params, name, c4dId, typeCode, std::move(defaultValue),
                  "Error: Duplicated ShaderParam: %s", "Fatal: Missing ShaderParam: %s");
}

DefaultMap* XmlMapper::createDefaultMap(const host::String& set) {
  const host::String key = setKey(set);
  bool inserted = false;
  DefaultMap* map = defaultMaps_.findOrInsert(key, &inserted);
  if (!map) {
    noteNoMemory();
    printLine("Fatal: in DefaultMap creation: %s", text8(key).c_str());
    return nullptr;
  }
  // A set already present returns nullptr; the stored set key lets addDefaultValues look up shader
  // maps of the same set.
  if (!inserted) {
    printLine("Error: Duplicated DefaultMap: %s", text8(key).c_str());
    return nullptr;
  }
  map->set = key;
  return map;
}

DefaultValues* XmlMapper::addDefaultValues(DefaultMap* defaultMap, const host::String& name, int32_t shaderId) {
  if (!defaultMap) {
    printLine("Error: Missing DefaultMap:");
    return nullptr;
  }
  bool inserted = false;
  DefaultValues* values = defaultMap->values.findOrInsert(host::toUpper(name), &inserted);
  if (!values) {
    noteNoMemory();
    printLine("Fatal: in DefaultValues creation: %s", text8(name).c_str());
    return nullptr;
  }
  // A repeated name returns the existing values with their first shaderId and root.
  if (!inserted) {
    printLine("Error: Duplicated DefaultValues: %s", text8(name).c_str());
    return values;
  }
  values->shaderId = shaderId;
  // The root comes from the set's id index, so addShaderMap must already have indexed this shader
  // id. Otherwise root stays nullptr and every addDefaultParam on these values fails.
  values->root = findShaderMapById(defaultMap->set, shaderId);
  return values;
}

bool XmlMapper::addDefaultParam(DefaultValues* defaultValues, const host::String& name,
                                host::HostValue defaultValue) {
  // Only a root with a positive shader id is accepted, together with a param of that name whose
  // c4dId is 0 or more; the XmlParam default of -1 counts as none.
  if (!defaultValues || !defaultValues->root || defaultValues->root->shaderId < 1) {
    printLine("Error: Cannot found ShaderRoot: %s", text8(name).c_str());
    return false;
  }
  const XmlParam* param = findShaderParam(defaultValues->root, name);
  if (!param || param->c4dId < 0) {
    printLine("Error: Cannot found DefaultParam c4dId: %s", text8(name).c_str());
    return false;
  }
  // The default takes the root param's type code, so a length default is scaled just as the
  // param's own.
  normaliseDefault(defaultValue, param->typeCode, name);
  DefaultParam* entry = host::newObject<DefaultParam>();
  if (!entry) {
    noteNoMemory();
    return false;
  }
  entry->name = host::toUpper(name);
  entry->c4dId = param->c4dId;
  entry->typeCode = param->typeCode;
  entry->defaultValue = std::move(defaultValue);
  // Entries keep call order, and a repeated name is not checked, so both entries stay.
  if (!defaultValues->params.append(entry)) {
    noteNoMemory();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Lookups

int32_t XmlMapper::findEnumValue(const host::String& set, int32_t code, const host::HostValue& value) const {
  // Only a non-empty string can name a word; an integer value, for example, gives -1 with a
  // warning.
  if (value.type() != host::kValueString) {
    printLine("Warning: Enum value is not string:");
    return -1;
  }
  if (value.getString().empty()) {
    printLine("Warning: Enum value is empty:");
    return -1;
  }
  return findEnumWord(set, code, value.getString());
}

int32_t XmlMapper::findEnumWord(const host::String& set, int32_t code, const host::String& word) const {
  const host::String key = setKey(set);
  const EnumMap* enumMap = enumMaps_.find(key);
  if (!enumMap) {
    printLine("Fatal: Missing EnumMap: %s", text8(key).c_str());
    return -1;
  }
  const EnumValueMap* words = enumMap->find(code);
  // A missing code and a missing word both give -1. The word is upper-cased to match how
  // addEnumValue stored it.
  const EnumValue* entry = words ? words->find(host::toUpper(word)) : nullptr;
  if (!entry) {
    printLine("Error: Cannot find Channel Enum: %d %s", code, text8(word).c_str());
    return -1;
  }
  return entry->value;
}

LightChannel* XmlMapper::findLightChannel(const host::String& set, const host::String& channelName) const {
  const host::String key = setKey(set);
  const LightChannelMap* map = lightChannelMaps_.find(key);
  if (!map) {
    printLine("Fatal: Missing LightChannelMap: %s", text8(key).c_str());
    return nullptr;
  }
  // The channel name is looked up as given, while addLightChannel stored it upper-cased, so the
  // caller must pass it upper-cased.
  LightChannel* channel = map->find(channelName);
  if (!channel) printLine("Error: Cannot find LightChannel: %s", text8(channelName).c_str());
  return channel;
}

XmlParam* XmlMapper::findLightParam(const host::String& set, const host::String& channelName,
                                    const host::String& paramName) const {
  const LightChannelMap* map = lightChannelMaps_.find(setKey(set));
  if (!map) {
    printLine("Fatal: Missing LightChannelMap:");
    return nullptr;
  }
  // As in findLightChannel, the channel and param names are used as given and must already be
  // upper-cased to match the stored keys.
  const LightChannel* channel = map->find(channelName);
  if (!channel) {
    printLine("Error: Cannot find LightChannel: %s", text8(channelName).c_str());
    return nullptr;
  }
  XmlParam* param = channel->params.find(paramName);
  if (!param) printLine("Error: Cannot find LightParam: %s", text8(paramName).c_str());
  return param;
}

ShaderMap* XmlMapper::findShaderMapByName(const host::String& set, const host::String& name) const {
  const host::String key = setKey(set);
  const ShaderMapStr* index = shaderMapsStr_.find(key);
  if (!index) {
    printLine("Fatal: Missing ShaderMapStr: %s", text8(key).c_str());
    return nullptr;
  }
  ShaderMap* const* found = index->find(host::toUpper(name));
  if (!found) {
    printLine("Error: Cannot find Shader ID: %s", text8(name).c_str());
    return nullptr;
  }
  return *found;
}

ShaderMap* XmlMapper::findShaderMapById(const host::String& set, int32_t shaderId) const {
  const host::String key = setKey(set);
  const ShaderMapInt* index = shaderMapsInt_.find(key);
  if (!index) {
    printLine("Fatal: Missing ShaderMapInt: %s", text8(key).c_str());
    return nullptr;
  }
  // When addShaderMap was given this id more than once, the index holds the last map added with
  // it.
  ShaderMap* const* found = index->find(shaderId);
  if (!found) {
    printLine("Error: Cannot find Shader ID: %d", shaderId);
    return nullptr;
  }
  return *found;
}

XmlParam* XmlMapper::findShaderParam(const ShaderMap* shaderMap, const host::String& name) const {
  // A null map gives nullptr without a message, unlike the other lookups.
  return shaderMap ? shaderMap->params.find(host::toUpper(name)) : nullptr;
}

DefaultValues* XmlMapper::findDefaultValues(const host::String& set, const host::String& name) const {
  const host::String key = setKey(set);
  const DefaultMap* map = defaultMaps_.find(key);
  if (!map) {
    printLine("Fatal: Missing DefaultMap: %s", text8(key).c_str());
    return nullptr;
  }
  DefaultValues* values = map->values.find(host::toUpper(name));
  if (!values) printLine("Error: Cannot find Default: %s", text8(name).c_str());
  return values;
}

}  // namespace talvo
