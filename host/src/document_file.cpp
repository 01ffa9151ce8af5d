// Document files; the format is described in host/document_file.h.
#include "host/document_file.h"

#include <limits>
#include <unordered_map>

#include "host/file.h"
#include "host/material.h"
#include "host/memory.h"
#include "host/plugins.h"
#include "scene_access.h"
#include "state.h"
#include "value_json.h"

namespace host {
namespace {

constexpr const char* kFormat = "talvo document";
constexpr int32_t kVersion = 1;
// A hierarchy deeper than this is taken as damage, so that a hostile file cannot run the
// recursive walks out of stack.
constexpr int32_t kMaxDepth = 1000;
// Arrays of no more scalars than this are written on one line (a vector, a polygon, the
// four corners of a UVW entry); so are values written as objects (a link, a file name,
// custom data) when their fields are scalars.
constexpr int64_t kInlineScalars = 12;

// The counts an object reports: those of its point and polygon tags for a polygon object.
int64_t pointCountOf(const BaseObject& object) {
  // A non-polygon object reports 0 even if it carries a point tag; the reader checks "pointCount"
  // against this same function, so the writer and the reader apply one rule.
  const BaseTag* tag = object.getType() == kObjectPolygon ? object.getTag(kTagPoint) : nullptr;
  return tag ? int64_t(tag->points().size()) : 0;
}

// Like pointCountOf, this is 0 for any type other than kObjectPolygon, and it is 0 when the
// polygon object lacks a polygon tag.
int64_t polygonCountOf(const BaseObject& object) {
  const BaseTag* tag = object.getType() == kObjectPolygon ? object.getTag(kTagPolygon) : nullptr;
  return tag ? int64_t(tag->polygons().size()) : 0;
}

Json vectorJson(const Vector& v) {
  return vectorToJson(v);
}

// ---------------------------------------------------------------------------------------
// Writing

class Writer {
 public:
  // The reader numbers objects in the depth-first order the file lists them. An object index made
  // here resolves to the right object only when allObjects() lists objects in that same order.
  Writer(const BaseDocument& document, bool withGeometry) : withGeometry_(withGeometry) {
    // What a link may name, as the file refers to it. Objects, materials and shaders
    // share one identity counter, so one map serves all three.
    const std::vector<BaseObject*> all = document.allObjects();
    // A plain number refers to an object. The wrapped {"material": N} and {"shader": N} forms
    // below keep the three kinds apart in the file, although they share one map here.
    for (size_t i = 0; i < all.size(); ++i) references_[all[i]->getId()] = Json(int64_t(i));
    // The counter is not reset per material, so shader numbers run across the whole document; this
    // matches the reader's single shaders_ list.
    int64_t shaderCount = 0;
    std::vector<const BaseShader*> stack;
    for (size_t i = 0; i < document.materials().size(); ++i) {
      const BaseMaterial* material = document.materials()[i];
      references_[material->getId()] = Json{{"material", int64_t(i)}};
      // The shaders are pushed in reverse so that pop_back yields the first one first, and
      // children are pushed the same way, giving a depth-first pre-order. For shaders [A, B] where
      // A has child A1, the stack goes [B, A], then [B, A1], so A=0, A1=1, B=2, the order shader()
      // writes and readShader pushes.
      stack.assign(material->shaders().rbegin(), material->shaders().rend());
      while (!stack.empty()) {
        const BaseShader* shader = stack.back();
        stack.pop_back();
        references_[shader->getId()] = Json{{"shader", shaderCount++}};
        stack.insert(stack.end(), shader->children().rbegin(), shader->children().rend());
      }
    }
    // An id missing from the map, such as a link to something outside this document or an empty
    // link, is written as null; the reader resolves null to 0, that is, no target.
    links_.save = [this](uint64_t id) -> Json {
      const auto it = references_.find(id);
      return it == references_.end() ? Json(nullptr) : it->second;
    };
  }

  // Layers must be written before objects because layer() fills layerIndex_, which object()
  // consults. Materials and objects only need references_, which the constructor has already
  // filled.
  Json document(const BaseDocument& document) {
    Json j = Json::object();
    j["format"] = kFormat;
    j["version"] = kVersion;
    j["name"] = document.getDocumentName();
    j["path"] = {{"filename", document.getDocumentPath().string()}};
    // Layers first: objects refer to them by the index given here.
    Json layers = Json::array();
    for (const LayerObject* l : document.layers()) layers.push_back(layer(*l));
    j["settings"] = containerToJson(document.getSettings(), links_);
    j["layers"] = std::move(layers);
    Json& materials = j["materials"] = Json::array();
    for (const BaseMaterial* m : document.materials()) materials.push_back(material(*m));
    Json objects = Json::array();
    // Only top-level objects are walked here; object() recurses into children through
    // getDown/getNext.
    for (const BaseObject* o = document.getFirstObject(); o; o = o->getNext()) objects.push_back(object(*o));
    j["objects"] = std::move(objects);
    const BaseDraw* view = document.getActiveBaseDraw();
    // The camera goes through the same link encoding as parameters, so it is an object index or
    // null, and readView resolves it only after every object exists.
    j["view"] = {{"camera", valueToJson(linkValue(view->getSceneCamera(&document)), links_)},
                 {"params", containerToJson(view->getData(), links_)}};
    return j;
  }

 private:
  Json layer(const LayerObject& layer) {
    // The index is assigned before the children are visited, giving a pre-order numbering. Layers
    // [A with child A1, B] become A=0, A1=1, B=2, which matches the order readLayer pushes to
    // layers_.
    layerIndex_[&layer] = int64_t(layerIndex_.size());
    Json children = Json::array();
    for (const LayerObject* child : layer.children()) children.push_back(this->layer(*child));
    return {{"name", layer.getName()}, {"children", std::move(children)}};
  }

