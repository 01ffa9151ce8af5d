// The materials builder over scenes written in code: materials per shader, texture
// extraction, texture tags, and the companion library's mode with its fallbacks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "host/app.h"
#include "host/file.h"
#include "host/material.h"
#include "host/plugins.h"
#include "host/resource.h"
#include "host/scene.h"
#include "loader_fixture.h"
#include "talvo_import_c4d_materials.h"
#include "talvo_import_c4d_melange.h"

namespace {

using namespace talvo_test;
namespace fs = std::filesystem;

// The separator printed on both sides of the mode banner. The console check in
// TexturesGoToTexBesideTheSceneFileAndAreWrittenOnce compares whole lines, so these 55 dashes must
// match the builder's exactly.
const std::string kSectionLine(55, '-');
// The payload of every embedded texture. The tests compare extracted files byte for byte against
// it. ARepeatedPathOrTitleFindsItsFirstTexture changes the last byte per record to tell copies
// apart.
const std::vector<uint8_t> kTextureBytes = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5};

// Reads the whole file in binary mode. A file that cannot be opened yields an empty string rather
// than an error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A scene with the given shaders (one internal record each unless told otherwise) and
// embedded textures, nothing else.
struct SceneParts {
  // Shader records in file order. A shader's index here is the index passed to
  // applyShaderTextureTag.
  std::vector<ts::ShaderRecord> shaders = {};
  // Left empty, load() gives every shader a present record with no texture. Given, it is used as
  // is, so it may hold fewer records than there are shaders.
  std::vector<ts::ShaderInternalRecord> internals = {};
  std::vector<ts::TextureRecord> textures = {};
  // Per-shader parameter sets. For versions from 2.20 on, load() adds one empty set per shader
  // when none are given.
  std::vector<ts::ParameterSet> parameterSets = {};
  // The default version carries parameter sets. Together with level 2 and a record per shader,
  // this puts the builder in the internal engine mode (2).
  int32_t version = ts::kVersion250;
  // Level 3 asks for the companion library's mode. Levels 1 and 2 select the builder's own modes,
  // as EngineModeFollowsTheShaderData shows.
  int32_t shaderDataLevel = 2;
};

// Every record gets the same name. Lookups in these tests therefore succeed only through the path
// or the title taken from it, as "WOOD" finding "wood.png" shows.
ts::TextureRecord texture(const std::string& path) {
  ts::TextureRecord t;
  t.name = "t";
  t.path = path;
  t.data = kTextureBytes;
  return t;
}

// An empty textureName means the shader uses no texture. TextureNamesNeverLeaveTheTextureFolder
// shows this still succeeds and writes no file.
ts::ShaderInternalRecord internal(const std::string& textureName = "") {
  ts::ShaderInternalRecord r;
  r.present = true;
  r.textureName = textureName;
  return r;
}

// One read scene, an options record at the factory defaults and a target document;
// the builder is made by prepare().
class Materials : public ::testing::Test {
 protected:
  // The plug-in and documents folders are pointed into the temporary folder. The library search
  // under plugin/melange and the library's material file under documents/TalvoTempFolder then both
  // stay inside the test's own folder. Tests that want the built library repoint the plug-in
  // folder before loading.
  void SetUp() override {
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    host::app::setPluginFolder(temp_.file("plugin"));
    host::app::setDocumentsFolder(temp_.file("documents"));
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
  }
  // The builder goes first because it was built over references to run_'s loader and options.
  // Dropping run_ first would leave it pointing at freed objects.
  void TearDown() override {
    builder_.reset();
    run_.reset();
    host::app::resetDocuments();
    host::app::resetPlugins();
    host::app::reset();
  }

  // Writes a scene file from the parts, then reads it with a fresh LoaderRun whose options target
  // the fixture's document. The builder is not made here, so prepare() must follow each load.
  void load(const SceneParts& parts, const std::string& sceneFolder = "scene") {
    ts::SceneDescription scene;
    scene.header.version = parts.version;
    scene.info.shaderDataLevel = parts.shaderDataLevel;
    scene.shaders = parts.shaders;
    scene.shaderInternals = parts.internals;
    // Only when no records are given. One default record per shader keeps the internal mode
    // reachable, since a missing record drops the mode to 1.
    if (scene.shaderInternals.empty())
      for (size_t i = 0; i < parts.shaders.size(); ++i) scene.shaderInternals.push_back(internal());
    scene.textures = parts.textures;
    scene.shaderC4D = parts.parameterSets;
    // Files before 2.20 carry no parameter sets. Adding empty ones to older scenes would describe
    // data such a file cannot hold.
    if (parts.version >= ts::kVersion220 && scene.shaderC4D.empty())
      scene.shaderC4D.resize(parts.shaders.size());
    // The texture folder tex is made beside this file. Tests therefore look in
    // temp/<sceneFolder>/tex.
    fs::create_directories(temp_.path() / sceneFolder);
    const std::string path = (temp_.path() / sceneFolder / "House.TALVO").string();
    ASSERT_TRUE(ts::writeSceneFile(scene, path));
    run_.reset();  // its console sink goes with it
    run_ = std::make_unique<LoaderRun>(path);
    // The defaults must come first. Resetting after setting the scene path and target document
    // would overwrite both.
    talvo::resetToDefaults(run_->options);
    run_->options.sceneFilePath = host::Filename(path);
    run_->options.targetDocument = document_;
    // A scene that fails to read stops the test here. Every builder test relies on a loaded scene.
    ASSERT_EQ(run_->run(), talvo::kStatusOk);
  }

  talvo::ImportOptions& options() { return run_->options; }
  std::vector<std::string>& console() { return run_->console; }

  // The console is cleared after the load and before preparing. Checks then see only the builder's
  // lines, which is what lets TexturesGoToTex compare the whole console. Each call replaces any
  // earlier builder.
  void prepare() {
    builder_ = std::make_unique<talvo::MaterialBuilder>(*run_->loader, run_->options);
    run_->console.clear();
    ASSERT_EQ(builder_->prepareMaterials(), talvo::kStatusOk);
  }

  // A null object in the document that the texture tag goes on.
  host::BaseObject* object(const char* name = "Null") {
    // Placed at the top level of the document, with no parent or previous object. The material and
    // tag tests need only the object's tags.
    host::BaseObject* o = host::BaseObject::alloc(host::kObjectNull);
    o->setName(name);
    document_->insertObject(o, nullptr, nullptr);
    return o;
  }

