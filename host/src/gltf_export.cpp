// The glTF 2.0 export (host/gltf.h): the document is turned into a tinygltf model, which
// tinygltf writes.
#include <png.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <numbers>
#include <unordered_map>

#include "gltf_mesh.h"
#include "host/bitmap.h"
#include "host/file.h"
#include "host/gltf.h"
#include "host/material.h"
#include "scene_access.h"
#include "value_json.h"

namespace host {
namespace {

// An output stream onto a host file, which does the buffering.
class FileStreamBuffer : public std::streambuf {
 public:
  // The buffer holds only a reference, so the host file must outlive it and the ostream built on
  // it. No put area is ever set, so every write reaches xsputn or overflow at once and any
  // buffering is left to the host file.
  explicit FileStreamBuffer(BaseFile& file) : file_(file) {}

 protected:
  // Reports all n characters or none; a count short of n makes the ostream set badbit, which
  // exportGltf checks after writing.
  std::streamsize xsputn(const char* s, std::streamsize n) override { return file_.writeBytes(s, n) ? n : 0; }
  // An eof argument only asks for a flush and has nothing to write; returning not_eof tells the
  // stream that this succeeded.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return file_.writeBytes(&ch, 1) ? c : traits_type::eof();
  }

 private:
  // Not owned; the file is opened, discarded or closed by exportGltf.
  BaseFile& file_;
};

namespace fs = std::filesystem;
using tinygltf::Value;

// Light parameters of the host's light object.
constexpr int32_t kLightColor = 90000;       // vector
constexpr int32_t kLightBrightness = 90001;  // real, 1 for 100 %
constexpr int32_t kLightType = 90002;        // integer
constexpr int32_t kLightInnerAngle = 90010;  // real, radians, the whole cone
constexpr int32_t kLightOuterAngle = 90011;  // real, radians, the whole cone
constexpr int32_t kLightFalloff = 70001;     // integer, 0 for none
// Real, in document units; lightOf multiplies it by the unit to get metres.
constexpr int32_t kLightFalloffDistance = 70009;

// Host light kinds and how glTF's punctual lights stand in for them.
const char* punctualType(int32_t kind) {
  // Kinds without a glTF match take the nearest punctual type, and any kind not listed falls to
  // "point"; for example kind 5 gives "directional". lightOf keeps the host kind in the light's
  // extras.
  switch (kind) {
    case 1:  // spot
    case 2:  // square spot
      return "spot";
    case 3:  // distant
    case 4:  // parallel
    case 5:  // parallel spot
    case 6:  // square parallel spot
      return "directional";
    default:  // omni 0, tube 7, area 8, photometric 9
      return "point";
  }
}

// A whole-cone angle like the host's: lightOf halves it, so a spot without the parameter gets a
// glTF outerConeAngle of 15 degrees, about 0.2618 rad.
constexpr double kDefaultSpotOuter = 30.0 * std::numbers::pi / 180.0;
// Stands in for the falloff distance when a point or spot light has none: lightOf multiplies
// brightness by its square, so brightness 1 becomes intensity 100.
constexpr double kNoFalloffDistance = 10.0;  // metres
// With the camera's aperture taken as the frame width, the frame height is width / 1.5; cameraOf
// uses it for yfov and writes it as each camera's aspect ratio.
constexpr double kFilmAspect = 1.5;          // a 36 × 24 frame
// The largest buffer a .glb can frame, with room for its JSON.
constexpr size_t kLargestBuffer = 0xFFFFFFFFu - (64u << 20);

// The camera's clipping range, in metres: a few centimetres to well past a town.
constexpr double kCameraNear = 0.05;
// Written unchanged into every camera that cameraOf makes.
constexpr double kCameraFar = 10000.0;

// Metres per unit of the project-scale setting's units (1 km … 10 inch).
double unitMetres(int32_t unit) {
  // Indexed by unit - 1, so unit 3 gives 0.01 and unit 7 gives 1609.344; any unit outside 1 to 10
  // gives 0, which build rejects and replaces by centimetres.
  static constexpr double kMetres[] = {1000.0, 1.0,      0.01,   0.001,  1e-6,
                                       1e-9,   1609.344, 0.9144, 0.3048, 0.0254};
  return unit >= 1 && unit <= 10 ? kMetres[unit - 1] : 0.0;
}

const char* unitName(int32_t unit) {
  // Same order as the metre table; an out-of-range unit is named "cm", which matches the
  // centimetres build falls back to.
  static constexpr const char* kNames[] = {"km", "m", "cm", "mm", "um", "nm", "mi", "yd", "ft", "in"};
  return unit >= 1 && unit <= 10 ? kNames[unit - 1] : "cm";
}

// Copies a JSON tree into tinygltf's value type, recursing through arrays and objects. Integers
// that fit 32 bits stay integers and larger ones become doubles, so 3000000000 is written as 3e9.
// Null and any other type give an empty Value.
Value toValue(const Json& j) {
  switch (j.type()) {
    case Json::value_t::boolean:
      return Value(j.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      const int64_t v = j.get<int64_t>();
      return v >= INT32_MIN && v <= INT32_MAX ? Value(int(v)) : Value(double(v));
    }
    case Json::value_t::number_float:
      return Value(j.get<double>());
    case Json::value_t::string:
      return Value(j.get<std::string>());
    case Json::value_t::array: {
      Value::Array a;
      for (const Json& e : j) a.push_back(toValue(e));
      return Value(std::move(a));
    }
    case Json::value_t::object: {
      Value::Object o;
      for (auto it = j.begin(); it != j.end(); ++it) o.emplace(it.key(), toValue(it.value()));
      return Value(std::move(o));
    }
    default:
      return Value();
  }
}

// Placements and rotations holding NaN or infinity are replaced by defaults before use.
bool finite(const Vector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// NaN and infinities give 0, so a broken colour channel turns black rather than passing into the
// file.
double clamp01(double v) {
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}
Vector minus(const Vector& a, const Vector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector crossOf(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero or non-finite length gives the zero vector, which rotationOf tests with isZero to detect
// directions it cannot use.
Vector unitOf(const Vector& a) {
  const double len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return len > 0.0 && std::isfinite(len) ? Vector{a.x / len, a.y / len, a.z / len} : Vector{};
}
// An exact test: it catches the exact zero that unitOf returns and positions left at the origin.
bool isZero(const Vector& v) {
  return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

// The glTF rotation of a host rotation matrix (orthonormal axes): mirrored through the XY
// plane (M R M), as a unit quaternion x, y, z, w.
std::vector<double> mirroredQuaternion(const Matrix& r) {
  // Columns of M R M.
  const Vector c1{r.v1.x, r.v1.y, -r.v1.z}, c2{r.v2.x, r.v2.y, -r.v2.z}, c3{-r.v3.x, -r.v3.y, r.v3.z};
  // The quaternion is taken from whichever of the trace or the largest diagonal entry is largest,
  // so the square root never works on a value near zero. For the identity the trace is 3, s =
  // 0.25, w = 1 and x = y = z = 0. The mirroring flips each entry that links z with x or y, as
  // placeNode negates z in the translation.
  const double m00 = c1.x, m10 = c1.y, m20 = c1.z, m01 = c2.x, m11 = c2.y, m21 = c2.z, m02 = c3.x, m12 = c3.y,
               m22 = c3.z;
  double x, y, z, w;
  const double trace = m00 + m11 + m22;
  if (trace > 0.0) {
    const double s = 0.5 / std::sqrt(trace + 1.0);
    w = 0.25 / s;
    x = (m21 - m12) * s;
    y = (m02 - m20) * s;
    z = (m10 - m01) * s;
  } else if (m00 > m11 && m00 > m22) {
    const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
    w = (m21 - m12) / s;
    x = 0.25 * s;
    y = (m01 + m10) / s;
    z = (m02 + m20) / s;
  } else if (m11 > m22) {
    const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
    w = (m02 - m20) / s;
    x = (m01 + m10) / s;
    y = 0.25 * s;
    z = (m12 + m21) / s;
  } else {
    const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
    w = (m10 - m01) / s;
    x = (m02 + m20) / s;
    y = (m12 + m21) / s;
    z = 0.25 * s;
  }
  // Rotation matrices whose entries are not numbers end here and give the identity.
  const double len = std::sqrt(x * x + y * y + z * z + w * w);
  if (!(len > 0.0) || !std::isfinite(len)) return {0.0, 0.0, 0.0, 1.0};
  // q and -q are the same rotation; keeping w non-negative gives each rotation one spelling, so
  // the identity compare in placeNode works.
  if (w < 0.0) x = -x, y = -y, z = -z, w = -w;
  // Rounding leaves traces such as 6e-17 where a turn by a multiple of 90 degrees has a
  // zero; they are written as zeros (adding 0 also turns -0 into 0).
  std::vector<double> q = {x / len, y / len, z / len, w / len};
  for (double& c : q) c = std::abs(c) < 1e-12 ? 0.0 : c + 0.0;
  return q;
}

// Percent-encodes a relative path for a URI, keeping its slashes.
std::string uriOf(const fs::path& relative) {
  // generic_string uses forward slashes on every platform before encoding. Every other byte,
  // including each byte of a UTF-8 sequence, becomes %XX, so "tex/my file.png" becomes
  // "tex/my%20file.png".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (unsigned char c : relative.generic_string()) {
    if (std::isalnum(c) || std::strchr("-._~/", c)) {
      uri += char(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// The bytes are copied from the string the host reads into, so the file is held twice for a
// moment.
bool readFile(const fs::path& path, std::vector<unsigned char>& out) {
  std::string bytes;
  if (!readWholeFile(Filename(path.string()), &bytes)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

// Only the PNG signature and the JPEG start-of-image marker are checked; nullptr sends textureOf
// to conversion through the host bitmap.
const char* pictureMimeType(const std::vector<unsigned char>& bytes) {
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= sizeof(kPng) && std::memcmp(bytes.data(), kPng, sizeof(kPng)) == 0) return "image/png";
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return "image/jpeg";
  return nullptr;
}

// A picture the host reads (TIFF) as PNG bytes; false when it reads none.
bool pictureAsPng(const fs::path& path, std::vector<unsigned char>& out) {
  BaseBitmap* bitmap = BaseBitmap::alloc();
  // An allocation failure is thrown so that exportGltf reports it as out of memory.
  if (!bitmap) throw std::bad_alloc();
  const bool read = bitmap->init(Filename(path.string())) == kImageOk;
  // The size is read even after a failed init, but it is used only when the picture was read.
  const int32_t width = bitmap->getBw(), height = bitmap->getBh();
  std::vector<unsigned char> rgba;
  if (read) {
    // Rows are packed top to bottom with four bytes per pixel, the layout the PNG_FORMAT_RGBA
    // write below expects with a row stride of 0.
    rgba.resize(4 * size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const Pixel p = bitmap->getPixel(x, y);
        unsigned char* at = &rgba[4 * (size_t(y) * size_t(width) + size_t(x))];
        at[0] = p.r, at[1] = p.g, at[2] = p.b, at[3] = p.a;
      }
    }
  }
  // Freed on both paths before any return, once the pixels are copied out.
  BaseBitmap::free(bitmap);
  if (!read) return false;
  // libpng's simplified API needs version set and the rest zeroed, which the value initialisation
  // does.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call, with no buffer, only reports the size needed; the second call writes into a
  // buffer of that size.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return false;
  out.resize(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return false;
  // Trimmed to the number of bytes actually written.
  out.resize(size);
  return true;
}

// Builds the tinygltf model of one document for one output file. Caches keyed by object, material,
// file and tiling keep each glTF mesh, material, texture, light and camera to one copy. build must
// be called once, since it moves the model out.
class Exporter {
 public:
  // warn is kept by reference, so the caller's function must live as long as the exporter, as it
  // does in exportGltf.
  Exporter(const BaseDocument& document, const fs::path& out, bool binary,
           const std::function<void(const String&)>& warn)
      : document_(document), out_(out), binary_(binary), warn_(warn) {}

  // The unit is the project scale times the metres of its unit: centimetres at scale 1 give 0.01,
  // and metres at scale 2 give 2. Every length written is multiplied by it. Each top-level object
  // becomes a root node of the single scene, and the scene's extras record the document, unit and
  // view camera.
  tinygltf::Model build() {
    const HostValue* setting = document_.getSettings().getValue(kDocumentProjectScale);
    // dynamic_cast makes a custom value of any other type count as absent, so the default
    // UnitScaleData is used.
    const auto* scale = setting ? dynamic_cast<const UnitScaleData*>(setting->getCustom()) : nullptr;
    const UnitScaleData units = scale ? *scale : UnitScaleData();
    unit_ = units.scale * unitMetres(units.unit);
    // Written as a negated test so that NaN, zero and negative units all fall back.
    if (!(unit_ > 0.0) || !std::isfinite(unit_)) {
      warn("the document's unit is not valid; centimetres are taken");
      unit_ = 0.01;
    }

    model_.asset.version = "2.0";
    model_.asset.generator = "talvo";
    // Buffer 0 must exist before any addView appends to it; it is dropped again at the end if
    // nothing was written into it.
    model_.buffers.emplace_back();
    model_.defaultScene = 0;
    model_.scenes.emplace_back();
    tinygltf::Scene& scene = model_.scenes.back();
    scene.name = stringFromUtf8(document_.getDocumentName());
    // Top-level objects start shown and with no inherited texture tag.
    for (const BaseObject* o = document_.getFirstObject(); o; o = o->getNext()) {
      const int node = addNode(*o, true, nullptr);
      model_.scenes[0].nodes.push_back(node);
    }

    Value::Object extras;
    extras.emplace("document", Value(stringFromUtf8(document_.getDocumentName())));
    extras.emplace("unit", Value(std::string(unitName(units.unit))));
    extras.emplace("unitScale", Value(units.scale));
    // firstNode_ holds the first node made for each object, so a view camera seen only through
    // instances still resolves to one node; a camera with no node gets no "viewCamera".
    if (const BaseObject* camera = document_.getActiveBaseDraw()->getSceneCamera(&document_)) {
      const auto it = firstNode_.find(camera->getId());
      if (it != firstNode_.end()) extras.emplace("viewCamera", Value(it->second));
    }
    model_.scenes[0].extras = Value(std::move(extras));
    // Declared only when at least one material wrote a texture transform.
    if (usesTextureTransform_) model_.extensionsUsed.push_back("KHR_texture_transform");
    // A buffer with no bytes is left out of the model.
    if (model_.buffers[0].data.empty()) model_.buffers.clear();
    // The model is moved out and the exporter's copy is left empty, so a second call would not
    // rebuild it.
    return std::move(model_);
  }

 private:
  void warn(const String& line) {
    // Without a callback, warnings are dropped.
    if (warn_) warn_(line);
  }

  // Whether the host shows an object, given whether it shows the object's parent: its
  // render mode, or its parent's when undefined.
  static bool shown(const BaseObject& o, bool parentShown) {
    // A mode that is neither on nor off inherits: a child left undefined under a hidden parent is
    // hidden, while a child set on is shown even under a hidden parent.
    const int32_t mode = o.getRenderMode();
    return mode == kModeOn ? true : mode == kModeOff ? false : parentShown;
  }

  // The node of an object and its subtree; its index. `texture` is the texture tag the
  // object takes its material from when it has none of its own: its parent's.
  int addNode(const BaseObject& o, bool parentShown, const BaseTag* texture) {
    const bool visible = shown(o, parentShown);
    // The index is taken before the node is added. Recursion below appends to model_.nodes and may
    // move it, so the node is reached by index each time and never through a kept reference.
    const int index = int(model_.nodes.size());
    // emplace keeps the first node of an object; later nodes for the same object made through
    // instances do not replace it.
    firstNode_.emplace(o.getId(), index);
    model_.nodes.emplace_back();
    model_.nodes[size_t(index)].name = stringFromUtf8(o.getName());
    placeNode(model_.nodes[size_t(index)], o);
    model_.nodes[size_t(index)].extras = extrasOf(o, visible);
    // Worked out before the children are visited, so they inherit this object's material rather
    // than only its parent's.
    texture = textureTagOf(o, texture);
    // A hidden object still gets its node, marked hidden in its extras, and its subtree, but no
    // mesh, light or camera.
    if (visible) addContent(index, o, texture);
    for (const BaseObject* child = o.getDown(); child; child = child->getNext()) {
      const int c = addNode(*child, visible, texture);
      model_.nodes[size_t(index)].children.push_back(c);
    }
    return index;
  }

  // The texture tag whose material an object shows: its last one that links a material,
  // else the one it inherits.
  const BaseTag* textureTagOf(const BaseObject& o, const BaseTag* inherited) const {
    // Walking backwards makes the last fitting tag win; a tag whose link finds no material is
    // skipped, and the one before it is tried.
    for (auto it = o.tags().rbegin(); it != o.tags().rend(); ++it) {
      if ((*it)->getType() != kTagTexture) continue;
      const HostValue* link = (*it)->getData().getValue(kTextureTagMaterial);
      if (link && linkedMaterial(*link, &document_)) return *it;
    }
    return inherited;
  }

  // What the node of a shown object shows: its mesh, light or camera; for an instance,
  // what the linked object shows, with its children's nodes below.
  void addContent(int index, const BaseObject& o, const BaseTag* texture) {
    switch (o.getType()) {
      case kObjectPolygon:
        // materialOf gives -1 for no material, and meshOf gives -1 for an object without polygons,
        // which leaves the node without a mesh.
        if (const int mesh = meshOf(static_cast<const PolygonObject&>(o), materialOf(texture)); mesh >= 0)
          model_.nodes[size_t(index)].mesh = mesh;
        break;
      case kObjectLight: {
        Value::Object light;
        // The node refers to the light by index through the extension, as {"light": index}.
        light.emplace("light", Value(lightOf(o)));
        model_.nodes[size_t(index)].extensions.emplace("KHR_lights_punctual", Value(std::move(light)));
        break;
      }
      case kObjectCamera:
        model_.nodes[size_t(index)].camera = cameraOf(o);
        break;
      // The instance's own node takes the linked object's content, and the linked object's
      // children become new nodes below it. They start shown because addContent runs only for
      // shown objects.
      case kObjectInstance: {
        const HostValue* link = o.getData().getValue(kInstanceObjectLink);
        const BaseObject* linked = link ? linkedObject(*link, &document_) : nullptr;
        if (!linked) break;
        // expanding_ holds the linked objects now being expanded; meeting one again, such as an
        // instance inside B that links B, would recurse without end.
        if (std::find(expanding_.begin(), expanding_.end(), linked) != expanding_.end()) {
          warn("instance \"" + o.getName() + "\" shows an object that holds it; it is left empty");
          break;
        }
        expanding_.push_back(linked);
        // The linked object's own texture tags win over the instance's.
        const BaseTag* linkedTexture = textureTagOf(*linked, texture);
        // A linked object that is itself an instance expands in turn, guarded by the same stack.
        addContent(index, *linked, linkedTexture);
        for (const BaseObject* child = linked->getDown(); child; child = child->getNext()) {
          const int c = addNode(*child, true, linkedTexture);
          model_.nodes[size_t(index)].children.push_back(c);
        }
        // Popped so that only nesting is refused: the same object may still be shown by sibling
        // instances.
        expanding_.pop_back();
        break;
      }
      default:
        break;
    }
  }

  // Position, rotation and scale of a node, mirrored into glTF's axes.
  void placeNode(tinygltf::Node& node, const BaseObject& o) {
    // Position and scale are relative to the parent, as glTF node transforms are.
    Vector position = o.getRelPos(), scale = o.getRelScale();
    if (!finite(position) || !finite(scale)) {
      warn("object \"" + o.getName() + "\" has a placement that is not a number; it is placed at its parent");
      // Resetting to the origin at scale 1 keeps the node usable rather than writing NaN into the
      // file.
      position = {};
      scale = {1.0, 1.0, 1.0};
    }
    // Adding 0 turns a negative zero into a positive one.
    if (!isZero(position))
      node.translation = {position.x * unit_ + 0.0, position.y * unit_ + 0.0, -position.z * unit_ + 0.0};
    // An identity rotation is left unset, as glTF takes it by default.
    const std::vector<double> q = mirroredQuaternion(rotationOf(o));
    if (q != std::vector<double>{0.0, 0.0, 0.0, 1.0}) node.rotation = q;
    // Scale is a ratio per axis, so it is neither multiplied by the unit nor changed by the
    // mirroring.
    if (scale.x != 1.0 || scale.y != 1.0 || scale.z != 1.0) node.scale = {scale.x, scale.y, scale.z};
  }

  // The object's rotation: its own, or, with a target tag linking another object, the
  // one that points its +Z axis at that object with its Y axis up, turned by its bank.
  Matrix rotationOf(const BaseObject& o) const {
    // A non-finite rotation counts as no rotation.
    const Vector hpb = finite(o.getRelRot()) ? o.getRelRot() : Vector{};
    const Matrix own = hpbToMatrix(hpb);
    const BaseTag* tag = o.getTag(kTagTarget);
    const HostValue* link = tag ? tag->getData().getValue(kTargetTagLink) : nullptr;
    const BaseObject* target = link ? linkedObject(*link, &document_) : nullptr;
    // A missing target, or one that links the object itself, leaves the object's own rotation.
    if (!target || target == &o) return own;
    // In the parent's frame, so that the axis points at the target whatever the parents'
    // placement.
    const Matrix parent = o.getUp() ? o.getUp()->getMg() : Matrix{};
    // The target's global position is brought into the parent's frame, where getRelPos lives, so
    // the direction is right whatever the parents' placement.
    const Matrix toParent = invert(parent);
    // Zero when the target sits exactly at the object's position, and then the object keeps its
    // own rotation.
    const Vector z = unitOf(minus(transformPoint(toParent, target->getMg().off), o.getRelPos()));
    if (isZero(z)) return own;
    // The world's +Y expressed in the parent's frame, so "up" does not tilt with a rotated parent.
    const Vector up = unitOf(transformDirection(toParent, {0.0, 1.0, 0.0}));
    Vector x = unitOf(crossOf(up, z));
    // Looking straight up or down makes up parallel to z and the cross product zero, so the
    // world's -Z is used instead. With an unrotated parent and z = (0, 1, 0), (0, 0, -1) × (0, 1,
    // 0) gives x = (1, 0, 0).
    if (isZero(x)) x = unitOf(crossOf(unitOf(transformDirection(toParent, {0.0, 0.0, -1.0})), z));
    if (isZero(x)) return own;
    Matrix look;
    look.v1 = x;
    // z and x are orthogonal unit vectors, so their cross product is already unit length and
    // completes the frame.
    look.v2 = crossOf(z, x);
    look.v3 = z;
    // Only the bank of the own rotation survives; heading and pitch are replaced by the aim at the
    // target.
    return look * hpbToMatrix({0.0, 0.0, hpb.z});
  }

  // Collects the layer path, a hidden flag and the parameters of tags that are not built in; with
  // none of them the node gets no extras.
  Value extrasOf(const BaseObject& o, bool visible) const {
    Value::Object extras;
    if (const LayerObject* layer = o.getLayerObject()) {
      String path = layer->getName();
      // Walks up the layer tree, prepending each parent, so a layer "B" under "A" gives "A/B".
      for (const LayerObject* l = layer->getUp(); l; l = l->getUp()) path = l->getName() + "/" + path;
      extras.emplace("layer", Value(stringFromUtf8(path)));
    }
    if (!visible) extras.emplace("hidden", Value(true));
    Value::Array tags;
    for (const BaseTag* tag : o.tags()) {
      // Tags the host builds in are skipped; only the others are written into "tags".
      if (builtInTagName(tag->getType())) continue;
      // Links name the linked object; identities mean nothing outside the host.
      JsonLinks links;
      // A link whose object cannot be found becomes null.
      links.save = [this](uint64_t id) -> Json {
        const BaseObject* linked = document_.findObject(id);
        return linked ? Json(stringFromUtf8(linked->getName())) : Json();
      };
      Value::Object entry;
      entry.emplace("type", Value(int(tag->getType())));
      entry.emplace("name", Value(stringFromUtf8(tag->getName())));
      entry.emplace("params", toValue(containerToJson(tag->getData(), links)));
      tags.push_back(Value(std::move(entry)));
    }
    if (!tags.empty()) extras.emplace("tags", Value(std::move(tags)));
    // An empty Value makes tinygltf write no extras for the node.
    return extras.empty() ? Value() : Value(std::move(extras));
  }

  // --- meshes ------------------------------------------------------------------------

  // The mesh of a polygon object with a material; -1 when it has no polygons.
  int meshOf(const PolygonObject& o, int material) {
    // The same polygon object shown with another material, for example through instances, gets a
    // mesh of its own; the same pair reuses one.
    const auto key = std::make_pair(o.getId(), material);
    if (const auto it = meshes_.find(key); it != meshes_.end()) return it->second;
    gltf::MeshData data;
    // A failed build is reported as out of memory through the bad_alloc that exportGltf catches.
    if (!gltf::buildMesh(o, unit_, data)) throw std::bad_alloc();
    if (data.skippedPolygons > 0)
      warn("object \"" + o.getName() + "\": " + int32ToString(data.skippedPolygons) +
           " polygons name points it does not have; they are left out");
    if (data.uvwIgnored)
      warn("object \"" + o.getName() + "\": its UVW tag does not fit its polygons; no UVs");
    if (data.normalsIgnored)
      warn("object \"" + o.getName() + "\": its normal tag does not fit its polygons; normals are computed");
    // -1 is cached too, so an object without polygons is built once however often it is shown.
    int mesh = -1;
    if (!data.indices.empty()) {
      tinygltf::Primitive primitive;
      primitive.mode = TINYGLTF_MODE_TRIANGLES;
      primitive.material = material;
      const int count = data.vertexCount();
      // POSITION takes its bounds from the mesh data as three values each; glTF requires min and
      // max for this attribute.
      primitive.attributes["POSITION"] =
          addAccessor(data.positions.data(), data.positions.size() * sizeof(float), count, TINYGLTF_TYPE_VEC3,
                      TINYGLTF_TARGET_ARRAY_BUFFER, {data.min, data.min + 3}, {data.max, data.max + 3});
      // Normals are always written, computed when the normal tag does not fit.
      primitive.attributes["NORMAL"] = addAccessor(data.normals.data(), data.normals.size() * sizeof(float),
                                                   count, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
      if (!data.uvs.empty())
        primitive.attributes["TEXCOORD_0"] =
            addAccessor(data.uvs.data(), data.uvs.size() * sizeof(float), count, TINYGLTF_TYPE_VEC2,
                        TINYGLTF_TARGET_ARRAY_BUFFER);
      // Each mesh has one triangle primitive, with indices sized by its vertex count.
      primitive.indices = addIndices(data.indices, count);
      mesh = int(model_.meshes.size());
      model_.meshes.emplace_back();
      model_.meshes.back().name = stringFromUtf8(o.getName());
      model_.meshes.back().primitives.push_back(std::move(primitive));
    }
    meshes_.emplace(key, mesh);
    return mesh;
  }

  // Appends bytes to the buffer at a four-byte boundary, as a buffer view.
  int addView(const void* bytes, size_t size, int target) {
    // Every view starts at a multiple of four, which float accessors need. A buffer of 10 bytes is
    // padded with zeros to 12, and the view starts at 12.
    std::vector<unsigned char>& buffer = model_.buffers[0].data;
    buffer.resize((buffer.size() + 3) & ~size_t(3), 0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = size;
    view.target = target;
    // Offsets, not pointers, are stored, so growing the buffer later leaves earlier views valid.
    buffer.insert(buffer.end(), static_cast<const unsigned char*>(bytes),
                  static_cast<const unsigned char*>(bytes) + size);
    model_.bufferViews.push_back(std::move(view));
    return int(model_.bufferViews.size() - 1);
  }

  // size is in bytes and count in elements: 100 vertices give count 100 and 1200 bytes for VEC3.
  int addAccessor(const float* values, size_t size, int count, int type, int target,
                  std::vector<double> min = {}, std::vector<double> max = {}) {
    tinygltf::Accessor accessor;
    accessor.bufferView = addView(values, size, target);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.count = size_t(count);
    accessor.type = type;
    accessor.minValues = std::move(min);
    accessor.maxValues = std::move(max);
    model_.accessors.push_back(std::move(accessor));
    return int(model_.accessors.size() - 1);
  }

  // Indices as 16-bit integers where the vertices allow it (65535 itself is not allowed).
  int addIndices(const std::vector<uint32_t>& indices, int vertexCount) {
    tinygltf::Accessor accessor;
    // With at most 65535 vertices the largest index is 65534, so 16 bits hold every index and
    // 65535 never appears; 65536 vertices need 32 bits.
    if (vertexCount <= 65535) {
      // Each index is narrowed on copy; the vertex-count test above keeps them all in range.
      std::vector<uint16_t> narrow(indices.begin(), indices.end());
      accessor.bufferView = addView(narrow.data(), narrow.size() * 2, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
      accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    } else {
      accessor.bufferView = addView(indices.data(), indices.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
      accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    }
    accessor.count = indices.size();
    accessor.type = TINYGLTF_TYPE_SCALAR;
    model_.accessors.push_back(std::move(accessor));
    return int(model_.accessors.size() - 1);
  }

  // --- materials and textures --------------------------------------------------------

  // The glTF material of a texture tag: one per material and tiling; -1 for none.
  int materialOf(const BaseTag* tag) {
    const HostValue* link = tag ? tag->getData().getValue(kTextureTagMaterial) : nullptr;
    const BaseMaterial* material = link ? linkedMaterial(*link, &document_) : nullptr;
    if (!material) return -1;
    // Missing tiling lengths count as 1, which writes no texture transform.
    double lengthX = tag->getData().getReal(kTextureTagLengthX, 1.0);
    double lengthY = tag->getData().getReal(kTextureTagLengthY, 1.0);
    // Zero or non-finite lengths are taken as 1 so that 1 / length in addMaterial stays finite;
    // negative lengths are kept.
    if (!std::isfinite(lengthX) || lengthX == 0.0) lengthX = 1.0;
    if (!std::isfinite(lengthY) || lengthY == 0.0) lengthY = 1.0;
    // Tiling is part of the key because it is written into the material's texture transform. The
    // doubles are compared exactly, so only equal lengths share a material.
    const auto key = std::make_tuple(material->getId(), lengthX, lengthY);
    if (const auto it = materials_.find(key); it != materials_.end()) return it->second;
    const int index = addMaterial(*material, lengthX, lengthY);
    materials_.emplace(key, index);
    return index;
  }

  // The material starts non-metallic and fully rough. Base colour comes from the colour channel,
  // opacity from the transparency channel, and masking from the alpha channel only when that
  // channel shows the colour picture.
  int addMaterial(const BaseMaterial& m, double lengthX, double lengthY) {
    tinygltf::Material g;
    g.name = stringFromUtf8(m.getName());
    g.doubleSided = true;  // the host renders both sides of a polygon
    g.pbrMetallicRoughness.metallicFactor = 0.0;
    g.pbrMetallicRoughness.roughnessFactor = 1.0;
    const Container& params = m.getData();
    const BaseChannel* colorChannel = m.getChannel(kChannelColor);
    const Container color = colorChannel ? colorChannel->getData() : Container();
    // Colour counts as on unless the material turns it off; with it off the base colour is black.
    const bool useColor = params.getInt32(kMaterialUseColor, 1) != 0;
    const double brightness = color.getReal(kChannelDataBrightness, 1.0);
    const Filename colorFile = textureFileOf(m, color);
    int texture = -1;
    fs::path colorPath;
    if (useColor && !colorFile.empty()) {
      colorPath = findTexture(colorFile, color.getFilename(kChannelDataSuggestedFolder));
      texture = textureOf(colorPath, colorFile, m.getName());
    }
    Vector rgb{0.0, 0.0, 0.0};
    if (useColor) {
      // With a picture the factor is white times brightness, so brightness 1 leaves the picture's
      // colours as they are. Without one, colour (1, 0.5, 0) at brightness 0.5 gives (0.5, 0.25,
      // 0), and an unset colour is 0.8 grey.
      const Vector c =
          texture >= 0 ? Vector{1.0, 1.0, 1.0} : color.getVector(kChannelDataColor, {0.8, 0.8, 0.8});
      rgb = {c.x * brightness, c.y * brightness, c.z * brightness};
    }
    double alpha = 1.0;
    if (params.getInt32(kMaterialUseTransparency) == 1) {
      const BaseChannel* channel = m.getChannel(kChannelTransparency);
      // A channel's data comes as a copy: kept here while its value is read.
      const Container data = channel ? channel->getData() : Container();
      const HostValue* amount = data.getValue(kChannelDataBrightness);
      // The channel's brightness, or the material's transparency brightness.
      const double t = amount ? amount->getReal() : params.getReal(kMaterialTransparencyBrightness, 0.0);
      // Transparency 0.25 gives alpha 0.75 and blending; 0 leaves the material opaque, and values
      // outside 0 to 1 are clamped first.
      alpha = 1.0 - clamp01(t);
      if (alpha < 1.0) g.alphaMode = "BLEND";
    }
    // glTF takes alpha only from the base colour picture, so an alpha channel is used only when
    // its picture resolves to the same file as the colour one.
    if (params.getInt32(kMaterialUseAlpha) == 1) {
      const BaseChannel* channel = m.getChannel(kChannelAlpha);
      const Container data = channel ? channel->getData() : Container();
      const Filename alphaFile = textureFileOf(m, data);
      if (!alphaFile.empty()) {
        if (texture >= 0 &&
            findTexture(alphaFile, data.getFilename(kChannelDataSuggestedFolder)) == colorPath) {
          // Blending set by transparency is kept over masking.
          if (g.alphaMode != "BLEND") g.alphaMode = "MASK";
        } else {
          warn("material \"" + m.getName() + "\": its alpha picture is not its colour picture; no alpha");
        }
      }
    }
    g.pbrMetallicRoughness.baseColorFactor = {clamp01(rgb.x), clamp01(rgb.y), clamp01(rgb.z), alpha};
    if (texture >= 0) {
      tinygltf::TextureInfo& info = g.pbrMetallicRoughness.baseColorTexture;
      info.index = texture;
      // A tiling length of 0.5 gives a UV scale of 2, so the picture repeats twice across the same
      // UVs.
      if (lengthX != 1.0 || lengthY != 1.0) {
        Value::Object transform;
        transform.emplace("scale", Value(Value::Array{Value(1.0 / lengthX), Value(1.0 / lengthY)}));
        info.extensions.emplace("KHR_texture_transform", Value(std::move(transform)));
        usesTextureTransform_ = true;
      }
    }
    model_.materials.push_back(std::move(g));
    return int(model_.materials.size() - 1);
  }

  // The picture file of a channel: its texture's file name, or the file of the bitmap
  // shader its texture links (through filter shaders); empty for none.
  static Filename textureFileOf(const BaseMaterial& m, const Container& channel) {
    // The texture parameter is either a file name itself or a link to a shader.
    const HostValue* texture = channel.getValue(kChannelDataTexture);
    if (!texture) return {};
    if (texture->type() == kValueFilename) return texture->getFilename();
    const BaseShader* shader = linkedShader(*texture, &m);
    // At most 16 steps, so a chain of filter links that loops back ends with an empty name.
    for (int depth = 0; shader && depth < 16; ++depth) {
      if (shader->getType() == kShaderBitmap) return shader->getData().getFilename(kBitmapShaderFile);
      const HostValue* link = shader->getData().getValue(kFilterShaderLink);
      // Any shader that is neither a bitmap nor a linking filter ends the walk.
      shader = shader->getType() == kShaderFilter && link ? linkedShader(*link, &m) : nullptr;
    }
    return {};
  }

  // Where a texture file is: its name when that is a path, else in the suggested folder,
  // the document's folder or the "tex" folder in it; empty when none holds it.
  fs::path findTexture(const Filename& name, const Filename& folder) const {
    // For "wood.png" in a document saved in folder D, the suggested folder is tried first, then
    // D/wood.png, then D/tex/wood.png.
    const fs::path file(name.string());
    std::vector<fs::path> places;
    if (file.is_absolute()) {
      places.push_back(file);
    } else {
      if (!folder.empty()) places.push_back(fs::path(folder.string()) / file);
      const fs::path documentFolder(document_.getDocumentPath().string());
      if (!documentFolder.empty()) {
        places.push_back(documentFolder / file);
        places.push_back(documentFolder / "tex" / file);
      }
    }
    for (const fs::path& p : places) {
      // The error_code overloads make an unreadable place count as missing instead of throwing.
      std::error_code ec;
      // The absolute, normalised path is the key in textures_ and the value addMaterial compares
      // colour and alpha pictures by, so two spellings of one file agree.
      if (fs::is_regular_file(p, ec)) return fs::absolute(p, ec).lexically_normal();
    }
    return {};
  }

  // The glTF texture of a picture file, made once per file; -1 when it is missing or no
  // picture glTF can hold.
  int textureOf(const fs::path& path, const Filename& name, const String& material) {
    // An empty path is what findTexture returns when no place holds the file.
    if (path.empty()) {
      warn("material \"" + material + "\": texture " + name.string() +
           " not found; the material has no texture");
      return -1;
    }
    // Failures are cached as -1 too, so each missing or unreadable picture is warned about once.
    if (const auto it = textures_.find(path.string()); it != textures_.end()) return it->second;
    int texture = -1;
    std::vector<unsigned char> bytes;
    if (!readFile(path, bytes)) {
      warn("texture " + path.string() + " cannot be read; the material has no texture");
    } else {
      tinygltf::Image image;
      image.name = stringFromUtf8(path.filename().string());
      const char* mime = pictureMimeType(bytes);
      // A .gltf file refers to PNG and JPEG pictures where they are; a .glb embeds their bytes
      // unchanged.
      if (mime && !binary_) {
        std::error_code ec;
        // Relative to the output's folder: output /p/out/a.gltf and picture /p/tex/w.png give
        // "../tex/w.png". When no relative path can be made, the absolute path is encoded instead.
        const fs::path relative = fs::relative(path, fs::absolute(out_, ec).parent_path(), ec);
        image.uri = uriOf(ec || relative.empty() ? path : relative);
      } else if (mime) {
        image.mimeType = mime;
        image.bufferView = addView(bytes.data(), bytes.size(), 0);
      } else if (std::vector<unsigned char> png; pictureAsPng(path, png)) {
        image.mimeType = "image/png";
        image.bufferView = addView(png.data(), png.size(), 0);
      } else {
        warn("texture " + path.string() + " is no PNG, JPEG or TIFF picture; the material has no texture");
      }
      // A picture that yields neither a URI nor bytes gets no texture and stays -1.
      if (!image.uri.empty() || image.bufferView >= 0) {
        // All textures share sampler 0, made with the first texture: linear, mipmapped and
        // repeating, so tiling scales above 1 wrap.
        if (model_.samplers.empty()) {
          tinygltf::Sampler sampler;
          sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
          sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
          sampler.wrapS = sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
          model_.samplers.push_back(sampler);
        }
        model_.images.push_back(std::move(image));
        tinygltf::Texture t;
        t.source = int(model_.images.size() - 1);
        t.sampler = 0;
        model_.textures.push_back(t);
        texture = int(model_.textures.size() - 1);
      }
    }
    textures_.emplace(path.string(), texture);
    return texture;
  }

  // --- lights and cameras ------------------------------------------------------------

  int lightOf(const BaseObject& o) {
    // One glTF light per light object, however many nodes show it.
    if (const auto it = lights_.find(o.getId()); it != lights_.end()) return it->second;
    const Container& p = o.getData();
    const int32_t kind = p.getInt32(kLightType, 0);
    tinygltf::Light light;
    light.name = stringFromUtf8(o.getName());
    light.type = punctualType(kind);
    const Vector color = p.getVector(kLightColor, {1.0, 1.0, 1.0});
    light.color = {clamp01(color.x), clamp01(color.y), clamp01(color.z)};
    // A negative or non-finite brightness gives 0.
    const double brightness = std::max(
        0.0, std::isfinite(p.getReal(kLightBrightness, 1.0)) ? p.getReal(kLightBrightness, 1.0) : 0.0);
    // The host distance in document units, turned into metres.
    const double falloff = p.getReal(kLightFalloffDistance, 0.0) * unit_;
    // A range is written only when falloff is on and its distance is a positive finite number.
    const bool hasRange = p.getInt32(kLightFalloff, 0) != 0 && falloff > 0.0 && std::isfinite(falloff);
    if (light.type == "directional") {
      light.intensity = brightness;
    } else {
      const double distance = hasRange ? falloff : kNoFalloffDistance;
      // Brightness 1 without falloff gives intensity 100; with a 500 cm falloff it gives 25, and
      // the range is 5 m.
      light.intensity = brightness * distance * distance;
      if (hasRange) light.range = falloff;
    }
    if (light.type == "spot") {
      // A missing or non-finite angle takes the preset.
      auto angle = [&](int32_t id, double preset) {
        const double a = p.getReal(id, preset);
        return std::isfinite(a) ? a : preset;
      };
      // The host gives whole cones and glTF wants half-angles; the outer one is kept between 1e-4
      // and pi/2.
      const double outer =
          std::clamp(angle(kLightOuterAngle, kDefaultSpotOuter) / 2.0, 1e-4, std::numbers::pi / 2);
      light.spot.outerConeAngle = outer;
      // The inner half-angle is kept below the outer one, so an inner cone wider than the outer
      // becomes 0.999 of it.
      light.spot.innerConeAngle = std::clamp(angle(kLightInnerAngle, 0.0) / 2.0, 0.0, outer * 0.999);
    }
    Value::Object extras;
    // The host kind is kept, since several kinds share one glTF type.
    extras.emplace("type", Value(int(kind)));
    light.extras = Value(std::move(extras));
    model_.lights.push_back(std::move(light));
    const int index = int(model_.lights.size() - 1);
    lights_.emplace(o.getId(), index);
    return index;
  }

  int cameraOf(const BaseObject& o) {
    // One glTF camera per camera object, however many nodes show it.
    if (const auto it = cameras_.find(o.getId()); it != cameras_.end()) return it->second;
    const Container& p = o.getData();
    auto positive = [](double v, double preset) { return v > 0.0 && std::isfinite(v) ? v : preset; };
    // Missing, zero, negative or non-finite values fall back to 36.
    const double focus = positive(p.getReal(kCameraFocus, 36.0), 36.0);
    const double width = positive(p.getReal(kCameraAperture, 36.0), 36.0);
    tinygltf::Camera camera;
    camera.name = stringFromUtf8(o.getName());
    camera.type = "perspective";
    camera.perspective.aspectRatio = kFilmAspect;
    // The defaults give a frame height of 24 and yfov = 2 atan(24 / 72), about 0.6435 rad or 36.9
    // degrees.
    camera.perspective.yfov = 2.0 * std::atan(width / kFilmAspect / (2.0 * focus));
    camera.perspective.znear = kCameraNear;
    camera.perspective.zfar = kCameraFar;
    model_.cameras.push_back(std::move(camera));
    const int index = int(model_.cameras.size() - 1);
    cameras_.emplace(o.getId(), index);
    return index;
  }

  const BaseDocument& document_;
  // Used only to make picture URIs relative to the output file's folder.
  fs::path out_;
  // True for .glb: pictures are embedded rather than referred to by URI.
  bool binary_;
  // A reference to the caller's callback; warn checks that it is set before calling it.
  const std::function<void(const String&)>& warn_;
  // Metres per document unit, set by build before any length is converted.
  double unit_ = 0.01;
  tinygltf::Model model_;
  std::unordered_map<uint64_t, int> firstNode_;     // object → its first node
  std::map<std::pair<uint64_t, int>, int> meshes_;  // polygon object and material → mesh, -1 for none
  // light object → light index
  std::unordered_map<uint64_t, int> lights_;
  // camera object → camera index
  std::unordered_map<uint64_t, int> cameras_;
  std::map<std::tuple<uint64_t, double, double>, int> materials_;  // material and tiling
  std::unordered_map<std::string, int> textures_;                  // picture file → texture
  std::vector<const BaseObject*> expanding_;                       // instances being shown
  // Set by addMaterial so that build declares the extension.
  bool usesTextureTransform_ = false;
};

// tinygltf asks to write images it holds the pixels of; the export gives it none.
bool keepImageUri(const std::string*, const std::string*, const tinygltf::Image*, bool, std::string*, void*) {
  // Every image already has a URI or a buffer view here, so nothing is handed back for tinygltf to
  // write.
  return false;
}

}  // namespace

bool isGltfFileName(const Filename& name) {
  // Compared without regard to case, so "Scene.GLB" counts as a glTF name.
  std::string extension = fs::path(name.string()).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == ".glb" || extension == ".gltf";
}

bool exportGltf(const BaseDocument& document, const Filename& name, String* outError,
                const std::function<void(const String&)>& warn) {
  // Records the reason when the caller asked for one, and gives the false that exportGltf returns.
  auto fail = [&](const String& why) {
    if (outError) *outError = why;
    return false;
  };
  if (!isGltfFileName(name)) return fail("not a .glb or .gltf file name: " + name.string());
  const fs::path out(name.string());
  std::string extension = out.extension().string();
  // Only ".glb" is four characters long with a 'b' last, so ".gltf" is text and ".GLB" is binary.
  const bool binary = extension.size() == 4 && std::tolower(static_cast<unsigned char>(extension[3])) == 'b';
  try {
    Exporter exporter(document, out, binary, warn);
    // Building may throw; allocation failures and other exceptions are turned into error texts by
    // the handlers below.
    const tinygltf::Model model = exporter.build();
    // Lengths in a .glb, and those of buffers, are 32-bit.
    if (!model.buffers.empty() && model.buffers[0].data.size() > kLargestBuffer)
      return fail("the document's geometry and pictures are larger than a glTF buffer can hold (4 GiB)");
    // The host's file writes whole or not at all: a failed export leaves no file.
    BaseFile file;
    // The file is opened only after the model is built and its size is checked.
    if (!file.open(name, FileMode::write)) return fail(file.getErrorText());
    FileStreamBuffer buffer(file);
    std::ostream stream(&buffer);
    tinygltf::TinyGLTF writer;
    writer.SetImageWriter(keepImageUri, nullptr);
    // The two flags are pretty printing and binary output: a .gltf is written as indented JSON,
    // and a .glb as one binary file holding its buffer.
    const bool written = writer.WriteGltfSceneToStream(&model, stream, !binary, binary);
    // Any failure writing through the buffer shows in the stream state checked next.
    stream.flush();
    if (!written || !stream || file.getError() != kFileOk) {
      // Discarding leaves no partial file behind.
      file.discard();
      return fail("cannot write " + out.string() + ": " + std::strerror(errno));
    }
    // Closing can still fail, and only then does the file reach its place.
    if (!file.close()) return fail(file.getErrorText());
    return true;
  } catch (const std::bad_alloc&) {
    // Raised by the host bitmap allocation, by buildMesh failures and by any allocation while
    // building or writing.
    return fail("out of memory while exporting");
  } catch (const std::exception& e) {
    // Any other exception from building or writing ends the export with its message.
    return fail(String("the export failed: ") + e.what());
  }
}

}  // namespace host
