/*
 * Builds the channel and shader tables of one light from its scene entries. addEntry files each
 * entry by index or by group, AddToDefaultTree gives a group's light channel an emptied copy of
 * the mapper's parameters, and fillChannel converts the group's entries with GetXmlValue and
 * reconciles every parameter with its default. Reconciling a string parameter with a shader type
 * code splits its comma-separated references and builds each one through AddShaderToTree, which
 * reconciles the new node's own parameters before storing it, so nested nodes are stored before
 * the node that names them. building_, depth_ and builds_ hold the chain under construction and
 * the number of builds, and refuse loops and runaway expansion. Each public step first checks
 * status_, so the first memory failure stops all later work.
 */
#include "talvo_import_xmlmap_tree.h"

#include <utility>

#include "common/angles.h"
#include "common/saturate.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_loader.h"

namespace talvo {

bool copyParams(const common::StringMap<XmlParam>& from, common::StringMap<XmlParam>& to) {
  bool copied = true;
  from.forEach([&](const host::String& name, const XmlParam& param) {
    // forEach cannot be broken off, so after the first failed insert every later call returns at
    // once.
    if (!copied) return;
    if (XmlParam* copy = to.findOrInsert(name)) {
      *copy = param;
    } else {
      copied = false;
    }
  });
  return copied;
}

// Every mapper lookup the tree makes passes setName_, fixed here to "ALL"; textureFolder_ is held
// by reference, so the caller's filename must outlive the tree.
ChannelTree::ChannelTree(const XmlMapper& mapper, double lengthScale, const host::Filename& textureFolder,
                         ChannelTable& channels, ShaderTable& shaders)
    : mapper_(mapper),
      lengthScale_(lengthScale),
      textureFolder_(textureFolder),
      setName_("ALL"),
      channels_(channels),
      shaders_(shaders) {}

void ChannelTree::addEntry(const ParameterEntry& entry) {
  if (status_ != kStatusOk) return;
  const ParameterKey& key = entry.key;
  EntryList* list = nullptr;
  // A nonzero index files the entry under its decimal text, e.g. index 7 under "7", so that a
  // shader reference whose text is that number finds these entries in AddShaderToTree.
  if (key.index != 0) {
    list = indexed_.findOrInsert(host::int32ToString(key.index));
  } else if (key.group.empty()) {
    printLine("Error: Group Name is empty: %s", text8(key.fullName).c_str());
    return;
  } else {
    list = groups_.findOrInsert(key.group);
  }
  if (!list) {
    noteNoMemory();
    printLine("Error: Cannot get channel node: %s", text8(key.group).c_str());
    return;
  }
  // The record keeps only a pointer to the entry, which is why the entry must outlive the tree.
  EntryRef* ref = host::newObject<EntryRef>();
  if (!ref) {
    noteNoMemory();
    return;
  }
  ref->entry = &entry;
  if (!list->append(ref)) noteNoMemory();  // the list freed the record
}

void ChannelTree::AddToDefaultTree(const host::String& group) {
  if (status_ != kStatusOk) return;
  const LightChannel* lightChannel = mapper_.findLightChannel(setName_, group);
  // Groups the mapper has no light channel for get no place in the channel table.
  if (!lightChannel) return;
  TalChannel* channel = channels_.findOrInsert(group);
  if (!channel) {
    noteNoMemory();
    printLine("Fatal: Create TalChannel in AddToDefaultTree: %s", text8(group).c_str());
    return;
  }
  channel->name = lightChannel->name;
  // Clearing first makes a repeated call for the same group replace the parameters rather than
  // merge them.
  channel->params.clear();
  if (!copyParams(lightChannel->params, channel->params)) noteNoMemory();
  // Values are emptied while defaultValue is kept, so reconcile later gives every parameter the
  // scene does not set its default.
  channel->params.forEach([](const host::String&, XmlParam& param) { param.value = host::HostValue(); });
}

void ChannelTree::fillChannel(const host::String& key, TalChannel& channel) {
  if (status_ != kStatusOk) return;
  if (const EntryList* list = groups_.find(key)) {
    for (int32_t i = 0; i < list->size(); ++i) {
      const ParameterEntry& entry = *(*list)[i]->entry;
      if (XmlParam* param = channel.params.find(entry.key.parameter)) {
        param->value = GetXmlValue(param->typeCode, entry).value;
      } else {
        mapper_.findLightParam(setName_, key, entry.key.parameter);
      }
    }
  } else {
    printLine("Error: not found Channel in tree: '%s'", text8(key).c_str());
  }
  // This runs even when the group had no entries, so every parameter still falls back to its
  // default.
  channel.params.forEach([this](const host::String& name, XmlParam& param) { reconcile(name, param); });
}

XmlValue ChannelTree::GetXmlValue(int32_t typeCode, const ParameterEntry& entry) const {
  XmlValue result;
  const bool real = entry.valueType == 1;
  const bool string = entry.valueType == 2;
  // A vector needs at least three cells and either three rows or no columns; only the first three
  // cells are read.
  const bool vector =
      entry.valueType == 3 && entry.cells.size() >= 3 && (entry.rows == 3 || entry.columns == 0);
  auto cells = [&](double factor) {
    return host::Vector{entry.cells[0].realValue * factor, entry.cells[1].realValue * factor,
                        entry.cells[2].realValue * factor};
  };
  // Each type code picks the conversion, e.g. code 4 with realValue 2.5 and a length scale of 100
  // gives the real 250, and code 7 with 180 gives pi radians.
  switch (typeCode) {
    case 1:
    case 2:
      if (real) result = {host::HostValue::integer(common::toInt32Saturated(entry.realValue)), true};
      break;
    case 3:
    case 5:
    case 6:
      if (real) result = {host::HostValue::real(entry.realValue), true};
      break;
    case 4:
      if (real) result = {host::HostValue::real(entry.realValue * lengthScale_), true};
      break;
    case 7:
      if (real) result = {host::HostValue::real(common::degreesToRadians(entry.realValue)), true};
      break;
    case 8:
    case 10:
    case 12:
      if (vector) result = {host::HostValue::vector(cells(1.0)), true};
      break;
    case 9:
      if (vector) result = {host::HostValue::vector(cells(common::kRadiansPerDegree)), true};
      break;
    case 11:
      if (vector) result = {host::HostValue::vector(cells(lengthScale_)), true};
      break;
    case 13:
      // The file name is appended to the texture folder as it stands at the time of this call.
      if (string)
        result = {host::HostValue::filename(textureFolder_ +
                                            host::Filename(host::stringFromUtf8(entry.stringValue))),
                  true};
      break;
    default:
      if (string && (isEnumCode(typeCode) || isShaderCode(typeCode))) {
        host::String text = host::stringFromUtf8(entry.stringValue);
        // An empty shader reference is kept but names nothing.
        const bool ok = isEnumCode(typeCode) || !text.empty();
        result = {host::HostValue::string(std::move(text)), ok};
      }
      break;
  }
  // On a mismatch the value stays default-constructed, the same empty value AddToDefaultTree sets,
  // so reconcile then replaces it with the default.
  if (!result.ok) printLine("Warning: Not found GetXmlValue: '%s'", text8(entry.key.fullName).c_str());
  return result;
}

void ChannelTree::reconcile(const host::String& name, XmlParam& param) {
  const int32_t d = param.defaultValue.type();
  int32_t v = param.value.type();
  // An unset value takes the default and its type, so a string default is then checked like a
  // scene string, and a shader default is built into nodes too.
  if (v == host::kValueNone) {
    param.value = param.defaultValue;
    v = d;
  } else if (v == host::kValueFilename && d == host::kValueString) {
    return;
  }
  if (d != host::kValueNone && d != v)
    printLine("Warning: XmlParam type is different: '%s' %d - %d", text8(name).c_str(), d, v);
  if (v != host::kValueString) return;

  const host::String& text = param.value.getString();
  if (isEnumCode(param.typeCode)) {
    mapper_.findEnumWord(setName_, param.typeCode, text);
  } else if (isShaderCode(param.typeCode)) {
    if (text.empty()) return;
    // Each comma-separated piece is built separately, e.g. "12,15" builds the nodes for "12" and
    // for "15"; the temporary string lives until that build returns.
    host::forEachPart(text, ',', [this](std::string_view piece) { AddShaderToTree(host::String(piece)); });
  } else if (!(param.typeCode == 13 && name == "FILE")) {
    printLine("Warning: Unknown string value: %s %s", text8(name).c_str(), text8(text).c_str());
  }
}

void ChannelTree::startNode(ShaderNode& node, const ShaderMap& kind) {
  node.kindName = kind.name;
  node.shaderId = kind.shaderId;
  node.parentId = kind.parentId;
  // On a memory failure the node is left partly filled; callers check status_ before using it.
  if (!copyParams(kind.params, node.params)) {
    noteNoMemory();
    return;
  }
  inherit(node, kind.parentId);
}

void ChannelTree::inherit(ShaderNode& node, int32_t parentId) {
  // The loop ends at a nonpositive id, at an id already visited (a chain 5 to 9 to 5 visits 5 and
  // 9 once each) or at a parent the mapper does not know.
  common::Array<int32_t> seen;  // the tables may chain their kinds in a circle
  const auto wasSeen = [&seen](int32_t id) {
    for (int32_t s : seen)
      if (s == id) return true;
    return false;
  };
  while (parentId > 0 && !wasSeen(parentId)) {
    int32_t* mark = seen.append();
    if (!mark) {
      noteNoMemory();
      return;
    }
    *mark = parentId;
    const ShaderMap* parent = mapper_.findShaderMapById(setName_, parentId);
    if (!parent) return;
    parent->params.forEach([&](const host::String& name, const XmlParam& param) {
      if (status_ != kStatusOk) return;
      XmlParam* inherited = node.parentParams.findOrInsert(name);
      if (!inherited) {
        noteNoMemory();
        return;
      }
      *inherited = param;
      inherited->originShaderId = parent->shaderId;
    });
    if (status_ != kStatusOk) return;
    parentId = parent->parentId;
  }
}

bool ChannelTree::mayBuild(const host::String& reference) {
  // Only references still being built count as a loop; a reference built earlier and finished may
  // be built again.
  for (int32_t i = 0; i < depth_; ++i) {
    if (*building_[i] == reference) {
      printLine("Error: Shader reference loop: %s", text8(reference).c_str());
      return false;
    }
  }
  if (depth_ >= kShaderNestingLimit) {
    printLine("Error: Shader references nested too deeply: %s", text8(reference).c_str());
    return false;
  }
  if (builds_ >= kShaderBuildLimit) {
    // Said once; every later reference of the light is refused alike.
    if (builds_ == kShaderBuildLimit) {
      printLine("Error: Too many shader references: %s", text8(reference).c_str());
      ++builds_;
    }
    return false;
  }
  ++builds_;
  return true;
}

void ChannelTree::AddShaderToTree(const host::String& reference) {
  if (status_ != kStatusOk || !mayBuild(reference)) return;
  // Leave pops the reference on every return path below, including the early ones.
  building_[depth_++] = &reference;
  struct Leave {
    int32_t& depth;
    ~Leave() { --depth; }
  } leave{depth_};

  ShaderNode node;
  int32_t parentValues = 0;
  if (const EntryList* list = indexed_.find(reference)) {
    // The scene describes the shader by the entries of its index.
    const ShaderMap* kind = mapper_.findShaderMapByName(setName_, (*list)[0]->entry->key.group);
    if (!kind) return;
    startNode(node, *kind);
    if (status_ != kStatusOk) return;
    for (int32_t i = 0; i < list->size(); ++i) {
      const ParameterEntry& entry = *(*list)[i]->entry;
      const host::String& name = entry.key.parameter;  // upper-cased by the reader
      if (XmlParam* param = node.params.find(name)) {
        param->value = GetXmlValue(param->typeCode, entry).value;
      } else if (XmlParam* inherited = node.parentParams.find(name)) {
        inherited->value = GetXmlValue(inherited->typeCode, entry).value;
        // Counts inherited parameters the scene set, which decides below whether the inherited
        // ones are kept.
        ++parentValues;
      } else {
        printLine("Error: not found ShaderParam: '%s'-'%s'", text8(node.kindName).c_str(),
                  text8(name).c_str());
      }
    }
  } else {
    // The reference names a default shader setting.
    if (reference.empty()) {
      // This returns without setting status_, so the light's other work goes on.
      printLine("Fatal: DefaultShaderName is empty:");
      return;
    }
    const DefaultValues* defaults = mapper_.findDefaultValues(setName_, reference);
    if (!defaults || !defaults->root) return;
    startNode(node, *defaults->root);
    if (status_ != kStatusOk) return;
    for (int32_t i = 0; i < defaults->params.size(); ++i) {
      const DefaultParam& setting = *defaults->params[i];
      if (XmlParam* param = node.params.find(setting.name)) {
        param->value = setting.defaultValue;
        continue;
      }
      XmlParam* added = node.params.findOrInsert(setting.name);
      if (!added) {
        noteNoMemory();
        printLine("Error: in AddShaderToTree: '%s'-'%s'", text8(reference).c_str(),
                  text8(setting.name).c_str());
        return;
      }
      *added = XmlParam{setting.c4dId, setting.typeCode, setting.defaultValue, setting.defaultValue, 0};
    }
  }

  // When the scene set no inherited parameter they are all dropped unreconciled, so their string
  // defaults never become nodes.
  if (parentValues == 0) {
    node.parentParams.clear();
  } else {
    node.parentParams.forEach([this](const host::String& name, XmlParam& param) { reconcile(name, param); });
  }
  node.params.forEach([this](const host::String& name, XmlParam& param) { reconcile(name, param); });
  if (status_ != kStatusOk) return;
  // The node is stored only after its nested references, so stored_ lists inner nodes before outer
  // ones.
  storeNode(reference, node);
}

void ChannelTree::storeNode(const host::String& reference, const ShaderNode& node) {
  // Storing the same reference again replaces the earlier node's contents but appends the
  // reference to stored_ once more, so it appears there twice.
  ShaderNode* stored = shaders_.findOrInsert(reference);
  if (!stored) {
    noteNoMemory();
    printLine("Fatal: In AddShaderToTree: %s", text8(reference).c_str());
    return;
  }
  stored->kindName = node.kindName;
  stored->shaderId = node.shaderId;
  stored->parentId = node.parentId;
  stored->params.clear();
  stored->parentParams.clear();
  host::String* name = nullptr;
  if (!copyParams(node.params, stored->params) || !copyParams(node.parentParams, stored->parentParams) ||
      !(name = stored_.append())) {
    noteNoMemory();
    return;
  }
  *name = reference;
}

}  // namespace talvo