  // The recursion visits shaders in the same pre-order as the constructor's stack walk, so the
  // position of a shader in the file equals its {"shader": N} number.
  Json shader(const BaseShader& shader) {
    Json children = Json::array();
    for (const BaseShader* child : shader.children()) children.push_back(this->shader(*child));
    return {{"type", shader.getType()},
            {"name", shader.getName()},
            {"params", containerToJson(shader.getData(), links_)},
            {"children", std::move(children)}};
  }

  Json material(const BaseMaterial& material) {
    Json j = Json::object();
    j["type"] = material.getType();
    j["name"] = material.getName();
    j["params"] = containerToJson(material.getData(), links_);
    Json& channels = j["channels"] = Json::object();
    // Channel ids become decimal string keys. A missing channel or one with an empty container is
    // omitted, and the reader then leaves that channel as the new material has it.
    for (int32_t id = 0; id < kChannelCount; ++id) {
      const BaseChannel* channel = material.getChannel(id);
      if (!channel) continue;
      const Container data = channel->getData();
      if (data.size() != 0) channels[std::to_string(id)] = containerToJson(data, links_);
    }
    Json& shaders = j["shaders"] = Json::array();
    for (const BaseShader* s : material.shaders()) shaders.push_back(shader(*s));
    return j;
  }

  Json tag(const BaseTag& tag) {
    Json j = {
        {"type", tag.getType()}, {"name", tag.getName()}, {"params", containerToJson(tag.getData(), links_)}};
    const int32_t type = tag.getType();
    // Only texture tags write projection data, and readTag requires both vectors exactly when the
    // type is kTagTexture.
    if (type == kTagTexture) {
      j["projectionScale"] = vectorJson(tag.getProjectionScale());
      j["projectionRotation"] = vectorJson(tag.getProjectionRotation());
    }
    // Without geometry, tags keep only their parameters. "pointCount" and "polygonCount" are still
    // written from the real tags in object().
    if (!withGeometry_) return j;
    // The key is written for a tag of the matching type even when it is empty, and for a tag of
    // any type that holds such data. The reader treats an absent key as no data.
    if (type == kTagPoint || !tag.points().empty()) {
      Json& points = j["points"] = Json::array();
      for (const Vector& p : tag.points()) points.push_back(vectorJson(p));
    }
    if (type == kTagPolygon || !tag.polygons().empty()) {
      Json& polygons = j["polygons"] = Json::array();
      // Each polygon is four point indices a, b, c, d. readObjectContents later checks each one
      // against the object's point count.
      for (const CPolygon& p : tag.polygons()) polygons.push_back(Json::array({p.a, p.b, p.c, p.d}));
    }
    if (type == kTagUvw || !tag.uvws().empty()) {
      Json& uvws = j["uvws"] = Json::array();
      for (const UVWStruct& u : tag.uvws())
        uvws.push_back(Json::array({vectorJson(u.a), vectorJson(u.b), vectorJson(u.c), vectorJson(u.d)}));
    }
    if (type == kTagNormal || !tag.normals().empty()) {
      Json& normals = j["normals"] = Json::array();
      for (const Vector& n : tag.normals()) normals.push_back(vectorJson(n));
    }
    return j;
  }

  Json object(const BaseObject& object) {
    Json j = Json::object();
    j["type"] = object.getType();
    j["name"] = object.getName();
    j["position"] = vectorJson(object.getRelPos());
    j["rotation"] = vectorJson(object.getRelRot());
    j["scale"] = vectorJson(object.getRelScale());
    j["editorMode"] = object.getEditorMode();
    j["renderMode"] = object.getRenderMode();
    j["selected"] = object.isSelected();
    // An object whose layer was not written, or that has no layer, gets null, which readObject
    // accepts as no layer.
    const auto layer = layerIndex_.find(object.getLayerObject());
    j["layer"] = layer == layerIndex_.end() ? Json(nullptr) : Json(layer->second);
    j["params"] = containerToJson(object.getData(), links_);
    Json& tags = j["tags"] = Json::array();
    for (const BaseTag* t : object.tags()) tags.push_back(tag(*t));
    // These counts repeat what the tags hold. The reader uses them to check that the tags it
    // rebuilt match what was written.
    j["pointCount"] = pointCountOf(object);
    j["polygonCount"] = polygonCountOf(object);
    Json& children = j["children"] = Json::array();
    // Children are written recursively in getDown/getNext order. Their position in this nesting is
    // what the reader uses to number objects for links.
    for (const BaseObject* c = object.getDown(); c; c = c->getNext()) children.push_back(this->object(*c));
    return j;
  }