  // Follows the texture tag's material link and resolves it within the fixture's document. It
  // returns null when the object has no texture tag.
  host::BaseMaterial* tagMaterial(const host::BaseObject* o) const {
    const host::BaseTag* tag = o->getTag(host::kTagTexture);
    return tag ? host::linkedMaterial(*tag->getData().getValue(host::kTextureTagMaterial), document_)
               : nullptr;
  }

  // Matches whole lines only. Checks that need a prefix search the console themselves, as
  // ALibraryThatCannotServeLeavesTheInternalMode does.
  bool printed(const std::string& line) const {
    return std::find(run_->console.begin(), run_->console.end(), line) != run_->console.end();
  }

  // The plug-in folder where the importer looks for its companion library.
  fs::path melangeFolder() const { return temp_.path() / "plugin" / "melange"; }

  // Declared first, so it is destroyed last, after anything that may still hold paths inside it.
  TempFolder temp_;
  // Owned by the host once inserted. Tests that replace it call host::app::resetDocuments() first
  // and then insert a new one.
  host::BaseDocument* document_ = nullptr;
  std::unique_ptr<LoaderRun> run_;
  std::unique_ptr<talvo::MaterialBuilder> builder_;
};

// Shader 0 (Brick) is new to the document. Shader 1 (Glass) shares its name with a material the
// user already has.
TEST_F(Materials, OneMaterialPerShaderAndTheUsersOwnIsUsedUnchanged) {
  load({.shaders = {{.name = "Brick", .color = {0.5, 0.25, 0.125}}, {.name = "Glass"}}});
  host::BaseMaterial* users = host::BaseMaterial::alloc(host::kMaterialStandard);
  users->setName("Glass");
  // A marker entry: the user's material must end with exactly this one entry and no update. This
  // shows the builder wrote nothing into it.
  users->getDataInstance().setInt32(4242, 7);
  document_->insertMaterial(users);
  prepare();
  // Undo is switched on after preparing and within an undo block. Only the tags and materials made
  // while applying are recorded.
  options().undo = 1;
  document_->startUndo();

  host::BaseObject* a = object("A");
  host::BaseObject* b = object("B");
  host::BaseObject* c = object("C");
  ASSERT_EQ(builder_->applyShaderTextureTag(a, 0), talvo::kStatusOk);
  ASSERT_EQ(builder_->applyShaderTextureTag(b, 0), talvo::kStatusOk);
  ASSERT_EQ(builder_->applyShaderTextureTag(c, 1), talvo::kStatusOk);
  // An object with a texture tag keeps it.
  ASSERT_EQ(builder_->applyShaderTextureTag(c, 0), talvo::kStatusOk);
  document_->endUndo();

  // Two materials, not three: both objects on shader 0 share one Brick, and Glass is found by name
  // instead of made again.
  ASSERT_EQ(document_->materials().size(), 2u);
  host::BaseMaterial* brick = document_->searchMaterial("Brick");
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(tagMaterial(a), brick);
  EXPECT_EQ(tagMaterial(b), brick);
  EXPECT_EQ(tagMaterial(c), users);
  EXPECT_EQ(c->tags().size(), 1u);
  EXPECT_EQ(brick->getChannel(host::kChannelColor)->getData().getVector(host::kChannelDataColor),
            (host::Vector{0.5, 0.25, 0.125}));
  // Read with a default of -1. A 0 shows the builder wrote the entry itself, unlike the user's
  // material, which keeps its single entry.
  EXPECT_EQ(brick->getData().getInt32(1134, -1), 0);
  // One update for a material used by two objects. It is built once and then only linked.
  EXPECT_EQ(brick->updateCount(), 1);
  EXPECT_EQ(users->getData().size(), 1u);
  EXPECT_EQ(users->updateCount(), 0);
  EXPECT_EQ(a->getTag(host::kTagTexture)->getData().getInt32(host::kTextureTagProjection), 6);
  // The material made is one undo step; the user's stays.
  ASSERT_TRUE(document_->doUndo());
  EXPECT_EQ(document_->searchMaterial("Brick"), nullptr);
  EXPECT_EQ(document_->searchMaterial("Glass"), users);
}

TEST_F(Materials, TextureTagSizesAndRotation) {
  struct Case {
    const char* what;
    bool mirrorX, mirrorY;
    double width, height, scale;
    double lengthX, lengthY;
    host::Vector projection;
  };
  // Projection scale is 1/(size*scale) per axis, with x and y from the width and z from the
  // height. "plain" gives 1/200 and 1/50. "scaled" gives 1/(200*0.01)=1/2 and 1/(50*0.01)=2.
  // Mirroring negates the matching length and scale signs. A zero width or height leaves every
  // value at 1, and mirroring is then ignored too.
  const Case cases[] = {
      {"plain", false, false, 200, 50, 1.0, 200, 50, {1 / 200.0, 1 / 200.0, 1 / 50.0}},
      {"mirrored in x", true, false, 200, 50, 1.0, -200, 50, {-1 / 200.0, -1 / 200.0, 1 / 50.0}},
      {"mirrored in y", false, true, 200, 50, 1.0, 200, -50, {1 / 200.0, 1 / 200.0, -1 / 50.0}},
      {"scaled", false, false, 200, 50, 0.01, 200, 50, {1 / 2.0, 1 / 2.0, 1 / 0.5}},
      // A tile without width leaves the host's sizes; nothing is divided by zero.
      {"no width", false, false, 0, 50, 1.0, 1, 1, {1, 1, 1}},
      {"no height", true, false, 200, 0, 1.0, 1, 1, {1, 1, 1}},
  };
  // Each case reads its own scene. The builder and document are rebuilt at the end of the loop
  // because load() frees the run the builder refers to.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ts::ShaderInternalRecord r = internal();
    r.flagC = c.mirrorX;
    r.flagD = c.mirrorY;
    r.textureWidth = c.width;
    r.textureHeight = c.height;
    r.angle = 30;  // degrees in the file, turned and negated by the reader
    load({.shaders = {{.name = c.what}}, .internals = {r}});
    options().scale = c.scale;
    prepare();
    host::BaseObject* o = object();
    ASSERT_EQ(builder_->applyShaderTextureTag(o, 0), talvo::kStatusOk);
    const host::BaseTag* tag = o->getTag(host::kTagTexture);
    EXPECT_DOUBLE_EQ(tag->getData().getReal(host::kTextureTagLengthX), c.lengthX);
    EXPECT_DOUBLE_EQ(tag->getData().getReal(host::kTextureTagLengthY), c.lengthY);
    EXPECT_DOUBLE_EQ(tag->getProjectionScale().x, c.projection.x);
    EXPECT_DOUBLE_EQ(tag->getProjectionScale().y, c.projection.y);
    EXPECT_DOUBLE_EQ(tag->getProjectionScale().z, c.projection.z);
    // The angle as the loader stored it. The checks below then hold for either sign, since the
    // file gives degrees and the reader turns and negates them.
    const double angle = run_->loader->shaderInternals[0].angle;
    // 30 degrees is pi/6 in radians.
    EXPECT_NEAR(std::fabs(angle), std::numbers::pi / 6, 1e-6);
    // The tag is rotated about z by the negated stored angle. textureAngle reports that stored
    // angle unchanged.
    EXPECT_EQ(tag->getProjectionRotation(), (host::Vector{0, 0, -angle}));
    EXPECT_EQ(builder_->textureAngle(0), angle);
    // Dropped before the next load() frees the run this builder refers to. The document is
    // replaced so every case starts without earlier tags or materials.
    builder_.reset();
    host::app::resetDocuments();
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
  }
}

