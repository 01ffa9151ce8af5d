/*
 * Turns a named shader node of a ShaderTable into a host gradient for a light parameter.
 * buildShaderValue finds the root node, accepts only gradient ids, allocates the gradient and lets
 * fillGradient set its parameters: those with an id directly or, for enum type codes, as the
 * mapper's integer for the word, and a knot list by looking up each named node and inserting the
 * knot buildKnot makes from it. setShaderParameter then puts the finished gradient into the
 * light's data. Only allocation and knot-insertion failures set kStatusOutOfMemory; other problems
 * are printed and leave the value without a gradient or a field unset.
 */
#include "talvo_import_xmlmap_shader.h"

#include <string_view>

#include "host/scene.h"
#include "talvo_import_c4d_diagnostics.h"

namespace talvo {
namespace {

// Only these ids get a gradient allocated; the built-in GradientRGB is 1001.
bool isGradientKind(int32_t shaderId) {
  return shaderId == 1001 || shaderId == 1002 || shaderId == 1005 || shaderId == 1006;
}
// Knot nodes such as GKRGB (1003) are the only ones buildKnot reads.
bool isKnotKind(int32_t shaderId) {
  return shaderId == 1003 || shaderId == 1004;
}

}  // namespace

ShaderValue ShaderBuilder::buildShaderValue(const host::String& reference) const {
  ShaderValue result;
  // The name is kept even on failure so that setShaderParameter can print it.
  result.name = reference;
  const ShaderNode* node = shaders_.find(reference);
  if (!node) {
    printLine("Error: Not found shader in tree: %s", text8(reference).c_str());
    return result;
  }
  if (!isGradientKind(node->shaderId)) {
    printLine("Error: Shader without allocation: %s '%s'", text8(node->kindName).c_str(),
              text8(reference).c_str());
    return result;
  }
  std::unique_ptr<host::Gradient> gradient = host::Gradient::alloc();
  if (!gradient) {
    printLine("Error: Cannot allocate gradient shader: %s", text8(node->kindName).c_str());
    printLine("Error: Cannot create Gradient shader: %s", text8(reference).c_str());
    result.status = kStatusOutOfMemory;
    return result;
  }
  // False means a knot could not be inserted, reported as out of memory; the unique_ptr then
  // releases the gradient on return.
  if (!fillGradient(*node, *gradient)) {
    result.status = kStatusOutOfMemory;
    return result;
  }
  result.kind = kShaderValueGradient;
  result.gradient = std::move(gradient);
  return result;
}

bool ShaderBuilder::fillGradient(const ShaderNode& node, host::Gradient& gradient) const {
  const host::String& kind = node.kindName;
  // Reported only; parent parameters are not applied and filling goes on.
  if (node.parentParams.size() != 0)
    printLine("Error: Parent parameters not allowed in Gradient: %s", text8(kind).c_str());
  bool filled = true;
  node.params.forEach([&](const host::String& name, const XmlParam& param) {
    // After a failed insertion the remaining parameters are skipped.
    if (!filled) return;
    if (param.c4dId != 0) {
      if (isEnumCode(param.typeCode)) {
        const int32_t n = mapper_.findEnumValue("ALL", param.typeCode, param.value);
        if (n == -1) {
          printLine("Error: Not found enum value: %s_%s", text8(kind).c_str(), text8(name).c_str());
        } else {
          gradient.getDataInstance().setInt32(param.c4dId, n);
        }
      } else if (isShaderCode(param.typeCode)) {
        printLine("Error: Gradient not contain SubShader with id: %s_%s", text8(kind).c_str(), text8(name).c_str());
      } else {
        gradient.getDataInstance().setValue(param.c4dId, param.value);
      }
    } else if ((param.typeCode == 1003 || param.typeCode == 1004) && name == "KNOTS") {
      // A none or empty knot list inserts nothing and is no error.
      if (param.value.type() != host::kValueString || param.value.getString().empty()) return;
      host::forEachPart(param.value.getString(), ',', [&](std::string_view piece) {
        if (!filled) return;
        // Names not found in the table are skipped without a message; "LColor1GKRGB,LColor2GKRGB"
        // gives one lookup for each of its two names.
        if (const ShaderNode* knot = shaders_.find(host::String(piece)))
          filled = gradient.insertKnot(buildKnot(*knot));
      });
    } else {
      printLine("Error: parameter without ID: %s_%s", text8(kind).c_str(), text8(name).c_str());
    }
  });
  return filled;
}

host::GradientKnot ShaderBuilder::buildKnot(const ShaderNode& node) {
  host::GradientKnot knot;
  const host::String& kind = node.kindName;
  if (!isKnotKind(node.shaderId)) {
    printLine("Error: ShaderRoot is not GradientKnot: %s", text8(kind).c_str());
    return knot;
  }
  // Counts the four knot fields taken with the right value type; a field not taken keeps
  // GradientKnot's default and is reported only at the end.
  int32_t accepted = 0;
  node.params.forEach([&](const host::String& name, const XmlParam& param) {
    auto takeReal = [&](double& field, const char* wrong) {
      if (param.value.type() == host::kValueReal) {
        field = param.value.getReal();
        ++accepted;
      } else {
        printLine(wrong, text8(kind).c_str(), text8(name).c_str());
      }
    };
    if (name == "COLOR") {
      if (param.value.type() == host::kValueVector) {
        knot.colour = param.value.getVector();
        ++accepted;
      } else {
        printLine("Error: Wrong Gradient Knot 'COLOR' data: %s_%s", text8(kind).c_str(), text8(name).c_str());
      }
    } else if (name == "INTENSITY") {
      takeReal(knot.brightness, "Error: Wrong Gradient Knot 'INTESITY' data: %s_%s");
    } else if (name == "POSITION") {
      takeReal(knot.position, "Error: Wrong Gradient Knot 'POSITION' data: %s_%s");
    } else if (name == "BIAS") {
      takeReal(knot.bias, "Error: Wrong Gradient Knot 'BIAS' data: %s_%s");
    }
  });
  if (accepted != 4) printLine("Error: Cannot found all Gradient Knot parameter: %s", text8(kind).c_str());
  return knot;
}

bool setShaderParameter(host::BaseObject* light, const XmlParam& param, ShaderValue& value) {
  if (value.kind != kShaderValueGradient || !value.gradient) {
    printLine("Error: Cannot set shader: '%s'", text8(value.name).c_str());
    return false;
  }
  // The gradient is moved into HostValue::custom and stored under the parameter's id param.c4dId.
  light->getDataInstance().setValue(param.c4dId, host::HostValue::custom(std::move(value.gradient)));
  return true;
}

}  // namespace talvo