  // When false, tag() stops before writing points, polygons, UVWs and normals.
  bool withGeometry_;
  // Maps an object, material or shader identity to its file reference: an integer for objects and
  // a one-key object for materials and shaders.
  std::unordered_map<uint64_t, Json> references_;
  // The pre-order index of each layer, filled by layer() and read by object().
  std::unordered_map<const LayerObject*, int64_t> layerIndex_;
  // Only its save function is set; containerToJson and valueToJson use it to turn link identities
  // into file references.
  JsonLinks links_;
};

// Scalars inside an array of arrays; -1 when an object is inside. Stops counting past
// the one-line limit.
int64_t inlineScalars(const Json& json) {
  // An empty object counts as one scalar, so it stays inline. A non-empty object returns -1 and
  // forces the enclosing arrays onto several lines.
  if (json.is_object()) return json.empty() ? 1 : -1;
  if (!json.is_array()) return 1;
  int64_t n = 0;
  for (const Json& e : json) {
    const int64_t c = inlineScalars(e);
    if (c < 0) return -1;
    n += c;
    // After the break the sum is still above the limit, which is all the caller needs. Five
    // three-number arrays sum 3, 6, 9, 12, 15 and return 15, so they are written on several lines.
    if (n > kInlineScalars) break;
  }
  return n;
}

// Precondition: json is a non-empty object, since begin().key() is read at once; writeText calls
// this only in that case. Only the first key in iteration order decides the kind.
bool isInlineObject(const Json& json) {
  const std::string& kind = json.begin().key();
  // Any other first key means a general object, written one field per line.
  if (kind != "link" && kind != "filename" && kind != "custom") return false;
  for (const Json& value : json) {
    // A link to a material or shader holds its reference as {"material": N}.
    const bool reference =
        kind == "link" && value.is_object() && value.size() == 1 && !value.front().is_structured();
    if (value.is_structured() && !reference) return false;
  }
  return true;
}

// Writes the JSON; inside a one-line value (`inlined`) everything stays on that line.
void writeText(const Json& json, int depth, std::string& out, bool inlined = false) {
  // With the replace handler, invalid UTF-8 in a string is written as a replacement character
  // instead of making dump throw. The result is always compact, with no indentation.
  auto scalar = [](const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); };
  // Indentation is two spaces per depth level; depth 3 gives six spaces.
  auto newline = [&out](int d) {
    out += '\n';
    out.append(size_t(d) * 2, ' ');
  };
  // An empty object falls through to the scalar branch and is written as "{}".
  if (json.is_object() && !json.empty()) {
    // Once a value is inline, every descendant is too, because oneLine is passed down as inlined.
    const bool oneLine = inlined || isInlineObject(json);
    out += '{';
    bool first = true;
    for (const auto& [key, value] : json.items()) {
      // One-line values get ", " between elements. Multi-line values put a bare "," at the line
      // end and let newline() start the next line.
      if (!first) out += oneLine ? ", " : ",";
      first = false;
      if (!oneLine) newline(depth + 1);
      out += scalar(Json(key));
      out += ": ";
      writeText(value, depth + 1, out, oneLine);
    }
    if (!oneLine) newline(depth);
    out += '}';
  } else if (json.is_array()) {
    const int64_t n = inlineScalars(json);
    // An empty array gives n = 0 and is written as "[]". An array of three three-number arrays
    // gives 9 and stays on one line. A non-empty object anywhere inside gives -1 and breaks the
    // array over lines.
    const bool oneLine = inlined || (n >= 0 && n <= kInlineScalars);
    out += '[';
    bool first = true;
    for (const Json& e : json) {
      if (!first) out += oneLine ? ", " : ",";
      first = false;
      if (!oneLine) newline(depth + 1);
      writeText(e, depth + 1, out, oneLine);
    }
    if (!oneLine && !json.empty()) newline(depth);
    out += ']';
  } else {
    out += scalar(json);
  }
}

// ---------------------------------------------------------------------------------------
// Reading

// Reads a document from its JSON. Everything made is inserted into the document at once,
// so freeing the document on a failure frees all of it.
class Reader {
 public:
  Reader() {
    // Every link that valueFromJson meets while reading goes through resolveLink, so it is checked
    // against what the first pass made.
    links_.load = [this](const Json& ref) { return resolveLink(ref); };
  }
  // document_ is non-null only while a read is unfinished. read() clears it on success, so this
  // frees only a partly built document, whether the read failed or threw.
  ~Reader() { BaseDocument::free(document_); }

  // The document, or nullptr with error() set.
  BaseDocument* read(const Json& json) {
    // The header is checked before anything is allocated, so a non-document input costs no
    // document.
    if (!json.is_object()) return failed("", "not a document file: no JSON object");
    const Json* format = find(json, "format");
    if (!format || !format->is_string() || format->get<std::string>() != kFormat)
      return failed("", "not a document file: no \"format\": \"" + std::string(kFormat) + "\"");
    int32_t version = 0;
    // readInt32 has already recorded the error, so only nullptr is returned here.
    if (!readInt32(json, "version", "", &version)) return nullptr;
    if (version != kVersion) return failed("version", "unsupported version " + std::to_string(version));

    // Everything read from here on is inserted into this document at once, so the destructor can
    // free all of it on failure.
    document_ = BaseDocument::alloc();
    if (!document_) return failed("", "out of memory");
    String name;
    const Json* path = nullptr;
    if (!readString(json, "name", "", &name) || !readField(json, "path", "", &path)) return nullptr;
    // The path must be an object whose "filename" is a string, as the writer produces.
    if (!path->is_object() || !path->contains("filename") || !(*path)["filename"].is_string())
      return failed("path", "not a file name");
    document_->setDocumentName(name);
    document_->setDocumentPath(Filename((*path)["filename"].get<std::string>()));

    const Json* layers = nullptr;
    // Layers are read before objects because readObject resolves an object's layer index against
    // the completed layers_ list.
    if (!readArray(json, "layers", "", &layers)) return nullptr;
    for (size_t i = 0; i < layers->size(); ++i)
      if (!readLayer((*layers)[i], nullptr, "layers[" + std::to_string(i) + "]", 0)) return nullptr;

    // Every material with its shaders and the object tree first, so that links may name
    // any of them. Files written before materials were saved have no materials.
    if (const Json* materials = find(json, "materials")) {
      if (!materials->is_array()) return failed("materials", "not an array");
      for (size_t i = 0; i < materials->size(); ++i)
        if (!readMaterial((*materials)[i], "materials[" + std::to_string(i) + "]")) return nullptr;
    }
    const Json* objects = nullptr;
    if (!readArray(json, "objects", "", &objects)) return nullptr;
    // Each top-level object is inserted after the previous one, so the document keeps the file's
    // order.
    BaseObject* pred = nullptr;
    for (size_t i = 0; i < objects->size(); ++i) {
      pred = readObject((*objects)[i], nullptr, pred, "objects[" + std::to_string(i) + "]", 0);
      if (!pred) return nullptr;
    }
    // Second pass. Every material, shader and object now has its index, so links in any parameter
    // can point forward or backward.
    for (const PlacedMaterial& placed : materials_)
      if (!readMaterialContents(placed)) return nullptr;
    for (const PlacedShader& placed : shaders_)
      if (!readContainer(placed.json->at("params"), at(placed.where, "params"),
                         placed.shader->getDataInstance()))
        return nullptr;
    for (const Placed& placed : objects_)
      if (!readObjectContents(placed)) return nullptr;

    const Json* settings = nullptr;
    // Settings are read only after the second pass, so their links can also name any object,
    // material or shader.
    if (!readField(json, "settings", "", &settings) ||
        !readContainer(*settings, "settings", document_->getSettingsInstance()))
      return nullptr;
    // Files written before views were saved have a new view.
    if (const Json* view = find(json, "view"); view && !readView(*view)) return nullptr;

    // Ownership passes to the caller. Clearing document_ keeps the destructor from freeing the
    // returned document.
    BaseDocument* done = document_;
    document_ = nullptr;
    return done;
  }

