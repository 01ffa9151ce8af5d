// A small scene with a record of every kind, for sweeps over whole imports.
#pragma once

#include <vector>

#include "loader_fixture.h"
#include "scenegen/scenegen.h"

namespace talvo_test {

// The smallest scene with a record of every kind, valid for every version: a textured and
// a plain shader with their parameter sets (a file name, a grid of reals and a grid of
// texts), two classes (one the lamp type), two stories, two layers, one library part placed
// twice, a wall and a lamp element, a quadrangle, two triangles and a hexagon (a fan),
// their uvw records and normals, a free and a lamp light, a camera set and two cameras.
// Light and camera positions below 2.20 are points 0 to 2; point 8 is a light's colour.
inline ts::SceneDescription tinyScene(int32_t version, bool doublePrecision) {
  ts::SceneDescription s;
  s.header.version = version;
  s.header.doublePrecision = doublePrecision;
  s.header.fileUnitCode = 2;
  s.header.fileUnit = 0.01;
  s.info.sceneBox = {0, 0, 0, 300, 300, 300};
  s.shaders = {{"Brick", 0, 1, {0.6, 0.3, 0.2}}, {"Glass", -1, 0, {0.7, 0.8, 0.9}}};
  const std::vector<uint8_t> rgb = {200, 80, 60, 210, 200, 190, 210, 200, 190, 200, 80, 60};
  s.textures = {{"brick", "brick.png", talvo::scenegen::encodePng(2, 2, rgb), {}}};
  ts::ShaderInternalRecord brick;
  brick.present = true;
  brick.textureName = "brick.png";
  brick.textureWidth = 100;
  brick.textureHeight = 50;
  ts::ShaderInternalRecord glass;
  glass.hasExtras = true;
  glass.extras[0] = 0.8;
  s.shaderInternals = {brick, glass};
  if (version >= ts::kVersion220) {
    ts::ParameterEntry grid;
    grid.name = "C4D_CHCOLOR_COLOR";
    grid.valueType = 3;
    grid.rows = 3;
    grid.columns = 1;
    grid.realCells = {0.6, 0.3, 0.2};
    ts::ParameterEntry names;
    names.name = "C4D_CHCOLOR_TEXTURE";
    names.valueType = 4;
    names.rows = 1;
    names.columns = 2;
    names.stringCells = {"Bitmap", "brick.png"};
    ts::ParameterSet set;
    set.entries = {textEntry("C4D_SHIMAGE_FILE_1", "brick.png"), realEntry("C4D_VER_MAIN", 1), grid, names,
                   realEntry("C4D_CHSIZE_HORSIZE", 100), realEntry("C4D_CHSIZE_VERSIZE", 50),
                   realEntry("C4D_CHCOL_TEXTURE", 1)};
    s.shaderC4D = {set, ts::ParameterSet{}};
  }
  s.classes = {{1, "Wall"}, {7, "Lamp"}};
  s.stories = {{0, "Ground", {0, 300}}, {1, "First", {300, 300}}};
  s.layers = {{"Walls"}, {"Lighting"}};

  ts::ElementRecord window;
  window.layerIndex = 0;
  window.classIndex = 0;
  window.storyIndex = 1;
  window.name = "Window 1";
  window.placed = true;
  window.libraryName = "Window";
  window.position = {100, 100, 0};
  window.size = window.baseSize = {100, 10, 100};
  ts::ElementRecord window2 = window;
  window2.name = "Window 2";
  window2.position = {200, 100, 0};
  ts::ElementRecord wall;
  wall.name = "Wall";
  ts::ElementRecord lamp;
  lamp.layerIndex = 1;
  lamp.classIndex = 1;
  lamp.name = "Lamp";
  s.elements = {window, window2, wall, lamp};

  for (int i = 0; i < 8; ++i) s.points.push_back({double(i % 4) * 100, double(i / 4) * 100, double(i % 2) * 50});
  s.points.push_back({1.0, 0.9, 0.8});
  s.polygons = {{0, 2, {0, 1, 2, 3}, {}},
                {1, 0, {4, 5, 6}, {}},
                {1, 1, {5, 6, 7}, {}},
                {0, 3, {0, 1, 2, 3, 4, 5}, {}}};
  s.uvws = {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}},
            {{{0, 0}, {1, 0}, {1, 1}}, {}},
            {{{0, 0}, {1, 0}, {1, 1}}, {}},
            {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}, {}}};
  s.normals = {{0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}};

  ts::LightRecord lampLight;
  lampLight.elementIndex = 3;
  lampLight.kind = 1;
  lampLight.name = "Bulb";
  lampLight.lightNumber = 0;
  lampLight.position = {150, 250, 150};
  lampLight.positionPoint = 1;
  lampLight.colorPoint = 8;
  lampLight.targetPoint = 2;
  lampLight.parameters.entries = {realEntry("C4D_VER_MAIN", 1), realEntry("C4D_GEN_INTENSITY", 0.8)};
  ts::LightRecord sun = lampLight;
  sun.elementIndex = -1;
  sun.kind = 0;
  sun.name = "Sun";
  sun.lightNumber = 1;
  sun.parameters = {};
  s.lights = {lampLight, sun};

  s.cameraSets = {{"Views"}};
  ts::CameraRecord active;
  active.name = "ACCamera_0";
  active.idText = "view-0";
  active.position = {-500, 200, -500};
  active.target = {150, 100, 150};
  active.positionPoint = 0;
  active.targetPoint = 2;
  ts::CameraRecord garden = active;
  garden.name = "Garden";
  garden.cameraNumber = 1;
  garden.cameraSetIndex = 0;
  s.cameras = {active, garden};
  return s;
}

}  // namespace talvo_test
