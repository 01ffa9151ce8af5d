/*
 * Maps host values and containers to JSON and back. Integers, strings and vectors map to JSON
 * numbers, strings and arrays, while the other kinds become an object tagged by one key (real,
 * filename, link, container or custom), which valueFromJson tests in that order. NaN and infinity
 * are written as tagged strings, since JSON numbers cannot hold them. Custom types go through a
 * registry of save and load pairs, and object links go through the optional JsonLinks callbacks.
 * jsonDepthWithin and jsonSummary check and describe incoming text.
 */
#include "value_json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include "host/gradient.h"
#include "host/scene.h"

namespace host {
namespace {

std::map<int32_t, CustomJson>& customCodecs() {
  // Built once, on first use; registerCustomJson adds to or replaces its entries.
  static std::map<int32_t, CustomJson> codecs = [] {
    std::map<int32_t, CustomJson> c;
    c[kCustomUnitScale] = {[](const CustomData& d) {
                             const auto& u = static_cast<const UnitScaleData&>(d);
                             return Json{{"scale", u.scale}, {"unit", u.unit}};
                           },
                           [](const Json& j) -> std::unique_ptr<CustomData> {
                             // A null return makes valueFromJson fail.
                             if (!j.contains("scale") || !j.contains("unit")) return nullptr;
                             return std::make_unique<UnitScaleData>(j["scale"].get<double>(),
                                                                    j["unit"].get<int32_t>());
                           }};
    // {"custom": 1000481, "data": {...}, "knots": [{"colour": [...], "brightness": ...,
    //  "position": ..., "bias": ..., "index": ...}, ...]}
    c[kCustomGradient] = {
        [](const CustomData& d) {
          const auto& g = static_cast<const Gradient&>(d);
          Json knots = Json::array();
          for (const GradientKnot& k : g.knots())
            knots.push_back({{"colour", vectorToJson(k.colour)},
                             {"brightness", realToJson(k.brightness)},
                             {"position", realToJson(k.position)},
                             {"bias", realToJson(k.bias)},
                             {"index", k.index}});
          return Json{{"data", containerToJson(g.getData())}, {"knots", knots}};
        },
        [](const Json& j) -> std::unique_ptr<CustomData> {
          // Every knot needs all five fields in valid form. One bad knot, or one that insertKnot
          // refuses, rejects the whole gradient.
          auto g = Gradient::alloc();
          if (!g || !j.contains("data") || !containerFromJson(j["data"], g->getDataInstance()))
            return nullptr;
          if (!j.contains("knots") || !j["knots"].is_array()) return nullptr;
          for (const Json& k : j["knots"]) {
            GradientKnot knot;
            if (!k.is_object() || !k.contains("colour") || !k.contains("brightness") ||
                !k.contains("position") || !k.contains("bias") || !k.contains("index") ||
                !vectorFromJson(k["colour"], &knot.colour) ||
                !realFromJson(k["brightness"], &knot.brightness) ||
                !realFromJson(k["position"], &knot.position) || !realFromJson(k["bias"], &knot.bias) ||
                !k["index"].is_number_integer())
              return nullptr;
            const int64_t index = k["index"].get<int64_t>();
            // For example, an index of 2147483648 is out of range and rejected.
            if (index < INT32_MIN || index > INT32_MAX) return nullptr;
            knot.index = int32_t(index);
            if (!g->insertKnot(knot)) return nullptr;
          }
          return g;
        }};
    return c;
  }();
  return codecs;
}

}  // namespace

Json realToJson(double value) {
  // NaN is written as {"real": "nan"}, and infinities as "inf" or "-inf".
  if (std::isnan(value)) return Json{{"real", "nan"}};
  if (std::isinf(value)) return Json{{"real", value < 0 ? "-inf" : "inf"}};
  return value;
}

bool realFromJson(const Json& json, double* out) {
  if (json.is_number()) {
    *out = json.get<double>();
    return true;
  }
  // Takes a plain number, or an object whose only member is "real" with a string value. On any
  // false return, *out is left unwritten.
  if (!json.is_object() || json.size() != 1 || !json.contains("real") || !json["real"].is_string())
    return false;
  const std::string text = json["real"].get<std::string>();
  if (text == "nan") {
    *out = std::numeric_limits<double>::quiet_NaN();
  } else if (text == "inf" || text == "-inf") {
    *out = text == "inf" ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  } else {
    return false;
  }
  return true;
}

Json vectorToJson(const Vector& v) {
  return Json::array({realToJson(v.x), realToJson(v.y), realToJson(v.z)});
}

bool vectorFromJson(const Json& json, Vector* out) {
  // Fails unless there are exactly three elements. out may be partly written when a later element
  // fails.
  return json.is_array() && json.size() == 3 && realFromJson(json[0], &out->x) &&
         realFromJson(json[1], &out->y) && realFromJson(json[2], &out->z);
}

void registerCustomJson(int32_t typeId, CustomJson codec) {
  customCodecs()[typeId] = std::move(codec);
}

Json valueToJson(const HostValue& value, const JsonLinks& links) {
  switch (value.type()) {
    case kValueNone:
      return nullptr;
    case kValueInteger:
      return value.getInt32();
    case kValueReal:
      return realToJson(value.getReal());
    case kValueVector:
      return vectorToJson(value.getVector());
    case kValueString:
      return value.getString();
    case kValueFilename:
      return Json{{"filename", value.getFilename().string()}};
    case kValueContainer: {
      const Container& c = *value.getContainer();
      return Json{{"container", containerToJson(c, links)}, {"id", c.id()}};
    }
    case kCustomObjectLink: {
      const uint64_t id = static_cast<const ObjectLink*>(value.getCustom())->target;
      // Without a save callback, the raw id is written.
      return Json{{"link", links.save ? links.save(id) : Json(id)}};
    }
    default: {
      // With no codec, or no data, only the type id is written. That loads back only if a codec
      // exists and its loader accepts the object without fields.
      Json j = {{"custom", value.type()}};
      const auto it = customCodecs().find(value.type());
      if (it != customCodecs().end() && value.getCustom()) {
        // Held in a variable: a range over items() of a temporary would outlive it.
        const Json fields = it->second.save(*value.getCustom());
        for (const auto& [key, field] : fields.items()) j[key] = field;
      }
      return j;
    }
  }
}

bool valueFromJson(const Json& json, HostValue& outValue, const JsonLinks& links) {
  if (json.is_null()) {
    outValue = HostValue();
  } else if (json.is_number_integer()) {
    outValue = HostValue::integer(json.get<int32_t>());
  } else if (json.is_number_float()) {
    outValue = HostValue::real(json.get<double>());
  } else if (json.is_string()) {
    outValue = HostValue::string(json.get<std::string>());
  } else if (json.is_array()) {
    Vector v;
    if (!vectorFromJson(json, &v)) return false;
    outValue = HostValue::vector(v);
  } else if (json.is_object() && json.contains("real")) {
    double v = 0.0;
    if (!realFromJson(json, &v)) return false;
    outValue = HostValue::real(v);
  } else if (json.is_object() && json.contains("filename")) {
    outValue = HostValue::filename(Filename(json["filename"].get<std::string>()));
  } else if (json.is_object() && json.contains("link")) {
    const uint64_t id = links.load ? links.load(json["link"]) : json["link"].get<uint64_t>();
    outValue = HostValue::custom(std::make_unique<ObjectLink>(id));
  } else if (json.is_object() && json.contains("container")) {
    // A missing or non-integer id gives 0.
    Container c(json.contains("id") && json["id"].is_number_integer() ? json["id"].get<int32_t>() : 0);
    if (!containerFromJson(json["container"], c, links)) return false;
    outValue = HostValue::container(c);
  } else if (json.is_object() && json.contains("custom")) {
    // The loader gets the whole object, "custom" key included.
    const auto it = customCodecs().find(json["custom"].get<int32_t>());
    if (it == customCodecs().end()) return false;
    std::unique_ptr<CustomData> data = it->second.load(json);
    if (!data) return false;
    outValue = HostValue::custom(std::move(data));
  } else {
    return false;
  }
  return true;
}

// Counts brackets outside strings, with a backslash skipping the next character. It stops at the
// first opening bracket past the limit and reports its offset: with limit 2, "[[[" fails at offset
// 2. Other syntax is not checked.
bool jsonDepthWithin(std::string_view text, int32_t limit, size_t* outOffset) {
  int32_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character, whatever it is
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) {
        if (outOffset) *outOffset = i;
        return false;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

String jsonSummary(const Json& value) {
  // A few plain members show as they are; anything larger or nested by its size.
  if (value.is_structured() && value.size() <= 4 &&
      std::all_of(value.begin(), value.end(), [](const Json& v) {
        return v.is_primitive() && (!v.is_string() || v.get_ref<const std::string&>().size() <= 40);
      }))
    return value.dump();
  if (value.is_array()) return "an array of " + std::to_string(value.size()) + " values";
  if (value.is_object()) return "an object of " + std::to_string(value.size()) + " members";
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    return s.size() <= 40 ? Json(s).dump() : Json(s.substr(0, 40)).dump() + "...";
  }
  return value.dump();
}

Json containerToJson(const Container& container, const JsonLinks& links) {
  Json j = Json::object();
  // Keys are the entry ids written in decimal.
  for (const auto& [id, value] : container.entries()) j[std::to_string(id)] = valueToJson(value, links);
  return j;
}

bool containerFromJson(const Json& json, Container& outContainer, const JsonLinks& links) {
  if (!json.is_object()) return false;
  // Cleared first, so a failure part-way leaves only the entries read so far. Keys go through
  // toInt32, so " 7" and "+7" are both read as 7.
  outContainer.clear();
  for (const auto& [key, value] : json.items()) {
    bool error = false;
    const int32_t id = toInt32(key, &error);
    HostValue v;
    if (error || !valueFromJson(value, v, links)) return false;
    outContainer.setValue(id, std::move(v));
  }
  return true;
}

}  // namespace host