  const String& error() const { return error_; }

 private:
  // What was made in the first pass, with its JSON and its place for the second.
  struct Placed {
    // The object made in the first pass, which owns nothing beyond what the document holds.
    BaseObject* object;
    // Points into the JSON passed to read(), which must outlive the second pass.
    const Json* json;
    // The error path of this object, such as "objects[0].children[2]", reused for messages in the
    // second pass.
    std::string where;
  };
  struct PlacedMaterial {
    BaseMaterial* material;
    const Json* json;
    std::string where;
  };
  struct PlacedShader {
    BaseShader* shader;
    const Json* json;
    std::string where;
  };

  // The identity a link reference names: N an object, {"material": N} a material,
  // {"shader": N} a shader, null nothing. A bad reference sets linkError_ and names
  // nothing.
  uint64_t resolveLink(const Json& ref) {
    // 0 means an empty link. It is also what bad() returns, so callers must check linkError_ to
    // tell the two apart.
    if (ref.is_null()) return 0;
    auto bad = [this](const std::string& what) -> uint64_t {
      // Only the first link error is kept. readContainer and readView check linkError_ after each
      // value and turn it into a failure at that location.
      if (linkError_.empty()) linkError_ = what;
      return 0;
    };
    int32_t index = -1;
    if (ref.is_object()) {
      const auto kind = ref.begin();
      // A reference object must have exactly one key, "material" or "shader"; {"material": 0, "x":
      // 1} is rejected.
      if (ref.size() != 1 || (kind.key() != "material" && kind.key() != "shader"))
        return bad("link to " + jsonSummary(ref) + ": no object, material or shader reference");
      const bool material = kind.key() == "material";
      const size_t count = material ? materials_.size() : shaders_.size();
      // toIndex rejects negatives and non-integers. With 3 materials, {"material": 3} fails with
      // "the file has 3 materials".
      if (!toIndex(kind.value(), &index) || size_t(index) >= count)
        return bad("link to " + kind.key() + " " + jsonSummary(kind.value()) + ", but the file has " +
                   std::to_string(count) + (material ? " materials" : " shaders"));
      return material ? materials_[size_t(index)].material->getId() : shaders_[size_t(index)].shader->getId();
    }
    // A plain reference is an object index into objects_, which holds every object of the file in
    // depth-first order, so 0 is the first top-level object.
    if (!toIndex(ref, &index) || size_t(index) >= objects_.size())
      return bad("link to object " + jsonSummary(ref) + ", but the file has " +
                 std::to_string(objects_.size()) + " objects");
    return objects_[size_t(index)].object->getId();
  }

  // Keeps the first error; every later one follows from it.
  bool fail(const std::string& where, const std::string& what) {
    // With an empty location the message stands alone; otherwise it reads "objects[1].type:
    // unknown object type 7".
    if (error_.empty()) error_ = where.empty() ? what : where + ": " + what;
    return false;
  }
  // The same as fail(), for functions that return a pointer.
  std::nullptr_t failed(const std::string& where, const std::string& what) {
    fail(where, what);
    return nullptr;
  }

  static std::string at(const std::string& where, const char* key) {
    // At the top level the key alone is the path, such as "settings"; otherwise keys are joined
    // with dots.
    return where.empty() ? std::string(key) : where + "." + key;
  }
  static std::string at(const std::string& where, const char* key, size_t i) {
    // For example, at("materials[0]", "shaders", 2) gives "materials[0].shaders[2]".
    return at(where, key) + "[" + std::to_string(i) + "]";
  }

  static const Json* find(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  static bool toInt32(const Json& json, int32_t* out) {
    // Unsigned values above INT32_MAX are rejected; 3000000000 fails.
    if (json.is_number_unsigned()) {
      if (json.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())) return false;
    } else if (json.is_number_integer()) {
      const int64_t v = json.get<int64_t>();
      // Negative integers must also fit, so -2147483649 fails. Floating-point numbers fail both
      // tests and reach the else branch.
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    } else {
      return false;
    }
    *out = json.get<int32_t>();
    return true;
  }
  // Like toInt32, but negative indices such as -1 are rejected as well.
  static bool toIndex(const Json& json, int32_t* out) { return toInt32(json, out) && *out >= 0; }

  static bool toVector(const Json& json, Vector* out) { return vectorFromJson(json, out); }