TEST_F(Materials, TexturesGoToTexBesideTheSceneFileAndAreWrittenOnce) {
  load({.shaders = {{.name = "Wood"}, {.name = "Oak"}},
        .internals = {internal("wood.png"), internal("WOOD")},  // by path, and by title in any case
        .textures = {texture("wood.png")}});
  // No document path or texture folder is set, so the builder reports that no previous texture
  // path was found and settles on tex beside the scene file.
  prepare();
  const fs::path folder = temp_.path() / "scene" / "tex";
  EXPECT_EQ(console(), (std::vector<std::string>{"Not found previous texture path", kSectionLine,
                                                 "Internal Engine Material Mode!", kSectionLine,
                                                 "Project texture path:" + folder.string()}));
  host::BaseObject* a = object();
  // Extraction happens when a shader's tag is applied, not while preparing.
  ASSERT_EQ(builder_->applyShaderTextureTag(a, 0), talvo::kStatusOk);
  EXPECT_EQ(readFile(folder / "wood.png"), std::string(kTextureBytes.begin(), kTextureBytes.end()));
  EXPECT_TRUE(printed("Material Use texture: wood.png"));
  const host::Container colour = tagMaterial(a)->getChannel(host::kChannelColor)->getData();
  // The colour channel holds the bare file name. The folder is carried separately as the suggested
  // folder.
  EXPECT_EQ(colour.getFilename(host::kChannelDataTexture).string(), "wood.png");
  EXPECT_EQ(colour.getFilename(host::kChannelDataSuggestedFolder).string(), folder.string());

  // A file that is there is not written again.
  std::ofstream(folder / "wood.png", std::ios::trunc) << "the user's own";
  // Shader 1 names "WOOD", which resolves by title to the same record and so to the same file. The
  // existing file must be left as it is.
  ASSERT_EQ(builder_->applyShaderTextureTag(object(), 1), talvo::kStatusOk);
  EXPECT_EQ(readFile(folder / "wood.png"), "the user's own");
  // Still one file: neither shader added a second copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(Materials, ARepeatedPathOrTitleFindsItsFirstTexture) {
  // The first and the third record have one path in upper case; all three one title.
  std::vector<ts::TextureRecord> textures = {texture("a/wood.png"), texture("b/WOOD.jpg"),
                                             texture("A/Wood.png")};
  // Gives the three records last bytes of 10, 11 and 12, so the extracted file shows which record
  // was used.
  for (size_t i = 0; i < textures.size(); ++i) textures[i].data.back() = uint8_t(10 + i);
  load({.shaders = {{.name = "ByPath"}, {.name = "ByTitle"}},
        .internals = {internal("a/WOOD.png"), internal("wood")},
        .textures = textures});
  // "a/WOOD.png" matches records 0 and 2 by path regardless of case. The title "wood" matches all
  // three.
  prepare();
  ASSERT_EQ(builder_->applyShaderTextureTag(object(), 0), talvo::kStatusOk);
  ASSERT_EQ(builder_->applyShaderTextureTag(object(), 1), talvo::kStatusOk);
  const fs::path folder = temp_.path() / "scene" / "tex";
  // The file holds record 0's bytes (last byte 10), so the path lookup took the first match.
  EXPECT_EQ(readFile(folder / "wood.png"), std::string(textures[0].data.begin(), textures[0].data.end()));
  // One file: had the title lookup chosen "b/WOOD.jpg", a second file would appear. So the title
  // also resolved to record 0.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(Materials, ASavedDocumentKeepsItsTexturesInItsOwnFolder) {
  load({.shaders = {{.name = "Wood"}},
        .internals = {internal("wood.png")},
        .textures = {texture("wood.png")}});
  // With a document path and no texture folder of the user's, textures go to tex under the
  // document's folder rather than beside the scene file.
  document_->setDocumentPath(host::Filename(temp_.file("project")));
  options().textureFolder = host::Filename("");
  prepare();
  EXPECT_FALSE(printed("Not found previous texture path"));
  ASSERT_EQ(builder_->applyShaderTextureTag(object(), 0), talvo::kStatusOk);
  EXPECT_TRUE(fs::exists(temp_.path() / "project" / "tex" / "wood.png"));

  // A texture folder of the user's own stays; one that cannot be made falls back to tex.
  builder_.reset();
  // Removed so the fallback below must create tex again.
  fs::remove_all(temp_.path() / "project" / "tex");
  std::ofstream(temp_.file("blocker")) << "a file, not a folder";
  // A folder below a regular file, which can never be created.
  options().textureFolder = host::Filename(temp_.file("blocker") + "/maps");
  prepare();
  // Preparing still reports the user's folder as given. The fallback happens only when a texture
  // is written.
  EXPECT_TRUE(printed("Project texture path:" + temp_.file("blocker") + "/maps"));
  // A new document with the same path stands in for the old one. The options are pointed at it so
  // the fallback to its tex folder can be seen.
  host::app::resetDocuments();
  document_ = host::BaseDocument::alloc();
  document_->setDocumentPath(host::Filename(temp_.file("project")));
  host::insertBaseDocument(document_);
  options().targetDocument = document_;
  ASSERT_EQ(builder_->applyShaderTextureTag(object(), 0), talvo::kStatusOk);
  // The changed location is reported, and the texture then lands in the document's own tex.
  EXPECT_TRUE(printed("Texture Location Changed:" + temp_.file("project") + "/tex"));
  EXPECT_TRUE(fs::exists(temp_.path() / "project" / "tex" / "wood.png"));
}

