// The built-in mapping contents as data: one table of building steps, walked in order.
// The order decides the layout of the maps and so the order in which parameters are
// applied.
#include <cstdint>

#include "talvo_import_xmlmap.h"

namespace talvo {
namespace {

// A default as data: the host value it becomes.
struct Default {
  // Kind picks which fields toValue reads: integer reads integer, real reads x, vector reads x, y
  // and z, text reads text, and none and emptyFile read no field at all.
  enum class Kind : uint8_t { none, integer, real, vector, text, emptyFile };
  Kind kind = Kind::none;
  // Read only for Kind::integer; the other helpers leave it 0 so that positional initialisation
  // can reach the fields after it.
  int32_t integer = 0;
  // x holds the value of a real as well as the first component of a vector, so real(0.5) stores
  // 0.5 in x and leaves y and z at 0.0.
  double x = 0.0, y = 0.0, z = 0.0;
  // Points at a literal of the table; toValue passes it to HostValue::string only when kind is
  // text, so it stays nullptr for every other kind.
  const char* text = nullptr;
};

// The helpers build the aggregate positionally, which is why each passes zeros for the fields
// before its own: text(v) gives kind, 0, 0.0, 0.0, 0.0 and then v.
constexpr Default none() {
  return {};
}
// integer(40) gives {Kind::integer, 40}; x, y, z and text keep their member defaults.
constexpr Default integer(int32_t v) {
  return {Default::Kind::integer, v};
}
// The leading 0 fills integer, so the double lands in x, the field toValue reads for a real.
constexpr Default real(double v) {
  return {Default::Kind::real, 0, v};
}
constexpr Default vector(double x, double y, double z) {
  return {Default::Kind::vector, 0, x, y, z};
}
constexpr Default text(const char* v) {
  return {Default::Kind::text, 0, 0.0, 0.0, 0.0, v};
}
// No file name, but still a file-name value: toValue turns it into HostValue::filename of a
// default host::Filename rather than an empty value, so the light's File row (type code 13)
// carries a file value.
constexpr Default noFile() {
  return {Default::Kind::emptyFile};
}

// Converts a table default each time its row is applied; e.g. vector(1.0, 1.0, 1.0) becomes
// HostValue::vector({1.0, 1.0, 1.0}) and text("cd") a string value.
host::HostValue toValue(const Default& d) {
  switch (d.kind) {
    case Default::Kind::none:
      // none() rows, such as the shader's Knots, carry no value; the empty HostValue is what they
      // produce.
      return {};
    case Default::Kind::integer:
      return host::HostValue::integer(d.integer);
    case Default::Kind::real:
      return host::HostValue::real(d.x);
    case Default::Kind::vector:
      return host::HostValue::vector({d.x, d.y, d.z});
    case Default::Kind::text:
      return host::HostValue::string(d.text);
    case Default::Kind::emptyFile:
      return host::HostValue::filename(host::Filename());
  }
  // Reached only if kind holds a value outside the six enumerators, which none of the helpers
  // produce; it then yields an empty value.
  return {};
}

// One building operation of XmlMapper, applied to the map or record that the latest
// step of the level above made.
//   step            name      a         b          value
//   enumMap         -         -         -          -
//   enumValueMap    -         code      -          -
//   enumValue       word      value     -          -
//   lightChannelMap -         -         -          -
//   lightChannel    channel   -         -          -
//   lightParam      param     c4dId     typeCode   default
//   shaderMaps      -         -         -          -
//   shaderMap       kind      shaderId  parentId   -
//   shaderParam     param     c4dId     typeCode   default
//   defaultMap      -         -         -          -
//   defaultValues   setting   shaderId  -          -
//   defaultParam    param     -         -          default
enum class Step : uint8_t {
  // The steps come in four groups of three: a step that creates a map, one that opens a child of
  // it, and one that fills the newest child; the table above tells which Entry fields each reads.
  enumMap,
  enumValueMap,
  enumValue,
  lightChannelMap,
  lightChannel,
  lightParam,
  shaderMaps,
  shaderMap,
  shaderParam,
  defaultMap,
  defaultValues,
  defaultParam,
};

// Fields left out of a row keep their defaults: {Step::enumValue, "SmoothKnot", 2} has b 0 and a
// none default, and {Step::enumMap} has no name at all. What a and b mean depends on step.
struct Entry {
  Step step;
  // nullptr for the create steps and for enumValueMap, which is identified by its code in a alone.
  const char* name = nullptr;
  int32_t a = 0;
  int32_t b = 0;
  // Only the lightParam, shaderParam and defaultParam steps pass it on; the other steps ignore it.
  Default value = {};
};

// Rows are read top to bottom, and each child attaches to the latest row of the level above, so a
// child row must follow its parent. Type codes in the light and shader rows reuse codes of the
// enum block: Type has code 201 and default "Omni", which map 201 lists as 0. The text default
// "LightGRRGB" of the rows with code 1001 names the defaultValues setting of that name at the end,
// whose Knots text lists the two knot settings defined just before it.
constexpr Entry kContents[] = {
    // Enumerations: a word of the scene, the host integer it stands for.
    {Step::enumMap},
    {Step::enumValueMap, nullptr, 101},
    {Step::enumValue, "SmoothKnot", 2},
    {Step::enumValue, "CubicKnot", 0},
    {Step::enumValue, "CubicBias", 1},
    {Step::enumValue, "Linear Knot", 3},
    {Step::enumValue, "Linear", 4},
    {Step::enumValue, "None", 5},
    {Step::enumValue, "ExponentUp", 6},
    {Step::enumValue, "ExponentDown", 7},
    {Step::enumValueMap, nullptr, 201},
    {Step::enumValue, "Omni", 0},
    {Step::enumValue, "Spot", 1},
    {Step::enumValue, "Area", 8},
    {Step::enumValue, "Infinite", 3},
    {Step::enumValue, "IES", 9},
    {Step::enumValue, "SquareSpot", 2},
    {Step::enumValue, "Parallel", 4},
    {Step::enumValue, "ParallelSpot", 5},
    {Step::enumValue, "SquareParallelSpot", 6},
    {Step::enumValueMap, nullptr, 202},
    {Step::enumValue, "None", 0},
    {Step::enumValue, "Visible", 1},
    {Step::enumValue, "Volumetric", 2},
    {Step::enumValue, "Inverse Volumetric", 3},
    {Step::enumValueMap, nullptr, 203},
    {Step::enumValue, "Disc", 0},
    {Step::enumValue, "Rectangle", 1},
    {Step::enumValue, "Sphere", 2},
    {Step::enumValue, "Cylinder", 3},
    {Step::enumValue, "Cube", 4},
    {Step::enumValue, "Hemisphere", 5},
    {Step::enumValue, "Line", 7},
    {Step::enumValue, "PCylinder", 8},
    {Step::enumValue, "ObjectSpline", 6},
    {Step::enumValueMap, nullptr, 204},
    {Step::enumValue, "None", 0},
    {Step::enumValue, "Soft", 1},
    {Step::enumValue, "Hard", 2},
    {Step::enumValue, "Area", 3},
    {Step::enumValueMap, nullptr, 205},
    {Step::enumValue, "None", 0},
    {Step::enumValue, "InverseSquare", 10},
    {Step::enumValue, "Linear", 8},
    {Step::enumValue, "Step", 5},
    {Step::enumValue, "InverseSquareClamped", 7},
    {Step::enumValueMap, nullptr, 206},
    {Step::enumValue, "lm", 0},
    {Step::enumValue, "cd", 1},
    {Step::enumValue, "lx", 2},
    {Step::enumValueMap, nullptr, 207},
    {Step::enumValue, "None", 0},
    {Step::enumValue, "Linear", 1},
    {Step::enumValue, "Inverse", 2},
    {Step::enumValue, "InverseSquare", 3},
    {Step::enumValue, "InverseCubic", 4},
    {Step::enumValue, "Step", 5},
    {Step::enumValueMap, nullptr, 208},
    {Step::enumValue, "None", 0},
    {Step::enumValue, "Illumination", 1},
    {Step::enumValue, "VisibleLight", 2},
    {Step::enumValue, "Both", 3},
    {Step::enumValueMap, nullptr, 209},
    {Step::enumValue, "Noise", 0},
    {Step::enumValue, "SoftTurbulence", 1},
    {Step::enumValue, "HardTurbulence", 2},
    {Step::enumValue, "WavyTurbulence", 3},
    {Step::enumValueMap, nullptr, 210},
    {Step::enumValue, "250", 0},
    {Step::enumValue, "500", 1},
    {Step::enumValue, "750", 2},
    {Step::enumValue, "1000", 3},
    {Step::enumValue, "1250", 4},
    {Step::enumValue, "1500", 5},
    {Step::enumValue, "1750", 6},
    {Step::enumValue, "2000", 7},
    {Step::enumValue, "Custom", 8},
    {Step::enumValueMap, nullptr, 211},
    {Step::enumValue, "Inactive", 0},
    {Step::enumValue, "Default", 2},
    {Step::enumValue, "CINEMAR4", 3},
    {Step::enumValue, "WideAngle", 4},
    {Step::enumValue, "ZOOM", 5},
    {Step::enumValue, "HI8", 6},
    {Step::enumValue, "Camcorder", 7},
    {Step::enumValue, "SearchLight", 8},
    {Step::enumValue, "Artifact", 9},
    {Step::enumValue, "Star1", 10},
    {Step::enumValue, "Star2", 11},
    {Step::enumValue, "Star3", 12},
    {Step::enumValue, "Purple", 13},
    {Step::enumValue, "FlashLight", 14},
    {Step::enumValue, "Sun1", 15},
    {Step::enumValue, "Sun2", 16},
    {Step::enumValue, "Grey", 17},
    {Step::enumValue, "Blue1", 18},
    {Step::enumValue, "Blue2", 19},
    {Step::enumValue, "Red", 20},
    {Step::enumValue, "YellowGreen1", 21},
    {Step::enumValue, "YellowGreen2", 22},
    {Step::enumValue, "Candle", 23},
    {Step::enumValue, "Custom", 1},
    {Step::enumValueMap, nullptr, 212},
    {Step::enumValue, "Inactive", 0},
    {Step::enumValue, "Default", 2},
    {Step::enumValue, "CINEMAR4", 3},
    {Step::enumValue, "WideAngle", 4},
    {Step::enumValue, "ZOOM", 5},
    {Step::enumValue, "HI8", 6},
    {Step::enumValue, "Camcorder", 7},
    {Step::enumValue, "SearchLight", 8},
    {Step::enumValue, "Artifact", 9},
    {Step::enumValue, "Star1", 10},
    {Step::enumValue, "Star2", 11},
    {Step::enumValue, "Star3", 12},
    {Step::enumValue, "Purple", 13},
    {Step::enumValue, "FlashLight", 14},
    {Step::enumValue, "Sun1", 15},
    {Step::enumValue, "Sun2", 16},
    {Step::enumValue, "Custom", 1},

    // Light channels: parameter, host id, type code, default.
    {Step::lightChannelMap},
    {Step::lightChannel, "GEN"},
    {Step::lightParam, "Type", 90002, 201, text("Omni")},
    {Step::lightParam, "Color", 90000, 12, vector(1.0, 1.0, 1.0)},
    {Step::lightParam, "Intensity", 90001, 5, real(1.0)},
    {Step::lightParam, "ShadowType", 90003, 204, text("None")},
    {Step::lightParam, "Visibility", 90004, 202, text("None")},
    {Step::lightParam, "NoiIlumination", 90009, 1, integer(0)},
    {Step::lightParam, "AmbientOnly", 90015, 1, integer(0)},
    {Step::lightParam, "Diffuse", 100018, 1, integer(1)},
    {Step::lightParam, "Specular", 100019, 1, integer(1)},
    {Step::lightParam, "GIIllumination", 90034, 1, integer(1)},
    {Step::lightChannel, "DET"},
    {Step::lightParam, "UseInner", 90018, 1, integer(1)},
    {Step::lightParam, "InnerAngle", 90010, 7, real(0.0)},
    {Step::lightParam, "OuterAngle", 90011, 7, real(0.5235987755982988)},
    {Step::lightParam, "AspectRatio", 90022, 3, real(1.0)},
    {Step::lightParam, "Contrast", 90021, 5, real(0.0)},
    {Step::lightParam, "ShadowCaster", 100020, 1, integer(0)},
    {Step::lightParam, "AreaShape", 100015, 203, text("Rectangle")},
    {Step::lightParam, "AreaX", 100010, 4, real(2.0)},
    {Step::lightParam, "AreaY", 100011, 4, real(2.0)},
    {Step::lightParam, "AreaZ", 100012, 4, real(2.0)},
    {Step::lightParam, "Samples", 100016, 2, integer(40)},
    {Step::lightParam, "OnlyZ", 100007, 1, integer(0)},
    {Step::lightParam, "ShowinRender", 100021, 1, integer(0)},
    {Step::lightParam, "ShowinReflection", 100022, 1, integer(0)},
    {Step::lightParam, "ShowInSpecular", 100032, 1, integer(1)},
    {Step::lightParam, "VisibilityMultiplier", 100028, 5, real(1.0)},
    {Step::lightParam, "Falloff", 90014, 205, text("None")},
    {Step::lightParam, "InfinitAngle", 100024, 7, real(0.008726646259971648)},
    {Step::lightParam, "AddGrain", 100017, 1, integer(0)},
    {Step::lightParam, "IdenticalNoise", 100029, 1, integer(0)},
    {Step::lightParam, "FalloffAngle", 100023, 7, real(3.141592653589793)},
    {Step::lightParam, "InnerRadius", 90024, 4, real(0.0)},
    {Step::lightParam, "Radius", 90025, 4, real(5.0)},
    {Step::lightParam, "UseGradient", 90019, 1, integer(0)},
    {Step::lightParam, "Color", 100025, 1001, text("LightGRRGB")},
    {Step::lightParam, "NearClip", 90027, 1, integer(0)},
    {Step::lightParam, "FarClip", 90028, 1, integer(0)},
    {Step::lightParam, "NearFrom", 90029, 4, real(0.0)},
    {Step::lightParam, "NearTo", 90030, 4, real(0.1)},
    {Step::lightParam, "FarFrom", 90031, 4, real(0.9)},
    {Step::lightParam, "FarTo", 90032, 4, real(1.0)},
    {Step::lightChannel, "VIS"},
    {Step::lightParam, "UseFalloff", 70001, 1, integer(1)},
    {Step::lightParam, "Falloff", 70004, 5, real(1.0)},
    {Step::lightParam, "UseEdgeFalloff", 70002, 1, integer(1)},
    {Step::lightParam, "EdgeFalloff", 70005, 5, real(0.5)},
    {Step::lightParam, "ColoredEdge", 70003, 1, integer(0)},
    {Step::lightParam, "InnerDistance", 70009, 4, real(0.0)},
    {Step::lightParam, "OuterDistance", 70027, 4, real(5.0)},
    {Step::lightParam, "RelativeScale", 70028, 10, vector(1.0, 1.0, 1.0)},
    {Step::lightParam, "SampleDistance", 70020, 4, real(0.25)},
    {Step::lightParam, "Brightness", 70019, 5, real(1.0)},
    {Step::lightParam, "Dust", 70021, 5, real(0.0)},
    {Step::lightParam, "Dithering", 70006, 5, real(0.0)},
    {Step::lightParam, "UseGradient", 70000, 1, integer(0)},
    {Step::lightParam, "Color", 100026, 1001, text("LightGRRGB")},
    {Step::lightParam, "Additive", 70022, 1, integer(0)},
    {Step::lightParam, "AdaptBrightness", 70023, 1, integer(1)},
    {Step::lightChannel, "PHO"},
    {Step::lightParam, "UseIES", 90042, 1, integer(0)},
    {Step::lightParam, "File", 90036, 13, noFile()},
    {Step::lightParam, "UseIESSize", 90044, 1, integer(0)},
    {Step::lightParam, "Photometric", 90046, 1, integer(0)},
    {Step::lightParam, "Intensity", 90043, 3, real(1000.0)},
    {Step::lightParam, "Unit", 90037, 206, text("cd")},
    {Step::lightChannel, "CAU"},
    {Step::lightParam, "Surface", 91000, 1, integer(0)},
    {Step::lightParam, "SurfaceEnergy", 91001, 5, real(1.0)},
    {Step::lightParam, "SurfacePhotons", 91002, 2, integer(10000)},
    {Step::lightParam, "Volume", 91003, 1, integer(0)},
    {Step::lightParam, "VolumeEnergy", 91004, 5, real(1.0)},
    {Step::lightParam, "VolumePhotons", 91005, 2, integer(10000)},
    {Step::lightParam, "Falloff", 91006, 207, text("None")},
    {Step::lightParam, "InnerDistance", 91007, 4, real(0.0)},
    {Step::lightParam, "OuterDistance", 91008, 4, real(10.0)},
    {Step::lightChannel, "NOI"},
    {Step::lightParam, "Kind", 90005, 208, text("None")},
    {Step::lightParam, "Type", 60000, 209, text("SoftTurbulence")},
    {Step::lightParam, "Octaves", 60001, 2, integer(4)},
    {Step::lightParam, "Brightness", 60006, 5, real(0.0)},
    {Step::lightParam, "Contrast", 60004, 5, real(1.0)},
    {Step::lightParam, "VisibilityScale", 60009, 11, vector(1.0, 1.0, 1.0)},
    {Step::lightParam, "IlluminationScale", 60003, 3, real(4.0)},
    {Step::lightChannel, "SHA"},
    {Step::lightParam, "Density", 50001, 5, real(1.0)},
    {Step::lightParam, "Color", 50013, 12, vector(0.0, 0.0, 0.0)},
    {Step::lightParam, "Transparency", 50008, 1, integer(1)},
    {Step::lightParam, "ClippingInfluence", 50015, 1, integer(0)},
    {Step::lightParam, "ShadowMapSize", 1002, 210, text("250")},
    {Step::lightParam, "ShadowMapX", 50005, 2, integer(250)},
    {Step::lightParam, "ShadowMapY", 50006, 2, integer(250)},
    {Step::lightParam, "SampleRadius", 50007, 2, integer(3)},
    {Step::lightParam, "AbsoluteBias", 50009, 1, integer(1)},
    {Step::lightParam, "RelBias", 50000, 5, real(0.01)},
    {Step::lightParam, "AbsBias", 50016, 4, real(0.02)},
    {Step::lightParam, "ParalellWidth", 50002, 4, real(5.0)},
    {Step::lightParam, "OutlineShadow", 50010, 1, integer(0)},
    {Step::lightParam, "ShadowCone", 50011, 1, integer(0)},
    {Step::lightParam, "Angle", 50003, 7, real(1.5707963267948966)},
    {Step::lightParam, "SoftCone", 50012, 1, integer(1)},
    {Step::lightParam, "Accuracy", 100004, 5, real(0.75)},
    {Step::lightParam, "MinsSmples", 100005, 2, integer(8)},
    {Step::lightParam, "MaxsSmples", 100006, 2, integer(100)},
    {Step::lightChannel, "LEN"},
    {Step::lightParam, "Glow", 80014, 211, text("Inactive")},
    {Step::lightParam, "GlowBrightness", 80002, 5, real(1.0)},
    {Step::lightParam, "GlowAspectRatio", 80000, 3, real(1.0)},
    {Step::lightParam, "Reflexes", 80015, 212, text("Inactive")},
    {Step::lightParam, "ReflexBrightness", 80003, 5, real(1.0)},
    {Step::lightParam, "ReflexAspectRatio", 80001, 3, real(1.0)},
    {Step::lightParam, "Scale", 80004, 5, real(1.0)},
    {Step::lightParam, "Rotation", 80005, 7, real(0.0)},
    {Step::lightParam, "UseLightParams", 80007, 1, integer(1)},
    {Step::lightParam, "FadeBehindObjects", 80008, 1, integer(1)},
    {Step::lightParam, "FadeNearBorders", 80010, 1, integer(0)},
    {Step::lightParam, "FadeApproachingObjs", 80009, 1, integer(0)},
    {Step::lightParam, "GlowDistantScale", 80011, 1, integer(0)},
    {Step::lightParam, "ReflexDistantScale", 80012, 1, integer(0)},

    // Shader kinds of light gradients: name, id, parent id, parameters.
    {Step::shaderMaps},
    {Step::shaderMap, "GradientRGB", 1001, 1002},
    {Step::shaderParam, "Interpol", 1000, 101, text("SmoothKnot")},
    {Step::shaderParam, "Knots", 0, 1003, none()},
    {Step::shaderMap, "GradientBase", 1002, 0},
    {Step::shaderMap, "GKRGB", 1003, 0},
    {Step::shaderParam, "Color", 0, 12, vector(0.0, 0.0, 0.0)},
    {Step::shaderParam, "Intensity", 0, 5, real(1.0)},
    {Step::shaderParam, "Position", 0, 5, real(0.5)},
    {Step::shaderParam, "Bias", 0, 5, real(0.5)},

    // Default shader settings: a white gradient of two white knots.
    {Step::defaultMap},
    {Step::defaultValues, "LColor1GKRGB", 1003},
    {Step::defaultParam, "Color", 0, 0, vector(1.0, 1.0, 1.0)},
    {Step::defaultParam, "Intensity", 0, 0, real(1.0)},
    {Step::defaultParam, "Position", 0, 0, real(0.0)},
    {Step::defaultParam, "Bias", 0, 0, real(0.5)},
    {Step::defaultValues, "LColor2GKRGB", 1003},
    {Step::defaultParam, "Color", 0, 0, vector(1.0, 1.0, 1.0)},
    {Step::defaultParam, "Intensity", 0, 0, real(1.0)},
    {Step::defaultParam, "Position", 0, 0, real(1.0)},
    {Step::defaultParam, "Bias", 0, 0, real(0.5)},
    {Step::defaultValues, "LightGRRGB", 1001},
    {Step::defaultParam, "Interpol", 0, 0, text("SmoothKnot")},
    {Step::defaultParam, "Knots", 0, 0, text("LColor1GKRGB,LColor2GKRGB")},
};

}  // namespace

// Walks kContents once, keeping the newest map or record of each level in a local, and stops after
// the first step that leaves status_ other than kStatusOk, returning that status; the called
// methods are checked only through status_, since their results serve solely as the new current
// pointers.
int32_t XmlMapper::addBuiltInContents() {
  // Each current pointer starts as nullptr and is set by the step one level up; a child row met
  // before any such step would pass nullptr on.
  EnumMap* enums = nullptr;
  EnumValueMap* words = nullptr;
  LightChannelMap* channels = nullptr;
  LightChannel* channel = nullptr;
  // Held by value, unlike the other levels, and handed to addShaderMap as it is.
  ShaderMaps shaders;
  ShaderMap* shader = nullptr;
  DefaultMap* defaults = nullptr;
  DefaultValues* setting = nullptr;
  for (const Entry& e : kContents) {
    switch (e.step) {
      case Step::enumMap:
        // A further enumMap row would replace enums, so later value maps would attach to the
        // newest one; the table has a single enumMap row.
        enums = createEnumMap();
        break;
      case Step::enumValueMap:
        // e.a is the map's code, e.g. 101; words then receives every enumValue row until the next
        // enumValueMap row.
        words = createEnumValueMap(enums, e.a);
        break;
      case Step::enumValue:
        // Adds the word e.name with host integer e.a to the current code's map, e.g. "CubicKnot"
        // as 0 under code 101; a word may reappear under another code, as "None" does.
        addEnumValue(words, e.name, e.a);
        break;
      case Step::lightChannelMap:
        channels = createLightChannelMap();
        break;
      case Step::lightChannel:
        // Opens a channel named by e.name, such as "GEN", that takes the lightParam rows after it,
        // so one parameter name can appear in several channels, as "Color" does in GEN, DET and
        // VIS with different ids.
        channel = addLightChannel(channels, e.name);
        break;
      case Step::lightParam:
        // e.a is the host id and e.b the type code, e.g. Intensity with 90001, code 5 and
        // real(1.0); the default is converted anew for every row.
        addLightParam(channel, e.name, e.a, e.b, toValue(e.value));
        break;
      case Step::shaderMaps:
        shaders = createShaderMaps();
        break;
      case Step::shaderMap:
        // e.a is the shader id and e.b the parent id, e.g. GradientRGB 1001 with parent 1002;
        // GradientBase and GKRGB pass 0.
        shader = addShaderMap(shaders, e.name, e.a, e.b);
        break;
      case Step::shaderParam:
        // Same fields as for a light row; Knots passes 0 as id and a none default, as it names a
        // knot list that fillGradient handles apart from ids.
        addShaderParam(shader, e.name, e.a, e.b, toValue(e.value));
        break;
      case Step::defaultMap:
        defaults = createDefaultMap();
        break;
      case Step::defaultValues:
        // e.a is the shader id the setting belongs to: 1003 for the two knot settings, 1001 for
        // LightGRRGB.
        setting = addDefaultValues(defaults, e.name, e.a);
        break;
      case Step::defaultParam:
        // Only name and value are used; the rows' a and b are 0 and are not passed.
        addDefaultParam(setting, e.name, toValue(e.value));
        break;
    }
    // Without memory the later steps would only fail too.
    if (status_ != kStatusOk) return status_;
  }
  // Reached only when every row left status_ at kStatusOk.
  return kStatusOk;
}

}  // namespace talvo