  bool readField(const Json& object, const char* key, const std::string& where, const Json** out) {
    *out = find(object, key);
    // A missing key is reported at the enclosing location, because the field itself has no
    // location.
    return *out ? true : fail(where, std::string("no field \"") + key + "\"");
  }
  bool readString(const Json& object, const char* key, const std::string& where, String* out) {
    const Json* j = nullptr;
    if (!readField(object, key, where, &j)) return false;
    if (!j->is_string()) return fail(at(where, key), "not a string");
    *out = j->get<std::string>();
    return true;
  }
  bool readInt32(const Json& object, const char* key, const std::string& where, int32_t* out) {
    const Json* j = nullptr;
    if (!readField(object, key, where, &j)) return false;
    return toInt32(*j, out) ? true : fail(at(where, key), "not a 32-bit integer");
  }
  bool readVector(const Json& object, const char* key, const std::string& where, Vector* out) {
    const Json* j = nullptr;
    if (!readField(object, key, where, &j)) return false;
    return toVector(*j, out) ? true : fail(at(where, key), "not a vector of three numbers");
  }
  bool readArray(const Json& object, const char* key, const std::string& where, const Json** out) {
    if (!readField(object, key, where, out)) return false;
    return (*out)->is_array() ? true : fail(at(where, key), "not an array");
  }

  // A container keyed by parameter id; links resolve to the objects of the file.
  bool readContainer(const Json& json, const std::string& where, Container& out) {
    if (!json.is_object()) return fail(where, "not a container");
    // The container is cleared first, so it ends up holding exactly the file's values and none of
    // the defaults it was made with.
    out.clear();
    for (const auto& [key, value] : json.items()) {
      const std::string here = where + "." + key;
      bool bad = false;
      // Keys are parameter ids written as decimal strings; "12" gives 12, and a key that does not
      // parse fails here.
      const int32_t id = host::toInt32(key, &bad);
      if (bad) return fail(here, "not a parameter id");
      int32_t unused = 0;
      // Integers outside the 32-bit range are rejected before valueFromJson sees them.
      if (value.is_number_integer() && !toInt32(value, &unused)) return fail(here, "integer out of range");
      HostValue v;
      bool known = false;
      try {
        // A value whose fields have the wrong JSON type makes valueFromJson throw. That is caught
        // and reported as an unknown value at this key, not as a damaged document.
        known = valueFromJson(value, v, links_);
      } catch (const Json::exception&) {
        known = false;  // a field of the value has the wrong type
      }
      // A link error is reported before the generic message, since valueFromJson may still report
      // the value as known after resolveLink failed.
      if (!linkError_.empty()) return fail(here, linkError_);
      if (!known) return fail(here, "not a value: " + jsonSummary(value));
      // The value is stored only after every check has passed.
      out.setValue(id, std::move(v));
    }
    return true;
  }

  // The active view: its camera link, which must name a camera of the file, and its
  // parameters.
  bool readView(const Json& json) {
    if (!json.is_object()) return fail("view", "not a view");
    const Json *camera = nullptr, *params = nullptr;
    if (!readField(json, "camera", "view", &camera) || !readField(json, "params", "view", &params))
      return false;
    BaseDraw* view = document_->getActiveBaseDraw();
    // The view's parameters are replaced before its camera is set.
    if (!readContainer(*params, "view.params", view->getDataInstance())) return false;
    HostValue link;
    bool known = false;
    try {
      known = valueFromJson(*camera, link, links_);
    } catch (const Json::exception&) {
      known = false;
    }
    if (!linkError_.empty()) return fail("view.camera", linkError_);
    // The camera value must decode to an ObjectLink; any other kind of value, or an unknown one,
    // fails.
    const auto* target = dynamic_cast<const ObjectLink*>(link.getCustom());
    if (!known || !target) return fail("view.camera", "not a link: " + jsonSummary(*camera));
    BaseObject* object = document_->findObject(target->target);
    // A zero target, from a null link, is allowed and sets no scene camera. Any other target must
    // be an object of camera type.
    if (target->target != 0 && (!object || object->getType() != kObjectCamera))
      return fail("view.camera", "the link names no camera");
    view->setSceneCamera(object);
    return true;
  }

  bool readLayer(const Json& json, LayerObject* parent, const std::string& where, int32_t depth) {
    if (depth > kMaxDepth) return fail(where, "layers nested deeper than " + std::to_string(kMaxDepth));
    if (!json.is_object()) return fail(where, "not a layer");
    String name;
    const Json* children = nullptr;
    if (!readString(json, "name", where, &name) || !readArray(json, "children", where, &children))
      return false;
    LayerObject* layer = LayerObject::alloc();
    // Nothing is inserted on failure, so the document holds only complete layers.
    if (!layer) return fail(where, "out of memory");
    layer->setName(name);
    layer->insertUnderLast(document_, parent);
    // The layer is pushed before its children, giving the same pre-order numbering the writer uses
    // for object layer indices.
    layers_.push_back(layer);
    for (size_t i = 0; i < children->size(); ++i)
      if (!readLayer((*children)[i], layer, at(where, "children", i), depth + 1)) return false;
    return true;
  }