TEST_F(Materials, TextureNamesNeverLeaveTheTextureFolder) {
  struct Case {
    const char* what;
    std::string recordPath;
    std::string textureName;
    int32_t status;
    std::string file;  // written into tex, "" for none
  };
  // Only the last path component is kept, whether separated by '/' or '\\' or after a drive
  // prefix. Names with no file part ("..", "maps/") resolve but write nothing. An unknown name
  // fails with kStatusMaterial. An empty name succeeds with no texture at all.
  const Case cases[] = {
      {"plain name", "wood.png", "wood.png", talvo::kStatusOk, "wood.png"},
      {"folders", "maps/old/wood.png", "maps/old/wood.png", talvo::kStatusOk, "wood.png"},
      {"windows path with drive", "C:\\maps\\wood.png", "wood", talvo::kStatusOk, "wood.png"},
      {"drive without folder", "D:wood.png", "D:wood.png", talvo::kStatusOk, "wood.png"},
      {"parent folder", "../../wood.png", "../../wood.png", talvo::kStatusOk, "wood.png"},
      {"root", "/etc/wood.png", "/etc/wood.png", talvo::kStatusOk, "wood.png"},
      {"only dots", "..", "..", talvo::kStatusOk, ""},
      {"ends in a separator", "maps/", "maps/", talvo::kStatusOk, ""},
      {"no texture of that name", "wood.png", "stone.png", talvo::kStatusMaterial, ""},
      {"no texture name", "wood.png", "", talvo::kStatusOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared per case so files extracted in an earlier case cannot count as written in this one.
    fs::remove_all(temp_.path() / "scene");
    load({.shaders = {{.name = "S"}},
          .internals = {internal(c.textureName)},
          .textures = {texture(c.recordPath)}});
    prepare();
    host::BaseObject* o = object();
    EXPECT_EQ(builder_->applyShaderTextureTag(o, 0), c.status);
    const fs::path tex = temp_.path() / "scene" / "tex";
    std::vector<std::string> written;
    // Every regular file under the scene folder except the scene itself, including anything that
    // escaped tex into its parent.
    for (const auto& e : fs::recursive_directory_iterator(temp_.path() / "scene"))
      if (e.is_regular_file() && e.path().filename() != "House.TALVO") written.push_back(e.path().string());
    if (c.file.empty()) {
      EXPECT_TRUE(written.empty());
    } else {
      EXPECT_EQ(written, (std::vector<std::string>{(tex / c.file).string()}));
    }
    if (c.status == talvo::kStatusOk) {
      const host::Container colour = tagMaterial(o)->getChannel(host::kChannelColor)->getData();
      // Holds the written file's bare name, or an empty string where nothing was written.
      EXPECT_EQ(colour.getFilename(host::kChannelDataTexture).string(), c.file);
    }
    // "../../wood.png" resolved from scene/tex would land exactly here, at the temporary root.
    EXPECT_FALSE(fs::exists(temp_.path() / "wood.png"));
    builder_.reset();
    host::app::resetDocuments();
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
  }
}

TEST_F(Materials, AFailedTextureWriteLeavesNoFile) {
  load({.shaders = {{.name = "S"}}, .internals = {internal("wood.png")}, .textures = {texture("wood.png")}});
  prepare();
  // A FIFO in the way of the file: neither read as a present texture nor written into,
  // it stays as it is, and no part of the write is left beside it.
  const fs::path folder = temp_.path() / "scene" / "tex";
  fs::create_directories(folder);
  // The FIFO takes the file's name before any texture is applied, so the builder meets it on its
  // first write.
  ASSERT_EQ(::mkfifo((folder / "wood.png").c_str(), 0644), 0);
  // The write fails and the tag is reported as a material failure.
  EXPECT_EQ(builder_->applyShaderTextureTag(object(), 0), talvo::kStatusMaterial);
  EXPECT_TRUE(fs::is_fifo(folder / "wood.png"));
  // Still only the FIFO in tex: no partial or temporary file remains beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(Materials, BumpAndAlphaChannels) {
  ts::ShaderInternalRecord both = internal("wood.png");
  both.flagA = true;
  both.flagB = true;
  both.hasExtras = true;
  both.extras = {0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.3, 0.2, 0.1};
  // Without extras every extra reads as 0.
  ts::ShaderInternalRecord plain = both;
  plain.hasExtras = false;
  load({.shaders = {{.name = "Both"}, {.name = "Plain"}},
        .internals = {both, plain},
        .textures = {texture("wood.png")}});
  prepare();
  host::BaseObject* a = object();
  host::BaseObject* b = object();
  ASSERT_EQ(builder_->applyShaderTextureTag(a, 0), talvo::kStatusOk);
  ASSERT_EQ(builder_->applyShaderTextureTag(b, 1), talvo::kStatusOk);
  const std::string folder = (temp_.path() / "scene" / "tex").string();

  for (host::BaseObject* o : {a, b}) {
    host::BaseMaterial* m = tagMaterial(o);
    SCOPED_TRACE(m->getName());
    const host::Container& p = m->getData();
    // The one texture fills both the colour and alpha channels, each with the bare name and the
    // tex folder.
    for (int32_t channel : {host::kChannelColor, host::kChannelAlpha}) {
      const host::Container data = m->getChannel(channel)->getData();
      EXPECT_EQ(data.getFilename(host::kChannelDataTexture).string(), "wood.png");
      EXPECT_EQ(data.getFilename(host::kChannelDataSuggestedFolder).string(), folder);
    }
    EXPECT_EQ(p.getInt32(2007), 1);
    EXPECT_EQ(p.getInt32(1014), 1);
    // Exactly one shader hangs on the material: a filter in mode 1. Entry 8006 links it, and it in
    // turn links a single bitmap child.
    ASSERT_EQ(m->shaders().size(), 1u);
    host::BaseShader* filter = m->shaders()[0];
    EXPECT_EQ(filter->getType(), host::kShaderFilter);
    EXPECT_EQ(host::linkedShader(*p.getValue(8006), m), filter);
    EXPECT_EQ(filter->getData().getInt32(host::kFilterShaderMode), 1);
    ASSERT_EQ(filter->children().size(), 1u);
    host::BaseShader* bitmap = filter->children()[0];
    EXPECT_EQ(bitmap->getType(), host::kShaderBitmap);
    EXPECT_EQ(host::linkedShader(*filter->getData().getValue(host::kFilterShaderLink), m), bitmap);
    // Unlike the channels, the bitmap shader holds the full path into tex.
    EXPECT_EQ(bitmap->getData().getFilename(host::kBitmapShaderFile).string(), folder + "/wood.png");
  }
  // Read with a default of -1: written as 1 only with extras, and as 0 without.
  EXPECT_EQ(tagMaterial(a)->getData().getInt32(2008, -1), 1);
  EXPECT_EQ(tagMaterial(b)->getData().getInt32(2008, -1), 0);
  // The same flags give -0.4 with the extras and 0.4 without, so this value depends on the extras,
  // not only on the flags.
  EXPECT_DOUBLE_EQ(tagMaterial(a)->getData().getReal(1009), -0.4);
  EXPECT_DOUBLE_EQ(tagMaterial(b)->getData().getReal(1009), 0.4);
  // Without extras this entry is never written, as opposed to written with zeros.
  EXPECT_EQ(tagMaterial(b)->getData().getValue(2300), nullptr);
}

TEST_F(Materials, ExtraParametersInTheirOrder) {
  struct Case {
    const char* what;
    std::array<double, 13> extras;
    std::vector<int32_t> ids;
  };
  // Each list is the order in which the builder adds entries to the material's container. Zero
  // extras drop entries such as 1000, 1002 and 1005 but keep 2300, 2301 and 2400. Entry 2010
  // appears only in the two lower cases.
  const Case cases[] = {
      {"everything on, reflection as environment",
       {0.5, 0, 0.25, 0.1, 0.2, 0.3, 1, 1, 0.2, 0.6, 0.4, 0.5, 0.6},
       {1134, 1002, 1000, 1001, 2002, 2300, 2301, 2003, 1005, 2400, 2401, 2004, 2501, 2500, 2009, 1016, 1017,
        3100}},
      {"everything off", {}, {1134, 2300, 2301, 2400, 2401, 2501, 2500, 2009, 1016, 1017, 2010, 3100}},
      {"weak environment",
       {0, 0, 0, 0, 0, 0, 0, 0, 0.4, 0.3, 0, 0, 0},
       {1134, 1001, 2300, 2301, 2400, 2401, 2501, 2500, 2009, 1016, 1017, 2010, 3100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ts::ShaderInternalRecord r = internal();
    r.hasExtras = true;
    r.extras = c.extras;
    load({.shaders = {{.name = "S", .color = {0.1, 0.2, 0.3}}}, .internals = {r}});
    prepare();
    host::BaseObject* o = object();
    ASSERT_EQ(builder_->applyShaderTextureTag(o, 0), talvo::kStatusOk);
    const host::Container& p = tagMaterial(o)->getData();
    std::vector<int32_t> ids;
    // Collects the entry ids in container order, so the comparison checks both which entries were
    // written and their order.
    for (const auto& [id, value] : p.entries()) ids.push_back(id);
    EXPECT_EQ(ids, c.ids);
    const double* e = run_->loader->shaderInternals[0].extras;  // as read, in single precision
    // Entry 2300 takes extras 3 to 5 as a vector. Entry 2400 takes the shader's colour as read.
    EXPECT_EQ(p.getVector(2300), (host::Vector{e[3], e[4], e[5]}));
    const double* colour = run_->loader->shaders[0].color;
    EXPECT_EQ(p.getVector(2400), (host::Vector{colour[0], colour[1], colour[2]}));
    // For extras[9]=0.6, entry 2501 is 0.2 and entry 1016 is 1-tan(0.6), about 0.316. For all-zero
    // extras they are 0 and 1.
    EXPECT_NEAR(p.getReal(2501), e[9] / 3, 1e-6);
    EXPECT_NEAR(p.getReal(1016), 1 - std::tan(e[9]), 1e-6);
    EXPECT_EQ(p.getVector(3100), p.getVector(2500));
    // Reset before the next load() frees this run. The document is replaced so the next material
    // starts in an empty document.
    builder_.reset();
    host::app::resetDocuments();
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
  }
}

TEST_F(Materials, EngineModeFollowsTheShaderData) {
  struct Case {
    const char* what;
    int32_t version, level;
    bool allInternals;
    int32_t mode;
  };
  // Version 2.10 ignores the level and depends only on every shader having an internal record. For
  // 2.50, level 1 gives mode 1 and level 2 gives mode 2. A missing record gives mode 1 either way.
  // Level 3 without a library in the temporary plug-in folder falls back to 2.
  const Case cases[] = {
      {"2.10 with every internal record", ts::kVersion210, 0, true, 2},
      {"2.10 with one missing", ts::kVersion210, 0, false, 1},
      {"2.50 level 1", ts::kVersion250, 1, true, 1},
      {"2.50 level 2", ts::kVersion250, 2, true, 2},
      {"2.50 level 3 without the library", ts::kVersion250, 3, true, 2},
      {"2.50 level 2, one missing", ts::kVersion250, 2, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneParts parts{
        .shaders = {{.name = "A"}, {.name = "B"}}, .version = c.version, .shaderDataLevel = c.level};
    // Given explicitly so load() does not fill in one record per shader.
    parts.internals = {internal(), internal()};
    // Leaves one record for two shaders, so shader 1 has none.
    if (!c.allInternals) parts.internals.pop_back();
    load(parts);
    prepare();
    EXPECT_EQ(builder_->engineMode(), c.mode);
    EXPECT_EQ(printed("Internal Engine Material Mode!"), c.mode == 2);
    // A shader without texture and extras gets the colour only, in every mode.
    host::BaseObject* o = object();
    // Shader 1, which in the "missing" cases has no internal record, still gets a material.
    ASSERT_EQ(builder_->applyShaderTextureTag(o, 1), talvo::kStatusOk);
    // One entry only: the colour, written in every mode.
    EXPECT_EQ(tagMaterial(o)->getData().size(), 1u);
    builder_.reset();
  }
}

TEST_F(Materials, EveryAllocationFailureEndsWithItsStatusAndNoLeak) {
  ts::ShaderInternalRecord r = internal("wood.png");
  r.flagA = true;
  r.flagB = true;
  load({.shaders = {{.name = "S"}}, .internals = {r}, .textures = {texture("wood.png")}});
  // Fails the n-th allocation after the snapshot, for n = 1, 2, and so on. The loop ends at the
  // first n that applying never reaches, which is a run where nothing failed.
  for (int64_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    host::app::resetDocuments();
    // Taken after the documents are reset, so every allocation of this round must be freed again
    // by the end.
    const int64_t before = host::app::liveAllocations();
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
    options().targetDocument = document_;
    // Preparing runs before failures are switched on, so only applyShaderTextureTag's allocations
    // are failed.
    prepare();
    host::BaseObject* o = object();
    const int64_t count = host::app::allocationCount();
    host::app::failAllocationAt(n);
    const int32_t rc = builder_->applyShaderTextureTag(o, 0);
    // The n-th allocation was reached only if at least n allocations happened since the snapshot.
    const bool reached = host::app::allocationCount() - count >= n;
    // Switched off before the checks and cleanup, which allocate themselves.
    host::app::failAllocationAt(0);
    EXPECT_TRUE(rc == talvo::kStatusOk || rc == talvo::kStatusMaterial || rc == talvo::kStatusTextureTag)
        << rc;
    builder_.reset();
    // Freeing the document and builder must bring live allocations back to the count taken before.
    host::app::resetDocuments();
    document_ = nullptr;
    EXPECT_EQ(host::app::liveAllocations(), before);
    // The first run where nothing failed must succeed. It ends the sweep.
    if (!reached) {
      EXPECT_EQ(rc, talvo::kStatusOk);
      EXPECT_GT(n, 4) << "the sweep should pass the material, its shaders and the tag";
      break;
    }
  }
}

TEST_F(Materials, PreparingWithoutMemoryEndsWithTheIndexStatusAndNoLeak) {
  load(
      {.shaders = {{.name = "A"}, {.name = "B"}}, .textures = {texture("a/wood.png"), texture("stone.png")}});
  // The same sweep over prepareMaterials alone. Any failure it reaches must end with
  // kStatusIndexMemory.
  for (int64_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    const int64_t before = host::app::liveAllocations();
    // A new builder each round, made before failures start, so only preparing's own allocations
    // are failed.
    builder_ = std::make_unique<talvo::MaterialBuilder>(*run_->loader, run_->options);
    const int64_t count = host::app::allocationCount();
    host::app::failAllocationAt(n);
    const int32_t rc = builder_->prepareMaterials();
    const bool reached = host::app::allocationCount() - count >= n;
    host::app::failAllocationAt(0);
    if (!reached) {
      EXPECT_EQ(rc, talvo::kStatusOk);
      // The texture is found by its title, through the index made while preparing.
      EXPECT_EQ(builder_->resolveTexture("WOOD"), talvo::TextureResult::ready);
    } else {
      // Every reached failure reports the index status, whichever table it hit.
      EXPECT_EQ(rc, talvo::kStatusIndexMemory);
    }
    builder_.reset();
    // The builder's destruction must free whatever a failed prepare left behind.
    EXPECT_EQ(host::app::liveAllocations(), before);
    if (!reached) {
      EXPECT_GT(n, 3) << "the sweep should pass the per-shader tables and the texture index";
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------
// The companion library's mode

ts::ParameterSet parameters(std::vector<ts::ParameterEntry> entries) {
  // Wraps entries into one shader's parameter set. The position in .parameterSets matches the
  // shader's index.
  ts::ParameterSet set;
  set.entries = std::move(entries);
  return set;
}

class LibraryMaterials : public Materials {
 protected:
  // Brick has a full texture size; Lawn is grass with only its version keys; Plain has
  // no recognised parameters.
  void loadLibraryScene() {
    ts::ShaderInternalRecord brick = internal("wood.png");
    brick.angle = 30;
    // Brick's parameters give sizes of 200 and 100, an angle of 90, an orange colour and the image
    // "wood". Plain's set is empty. Lawn's grass state and green colour come with only its main
    // version key. Level 3 asks for the library's mode.
    load({.shaders = {{.name = "Brick"}, {.name = "Plain"}, {.name = "Lawn"}},
          .internals = {brick, internal(), internal()},
          .textures = {texture("maps/wood.png")},
          .parameterSets = {parameters(
                                {realEntry("C4D_VER_MAIN", 1), realEntry("C4D_VER_SUB", 2),
                                 realEntry("C4D_CHSIZE_HORSIZE", 200), realEntry("C4D_CHSIZE_VERSIZE", 100),
                                 realEntry("C4D_CHSIZE_DEPSIZE", 10), realEntry("C4D_CHSIZE_ANGLE", 90),
                                 realEntry("C4D_CHSIZE_KEEPPROP", 1), realEntry("C4D_CHSIZE_RANDORIG", 0),
                                 realEntry("C4D_CHCOL_R", 1), realEntry("C4D_CHCOL_G", 0.5),
                                 realEntry("C4D_CHCOL_B", 0), textEntry("C4D_SHIMAGE_FILE_1", "wood"),
                                 realEntry("C4D_CHCOL_TEXTURE", 1)}),
                            parameters({}),
                            parameters({realEntry("C4D_VER_MAIN", 1), realEntry("C4D_CHGRA_STATE", 1),
                                        realEntry("C4D_CHGRA_R", 0), realEntry("C4D_CHGRA_G", 1),
                                        realEntry("C4D_CHGRA_B", 0)})},
          .shaderDataLevel = 3});
  }
};

TEST_F(LibraryMaterials, MaterialsComeFromTheLibrary) {
  // The built plug-in's folder, where the companion library sits under melange/.
  host::app::setPluginFolder(TALVO_BINARY_DIR "/plugins/TALVO_import_r16");
  loadLibraryScene();
  prepare();
  ASSERT_EQ(builder_->engineMode(), 3);
  EXPECT_TRUE(
      printed("Dll path: " TALVO_BINARY_DIR "/plugins/TALVO_import_r16/melange/TALVO_melange_v16.so"));
  EXPECT_TRUE(printed("CreateMaterialFile: success"));
  EXPECT_TRUE(printed("C4D Engine Material Mode!"));
  EXPECT_FALSE(printed("Internal Engine Material Mode!"));
  // The library writes its material file into the documents folder's TalvoTempFolder. The name
  // comes from the scene's base name "House" and the library version.
  EXPECT_TRUE(fs::exists(temp_.path() / "documents" / "TalvoTempFolder" / "House_Talvo_Materials_v16.c4d"));

  // The angle is settled before any tag, and stays.
  ASSERT_TRUE(builder_->textureAngle(0).has_value());
  // pi/2 comes from the parameter angle of 90 degrees, which replaces the internal record's 30. It
  // is set by preparing, before any tag.
  EXPECT_NEAR(*builder_->textureAngle(0), std::numbers::pi / 2, 1e-6);
  host::BaseObject* a = object();
  host::BaseObject* b = object();
  ASSERT_EQ(builder_->applyShaderTextureTag(a, 0), talvo::kStatusOk);
  ASSERT_EQ(builder_->applyShaderTextureTag(b, 0), talvo::kStatusOk);
  EXPECT_NEAR(*builder_->textureAngle(0), std::numbers::pi / 2, 1e-6);

  host::BaseMaterial* brick = document_->searchMaterial("Brick");
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(tagMaterial(a), brick);
  EXPECT_EQ(tagMaterial(b), brick);
  const host::Container colour = brick->getChannel(host::kChannelColor)->getData();
  // The colour comes from the parameter set's red, green and blue, 1, 0.5 and 0.
  EXPECT_EQ(colour.getVector(host::kChannelDataColor), (host::Vector{1, 0.5, 0}));
  // The image title "wood" resolved to the record "maps/wood.png" and is stored as its bare name.
  EXPECT_EQ(colour.getFilename(host::kChannelDataTexture).string(), "wood.png");
  // Entry 1134 is absent, where an internal material would carry it.
  EXPECT_EQ(brick->getData().getValue(1134), nullptr);  // none of the internal material's parameters
  // The image was extracted while the parameters were read.
  EXPECT_TRUE(fs::exists(temp_.path() / "scene" / "tex" / "wood.png"));
  const host::BaseTag* tag = a->getTag(host::kTagTexture);
  EXPECT_DOUBLE_EQ(tag->getData().getReal(host::kTextureTagLengthX), 200);
  EXPECT_DOUBLE_EQ(tag->getData().getReal(host::kTextureTagLengthY), 100);
  // In this mode the sizes go into the tag's lengths, 200 and 100, and the projection scale stays
  // at 1. In the internal mode the scale would be 1/size.
  EXPECT_EQ(tag->getProjectionScale(), (host::Vector{1, 1, 1}));
  EXPECT_NEAR(tag->getProjectionRotation().z, std::numbers::pi / 2, 1e-6);

  // A shader without recognised parameters gets the internal material, without a warning.
  host::BaseObject* c = object();
  ASSERT_EQ(builder_->applyShaderTextureTag(c, 1), talvo::kStatusOk);
  // Plain falls back to an internal material, seen by entry 1134 being 0 rather than absent.
  EXPECT_EQ(tagMaterial(c)->getData().getInt32(1134, -1), 0);
  EXPECT_FALSE(printed("Warning: Import C4D material failed, use internal material"));

  // Grass: a grass tag linking the library's grass material, which the texture tag takes too.
  host::BaseObject* d = object();
  // Lawn gets two tags, the grass tag first. Both link the same library material.
  ASSERT_EQ(builder_->applyShaderTextureTag(d, 2), talvo::kStatusOk);
  ASSERT_EQ(d->tags().size(), 2u);
  EXPECT_EQ(d->tags()[0]->getType(), host::kTagGrass);
  EXPECT_EQ(d->tags()[1]->getType(), host::kTagTexture);
  host::BaseMaterial* grass =
      host::linkedMaterial(*d->tags()[0]->getData().getValue(host::kGrassTagMaterial), document_);
  ASSERT_NE(grass, nullptr);
  EXPECT_EQ(grass->getName(), "Lawn");
  EXPECT_EQ(grass->getChannel(host::kChannelColor)->getData().getVector(host::kChannelDataColor),
            (host::Vector{0, 1, 0}));
  EXPECT_EQ(tagMaterial(d), grass);
  // Without the size keys no angle applies and the tag keeps the host's sizes.
  EXPECT_FALSE(builder_->textureAngle(2).has_value());
  // Length 1, as the host leaves a tag with no sizes applied.
  EXPECT_DOUBLE_EQ(d->tags()[1]->getData().getReal(host::kTextureTagLengthX), 1);
}

TEST_F(LibraryMaterials, WithoutTheGrassModuleTheShadersMaterialIsUsed) {
  host::app::setPluginFolder(TALVO_BINARY_DIR "/plugins/TALVO_import_r16");
  // With the grass tag's plug-in gone, no grass tag can be made.
  ASSERT_TRUE(host::app::removePlugin(host::kTagGrass, host::kPluginTag));
  loadLibraryScene();
  prepare();
  host::BaseObject* d = object();
  ASSERT_EQ(builder_->applyShaderTextureTag(d, 2), talvo::kStatusOk);
  // Only the texture tag remains, and it links the Lawn material. Removing the grass module does
  // not fail the shader.
  ASSERT_EQ(d->tags().size(), 1u);
  EXPECT_EQ(tagMaterial(d), document_->searchMaterial("Lawn"));
}

TEST_F(LibraryMaterials, ALibraryThatCannotServeLeavesTheInternalMode) {
  struct Case {
    const char* variant;  // a fake library's folder, or none at all
    std::string line;     // the console line that says why (a prefix)
  };
  // Each fake plug-in folder fails at a different step, from no library file to a creation call
  // that fails. Each step has its own console line, matched as a prefix because some lines carry
  // details after it.
  const Case cases[] = {
      {"missing", "Error: Dll file not exist"},
      {"wrong_dll_version", "Different DLL version"},
      {"wrong_compiler", "Different Compiler version"},
      {"wrong_platform", "Different Platform version"},
      {"no_platform", "Talvo failed to get platform: ["},
      {"no_create", "Talvo failed to get Create Materials: ["},
      {"create_fails", "Talvo failed to Create Melange Materials"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    // Points the search at a fake whose melange folder makes the library fail in the named way.
    host::app::setPluginFolder(std::string(TALVO_MELANGE_FAKES_DIR) + "/" + c.variant);
    loadLibraryScene();
    prepare();
    // Every failure falls back to the internal engine mode, 2, since each scene has a record per
    // shader.
    EXPECT_EQ(builder_->engineMode(), 2);
    EXPECT_TRUE(std::any_of(console().begin(), console().end(),
                            [&](const std::string& l) { return l.rfind(c.line, 0) == 0; }));
    EXPECT_TRUE(printed("CreateMaterialFile: failed"));
    EXPECT_TRUE(printed("Internal Engine Material Mode!"));
    builder_.reset();
  }
}

TEST_F(LibraryMaterials, AShaderTheLibraryDoesNotHaveFallsBack) {
  // This fake creates and loads a material file that holds no materials. Mode 3 is reached, but
  // every lookup misses.
  host::app::setPluginFolder(TALVO_MELANGE_FAKES_DIR "/empty_file");
  // Shader 1 has no internal record: the file carries fewer than shaders, and the mode is
  // reached all the same.
  ts::ShaderInternalRecord lawn = internal();
  lawn.textureWidth = 50;
  load({.shaders = {{.name = "Lawn"}, {.name = "Bare"}},
        .internals = {lawn},
        .parameterSets = {parameters(
                              {realEntry("C4D_CHGRA_STATE", 1), textEntry("C4D_SHIMAGE_FILE_1", "gone.png")}),
                          parameters({realEntry("C4D_VER_MAIN", 1)})},
        .shaderDataLevel = 3});
  prepare();
  ASSERT_EQ(builder_->engineMode(), 3);

  host::BaseObject* a = object();
  ASSERT_EQ(builder_->applyShaderTextureTag(a, 0), talvo::kStatusOk);
  // Library materials are looked up by the shader index as text, and grass by the index with
  // "_grass" added.
  EXPECT_TRUE(printed("Warning: Material Idx 0 not found in melange materials"));
  EXPECT_TRUE(printed("Warning: Import C4D material failed, use internal material"));
  EXPECT_TRUE(printed("Warning: Material Idx 0_grass not found in melange materials"));
  // A failed extraction is only a warning. The tag is still applied.
  EXPECT_TRUE(printed("Warning: Extract texture failed: gone.png"));
  // The grass material is missing: the object keeps the shader's own material.
  ASSERT_EQ(a->tags().size(), 1u);
  EXPECT_EQ(tagMaterial(a), document_->searchMaterial("Lawn"));
  // The fallback takes its width from the internal record, 50, not from the parameter set.
  EXPECT_DOUBLE_EQ(a->getTag(host::kTagTexture)->getData().getReal(host::kTextureTagLengthX), 50);

  host::BaseObject* b = object();
  ASSERT_EQ(builder_->applyShaderTextureTag(b, 1), talvo::kStatusOk);
  // Shader 1 has no internal record and no matching library material, so it gets a colour-only
  // material. No angle is set, and lengths stay at 1.
  EXPECT_EQ(tagMaterial(b)->getData().size(), 1u);
  EXPECT_FALSE(builder_->textureAngle(1).has_value());
  EXPECT_DOUBLE_EQ(b->getTag(host::kTagTexture)->getData().getReal(host::kTextureTagLengthX), 1);
}

// The library's manager on its own: 0 when the library wrote its file and the file
// loaded; kStatusMaterial when the library could not serve, and then nothing loads.
TEST_F(LibraryMaterials, TheManagerReturnsTheLibrarysStatus) {
  const struct {
    std::string folder;
    int32_t created;
    int32_t loaded;
    bool hasBrick;
  } cases[] = {
      {TALVO_BINARY_DIR "/plugins/TALVO_import_r16", talvo::kStatusOk, talvo::kStatusOk, true},
      {TALVO_MELANGE_FAKES_DIR "/empty_file", talvo::kStatusOk, talvo::kStatusOk, false},
      {TALVO_MELANGE_FAKES_DIR "/missing", talvo::kStatusMaterial, talvo::kStatusMaterial, false},
      {TALVO_MELANGE_FAKES_DIR "/wrong_compiler", talvo::kStatusMaterial, talvo::kStatusMaterial, false},
      {TALVO_MELANGE_FAKES_DIR "/no_create", talvo::kStatusMaterial, talvo::kStatusMaterial, false},
      {TALVO_MELANGE_FAKES_DIR "/create_fails", talvo::kStatusMaterial, talvo::kStatusMaterial, false},
  };
  // Loaded once. Every case then builds its own manager over the same run and options.
  loadLibraryScene();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // Removed per case so a file written by an earlier case cannot be loaded by a later one.
    fs::remove_all(temp_.path() / "documents" / "TalvoTempFolder");
    host::app::setPluginFolder(c.folder);
    talvo::MaterialLibrary library(*run_->loader, options());
    EXPECT_EQ(library.createMaterialFiles(), c.created);
    EXPECT_EQ(library.loadMaterialFiles(), c.loaded);
    // "0" is shader 0's key, Brick. Only the built library writes a file that contains it.
    EXPECT_EQ(library.findLibraryMaterial("0") != nullptr, c.hasBrick);
  }
}

// Every host allocation of writing and loading the material file failing in turn, in
// the manager and in the library: each run ends with a status, never a half-recorded
// file, and frees what it made, until the run where nothing fails.
TEST_F(LibraryMaterials, EveryAllocationFailureOfTheManagerEndsWithAStatusAndNoLeak) {
  host::app::setPluginFolder(TALVO_BINARY_DIR "/plugins/TALVO_import_r16");
  loadLibraryScene();
  // Fails the n-th allocation for n = 1, 2, and so on across creating and loading. The loop ends
  // at the first n never reached.
  for (int64_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    fs::remove_all(temp_.path() / "documents" / "TalvoTempFolder");
    const int64_t before = host::app::liveAllocations();
    const int64_t count = host::app::allocationCount();
    // Start at kStatusOk, so a failed create leaves loaded untouched and the status below comes
    // from create.
    int32_t created = talvo::kStatusOk, loaded = talvo::kStatusOk;
    bool reached = false;
    {
      talvo::MaterialLibrary library(*run_->loader, options());
      host::app::failAllocationAt(n);
      created = library.createMaterialFiles();
      // Loading is tried only after the file was written.
      if (created == talvo::kStatusOk) loaded = library.loadMaterialFiles();
      reached = host::app::allocationCount() - count >= n;
      host::app::failAllocationAt(0);
    }
    EXPECT_EQ(host::app::liveAllocations(), before);
    if (!reached) {
      EXPECT_EQ(created, talvo::kStatusOk);
      EXPECT_EQ(loaded, talvo::kStatusOk);
      // The clean run must pass more than ten allocations.
      EXPECT_GT(n, 10) << "the sweep should pass the argument block, the library's document and the load";
      break;
    }
    // The first step that failed decides the status, create before load.
    const int32_t rc = created != talvo::kStatusOk ? created : loaded;
    EXPECT_TRUE(rc == talvo::kStatusOutOfMemory || rc == talvo::kStatusMaterial) << rc;
  }
}

}  // namespace