  // Makes the material and its shader tree and appends the material to the document;
  // parameters and channels follow once every material, shader and object exists.
  bool readMaterial(const Json& json, const std::string& where) {
    if (!json.is_object()) return fail(where, "not a material");
    int32_t type = 0;
    String name;
    const Json *params = nullptr, *channels = nullptr, *shaders = nullptr;
    // "params" and "channels" are only checked for presence here. Their contents are read in
    // readMaterialContents once every link target exists.
    if (!readInt32(json, "type", where, &type) || !readString(json, "name", where, &name) ||
        !readField(json, "params", where, &params) || !readField(json, "channels", where, &channels) ||
        !readArray(json, "shaders", where, &shaders))
      return false;
    // Only the standard material type is accepted.
    if (type != kMaterialStandard)
      return fail(at(where, "type"), "unknown material type " + std::to_string(type));
    if (!channels->is_object()) return fail(at(where, "channels"), "not an object of channels");
    BaseMaterial* material = BaseMaterial::alloc(type);
    if (!material) return fail(where, "out of memory");
    const std::vector<BaseMaterial*>& list = document_->materials();
    // Each material is appended after the current last one, so document order follows file order
    // and matches material link numbers.
    document_->insertMaterial(material, list.empty() ? nullptr : list.back());
    material->setName(name);
    // The material is recorded before its shaders are read, so its index is its position among the
    // file's materials.
    materials_.push_back({material, &json, where});
    for (size_t i = 0; i < shaders->size(); ++i)
      if (!readShader((*shaders)[i], *material, nullptr, at(where, "shaders", i), 0)) return false;
    return true;
  }

  // Makes the shader and its subtree under parent (nullptr: the material), in the
  // depth-first order shader links count them.
  bool readShader(const Json& json, BaseMaterial& material, BaseShader* parent, const std::string& where,
                  int32_t depth) {
    if (depth > kMaxDepth) return fail(where, "shaders nested deeper than " + std::to_string(kMaxDepth));
    if (!json.is_object()) return fail(where, "not a shader");
    int32_t type = 0;
    String name;
    const Json *params = nullptr, *children = nullptr;
    if (!readInt32(json, "type", where, &type) || !readString(json, "name", where, &name) ||
        !readField(json, "params", where, &params) || !readArray(json, "children", where, &children))
      return false;
    // Only built-in shader types are accepted; an unknown type fails instead of being kept.
    if (!builtInShaderName(type))
      return fail(at(where, "type"), "unknown shader type " + std::to_string(type));
    BaseShader* shader = BaseShader::alloc(type);
    if (!shader) return fail(where, "out of memory");
    if (parent) {
      // A shader with a parent goes under that shader; a top-level one goes under the material.
      parent->insertShader(shader);
    } else {
      material.insertShader(shader);
    }
    shader->setName(name);
    // The shader is recorded before its children, giving pre-order numbering across all materials,
    // as the writer's shader counter does.
    shaders_.push_back({shader, &json, where});
    for (size_t i = 0; i < children->size(); ++i)
      if (!readShader((*children)[i], material, shader, at(where, "children", i), depth + 1)) return false;
    return true;
  }

  bool readMaterialContents(const PlacedMaterial& placed) {
    BaseMaterial& material = *placed.material;
    const std::string& where = placed.where;
    if (!readContainer(placed.json->at("params"), at(where, "params"), material.getDataInstance()))
      return false;
    // Each channel key must parse as an id and name a channel the material has. Channels absent
    // from the file keep the values the material was made with.
    for (const auto& [key, json] : placed.json->at("channels").items()) {
      const std::string here = at(where, "channels") + "." + key;
      bool bad = false;
      const int32_t id = host::toInt32(key, &bad);
      BaseChannel* channel = bad ? nullptr : material.getChannel(id);
      if (!channel) return fail(here, "no channel of the material");
      Container data;
      // Each channel is filled into a local container and then handed over with setData.
      if (!readContainer(json, here, data)) return false;
      channel->setData(data);
    }
    return true;
  }

  // Makes the object and its subtree with their own fields and inserts them after pred;
  // parameters and tags follow once every object exists. Returns the object.
  BaseObject* readObject(const Json& json, BaseObject* parent, BaseObject* pred, const std::string& where,
                         int32_t depth) {
    if (depth > kMaxDepth) return failed(where, "objects nested deeper than " + std::to_string(kMaxDepth));
    if (!json.is_object()) return failed(where, "not an object");
    int32_t type = 0, editorMode = 0, renderMode = 0;
    String name;
    Vector position, rotation, scale;
    const Json *selected = nullptr, *layer = nullptr, *children = nullptr, *params = nullptr, *tags = nullptr;
    // Every field is validated before the object is allocated, so a malformed entry leaves nothing
    // behind in the document.
    if (!readInt32(json, "type", where, &type) || !readString(json, "name", where, &name) ||
        !readVector(json, "position", where, &position) || !readVector(json, "rotation", where, &rotation) ||
        !readVector(json, "scale", where, &scale) || !readInt32(json, "editorMode", where, &editorMode) ||
        !readInt32(json, "renderMode", where, &renderMode) ||
        !readField(json, "selected", where, &selected) || !readField(json, "layer", where, &layer) ||
        !readField(json, "params", where, &params) || !readArray(json, "tags", where, &tags) ||
        !readArray(json, "children", where, &children))
      return nullptr;
    if (!builtInObjectName(type))
      return failed(at(where, "type"), "unknown object type " + std::to_string(type));
    if (!selected->is_boolean()) return failed(at(where, "selected"), "not true or false");
    // The bounds are inclusive; any value from kModeOn through kModeUndefined is accepted.
    for (int32_t mode : {editorMode, renderMode})
      if (mode < kModeOn || mode > kModeUndefined)
        return failed(where, "unknown mode " + std::to_string(mode));
    LayerObject* layerObject = nullptr;
    if (!layer->is_null()) {
      int32_t index = -1;
      // The index is checked against layers_, which the layer pass has already completed.
      if (!toIndex(*layer, &index) || index >= int32_t(layers_.size()))
        return failed(at(where, "layer"), "layer " + jsonSummary(*layer) + ", but the file has " +
                                              std::to_string(layers_.size()) + " layers");
      layerObject = layers_[size_t(index)];
    }

    BaseObject* object = BaseObject::alloc(type);
    if (!object) return failed(where, "out of memory");
    // The object is inserted at once so the document owns it if a later step fails.
    document_->insertObject(object, parent, pred);
    object->setName(name);
    object->setRelPos(position);
    object->setRelRot(rotation);
    object->setRelScale(scale);
    object->setEditorMode(editorMode);
    object->setRenderMode(renderMode);
    object->setSelected(selected->get<bool>());
    object->setLayerObject(layerObject);
    // The object is recorded before its children, so its index in objects_ matches the depth-first
    // object numbers links use.
    objects_.push_back({object, &json, where});

    // Children are chained through childPred in the same way as top-level objects, keeping their
    // file order.
    BaseObject* childPred = nullptr;
    for (size_t i = 0; i < children->size(); ++i) {
      childPred = readObject((*children)[i], object, childPred, at(where, "children", i), depth + 1);
      if (!childPred) return nullptr;
    }
    return object;
  }

  // Reads `key` of a tag into `out` with one element reader; an absent array is empty.
  template <class T, class ReadOne>
  bool readGeometry(const Json& json, const char* key, const std::string& where, std::vector<T>& out,
                    ReadOne readOne, const char* what) {
    const Json* array = find(json, key);
    // With no array, out is left as it is.
    if (!array) return true;
    if (!array->is_array()) return fail(at(where, key), "not an array");
    // The host's allocation check runs before resize, so an oversized array is reported as out of
    // memory.
    if (!allocationAllowed()) return fail(at(where, key), "out of memory");
    // The vector is sized first and filled in place. A failing element reports its own index, such
    // as "objects[0].tags[1].points[5]".
    out.resize(array->size());
    for (size_t i = 0; i < out.size(); ++i)
      if (!readOne((*array)[i], &out[i])) return fail(at(where, key, i), std::string("not ") + what);
    return true;
  }

  bool readTag(const Json& json, BaseObject& object, const std::string& where) {
    if (!json.is_object()) return fail(where, "not a tag");
    int32_t type = 0;
    String name;
    const Json* params = nullptr;
    if (!readInt32(json, "type", where, &type) || !readString(json, "name", where, &name) ||
        !readField(json, "params", where, &params))
      return false;
    // A type that cannot be made falls back to a plain tag only when it is neither built in nor a
    // registered tag plug-in. In every other case a null tag is reported as out of memory.
    BaseTag* tag = BaseTag::alloc(type);
    // A plug-in tag whose plug-in is not registered stays a tag of its type, without the
    // plug-in behind it, so that its parameters are kept.
    if (!tag && !builtInTagName(type) && !findPlugin(type, kPluginTag)) tag = newObject<BaseTag>(type);
    if (!tag) return fail(where, "out of memory");
    // Each tag is appended after the object's current last tag, so tags keep the file's order.
    object.insertTag(tag, object.getLastTag());
    tag->setName(name);
    if (!readContainer(*params, at(where, "params"), tag->getDataInstance())) return false;
    if (type == kTagTexture) {
      Vector scale, rotation;
      if (!readVector(json, "projectionScale", where, &scale) ||
          !readVector(json, "projectionRotation", where, &rotation))
        return false;
      tag->setProjectionScale(scale);
      tag->setProjectionRotation(rotation);
    }

    // Only the 32-bit range of each corner is checked here. readObjectContents checks that the
    // corners lie within the object's point count, once all tags are in place.
    auto polygon = [](const Json& j, CPolygon* p) {
      int32_t c[4];
      if (!j.is_array() || j.size() != 4) return false;
      for (size_t k = 0; k < 4; ++k)
        if (!toInt32(j[k], &c[k])) return false;
      *p = {c[0], c[1], c[2], c[3]};
      return true;
    };
    auto uvw = [](const Json& j, UVWStruct* u) {
      return j.is_array() && j.size() == 4 && toVector(j[0], &u->a) && toVector(j[1], &u->b) &&
             toVector(j[2], &u->c) && toVector(j[3], &u->d);
    };
    // The && chain stops at the first failing array, so only one error is recorded.
    return readGeometry(json, "points", where, tag->points(), toVector, "a vector of three numbers") &&
           readGeometry(json, "polygons", where, tag->polygons(), polygon, "four point indices") &&
           readGeometry(json, "uvws", where, tag->uvws(), uvw, "four vectors") &&
           readGeometry(json, "normals", where, tag->normals(), toVector, "a vector of three numbers");
  }

  bool readObjectContents(const Placed& placed) {
    BaseObject& object = *placed.object;
    const Json& json = *placed.json;
    const std::string& where = placed.where;
    // This runs in the second pass, after every object exists, so parameter links can name any
    // object.
    if (!readContainer(json.at("params"), at(where, "params"), object.getDataInstance())) return false;

    // The tags of the file replace those the object was made with (a polygon object's
    // own point and polygon tags).
    while (BaseTag* tag = object.getFirstTag()) BaseTag::free(tag);
    const Json& tags = json.at("tags");
    for (size_t i = 0; i < tags.size(); ++i)
      if (!readTag(tags[i], object, at(where, "tags", i))) return false;

    if (object.getType() == kObjectPolygon) {
      if (!object.getTag(kTagPoint)) return fail(where, "polygon object without a point tag");
      // A polygon object must end up with both tags, since the counts and the corner check below
      // rely on them.
      if (!object.getTag(kTagPolygon)) return fail(where, "polygon object without a polygon tag");
    }
    // Every corner must name a point of the object's points.
    const BaseTag* pointTag = object.getTag(kTagPoint);
    const int64_t pointCount = pointTag ? int64_t(pointTag->points().size()) : 0;
    for (size_t t = 0; t < object.tags().size(); ++t) {
      const std::vector<CPolygon>& polygons = object.tags()[t]->polygons();
      for (size_t i = 0; i < polygons.size(); ++i) {
        for (int32_t corner : {polygons[i].a, polygons[i].b, polygons[i].c, polygons[i].d}) {
          // With 4 points, corners 0 to 3 pass, and a corner of 4 fails with "refers to point 4 of
          // 4".
          if (corner < 0 || corner >= pointCount)
            return fail(at(at(where, "tags", t), "polygons", i),
                        "polygon " + std::to_string(i) + " refers to point " + std::to_string(corner) +
                            " of " + std::to_string(pointCount));
        }
      }
    }

    int32_t points = 0, polygons = 0;
    if (!readInt32(json, "pointCount", where, &points) || !readInt32(json, "polygonCount", where, &polygons))
      return false;
    // The count comes from pointCountOf, so it is 0 for any non-polygon object whatever its tags
    // hold, and the file must say 0 as well.
    if (points != pointCountOf(object))
      return fail(at(where, "pointCount"), std::to_string(points) + ", but the point tag holds " +
                                               std::to_string(pointCountOf(object)) + " points");
    if (polygons != polygonCountOf(object))
      return fail(at(where, "polygonCount"), std::to_string(polygons) + ", but the polygon tag holds " +
                                                 std::to_string(polygonCountOf(object)) + " polygons");
    return true;
  }

  BaseDocument* document_ = nullptr;
  // Filled as layers are made; an object's "layer" value indexes this list.
  std::vector<LayerObject*> layers_;       // depth first, as layer references count them
  std::vector<PlacedMaterial> materials_;  // in order, as material links count them
  std::vector<PlacedShader> shaders_;      // depth first, material after material
  std::vector<Placed> objects_;            // depth first, as links count them
  JsonLinks links_;
  // The first link error of the read. It is never cleared, which is harmless because any error
  // ends the read.
  std::string linkError_;
  // The first error of the read, returned by error().
  String error_;
};

// Frees what the load filter leaves out of a loaded document.
void keepOnly(BaseDocument& document, int32_t filter) {
  // Objects and layers are dropped together when objects are filtered out. Filtering runs only
  // after a full, validated read, so links are checked against the whole file.
  if (!(filter & kSceneLoadObjects)) {
    while (BaseObject* object = document.getFirstObject()) BaseObject::free(object);
    while (!document.layers().empty()) {
      LayerObject* layer = document.layers().front();
      // The loop relies on free() removing the layer from document.layers(); each pass then takes
      // the new front.
      LayerObject::free(layer);
    }
  }
  if (!(filter & kSceneLoadMaterials)) {
    while (BaseMaterial* material = document.getFirstMaterial()) BaseMaterial::free(material);
  }
}

}  // namespace

Json documentToJson(const BaseDocument& document, bool withGeometry) {
  // A fresh Writer per call builds the reference numbering for this document before anything is
  // written.
  return Writer(document, withGeometry).document(document);
}

BaseDocument* documentFromJson(const Json& json, String* outError) {
  Reader reader;
  BaseDocument* document = nullptr;
  // The reader is declared outside the try, so its destructor frees a partly built document on the
  // exception path as well.
  try {
    document = reader.read(json);
  } catch (const std::exception& e) {
    // Only a bug of the checks above gets here; the reader frees what it made.
    if (outError) *outError = String("damaged document: ") + e.what();
    return nullptr;
  }
  // On an ordinary failure the reader's first recorded error becomes the message.
  if (!document && outError) *outError = reader.error();
  return document;
}

String documentJsonText(const Json& json) {
  std::string out;
  // Writing starts at depth 0, with no trailing newline; saveDocument adds one.
  writeText(json, 0, out);
  return out;
}

bool saveDocument(const BaseDocument& document, const Filename& name, String* outError) {
  // A saved file always includes geometry.
  const String text = documentJsonText(documentToJson(document, true));
  // The host's file writes whole or not at all, so a failed save never leaves half a file.
  BaseFile file;
  const bool saved = file.open(name, FileMode::write) && file.writeBytes(text.data(), int64_t(text.size())) &&
                     file.writeBytes("\n", 1) && file.close();
  if (!saved && outError)
    *outError = file.getErrorText().empty() ? "cannot write " + name.string() : file.getErrorText();
  return saved;
}

BaseDocument* loadDocument(const Filename& name, String* outError, int32_t filter) {
  std::string content;
  if (!readWholeFile(name, &content, outError)) return nullptr;
  size_t deep = 0;
  // The nesting depth is checked on the raw text before parsing, so the parser never has to handle
  // input nested deeper than kMaxJsonDepth.
  if (!jsonDepthWithin(content, kMaxJsonDepth, &deep)) {
    if (outError)
      *outError = "not a document file: nested deeper than " + std::to_string(kMaxJsonDepth) +
                  " levels at byte " + std::to_string(deep);
    return nullptr;
  }
  Json json;
  try {
    json = Json::parse(content);
  } catch (const Json::parse_error& e) {
    // The byte offset comes from the parser's error.
    if (outError) *outError = "not a document file: malformed JSON at byte " + std::to_string(e.byte);
    return nullptr;
  }
  BaseDocument* document = documentFromJson(json, outError);
  // The filter is applied only to a successfully read document.
  if (document) keepOnly(*document, filter);
  return document;
}

bool documentsEqual(const BaseDocument& a, const BaseDocument& b) {
  // The documents are equal when their full JSON matches, geometry included. Names, paths,
  // selection, modes, layers, materials and the view all count.
  return documentToJson(a, true) == documentToJson(b, true);
}

}  // namespace host
