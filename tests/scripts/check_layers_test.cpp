// scripts/check-layers over a small tree of its own: includes and links down the layers
// pass; a planted include or link up a layer, or to a library beside it, fails and is named
// by file, line and libraries, whether the include is relative and however the link is made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace check_layers_test {

namespace fs = std::filesystem;

// The script and the CMake module under test are looked up below this folder; without
// KV_SOURCE_DIR it is the current folder.
fs::path sourceDir() {
  const char* src = std::getenv("KV_SOURCE_DIR");
  return src ? src : ".";
}

// Creates the folders on the way and replaces a file already there, which the tests use to swap a
// CMakeLists.txt. The stream is a temporary, closed at the end of its statement, so the text is
// written out before a child process reads it.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// GoogleTest builds a new fixture for each TEST_F and runs SetUp before its body, so a test begins
// with a tree that passes and does not depend on what another test planted.
class CheckLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each line is one layer, and libraries on the same line may not include from each other. A
    // library is named by its folder without a leading src: uikit is src/uikit, while platform/ui
    // and app stand at the root. screens/login has no folder in this tree, which must not count as
    // a problem.
    write(root() / "cmake" / "layers.txt",
          "# lowest first\n"
          "platform/foundation\n"
          "platform/ui platform/web  # side by side\n"
          "platform/webview\n"
          "framework\n"
          "uikit charts\n"
          "screens/common\n"
          "screens/history screens/login\n"
          "screens/activity\n"
          "app\n");
    write(root() / "platform" / "foundation" / "values.h", "#pragma once\n#include <string>\n");
    write(root() / "platform" / "ui" / "view.h",
          "#pragma once\n#include \"platform/foundation/values.h\"\n");
    write(root() / "platform" / "web" / "page.h",
          "#pragma once\n#include \"platform/foundation/values.h\"\n");
    write(root() / "platform" / "webview" / "web_view.cpp",
          "#include \"platform/ui/view.h\"\n#include \"platform/web/page.h\"\n");
    write(root() / "src" / "framework" / "units.h",
          "#pragma once\n#include \"platform/ui/view.h\"\n");
    write(root() / "src" / "uikit" / "button.cpp",
          "#include \"src/uikit/button.h\"\n#include <src/framework/units.h>\n");
    write(root() / "src" / "uikit" / "button.h", "#pragma once\n");
    // From src/uikit/detail the first path stays in uikit and the second leads to
    // src/framework/units.h, one layer down, so both are allowed.
    write(root() / "src" / "uikit" / "detail" / "ripple.cpp",
          "#include \"../button.h\"\n#include \"../../framework/units.h\"\n");
    write(root() / "src" / "charts" / "axis.h", "#pragma once\n");
    write(root() / "src" / "screens" / "common" / "start.h",
          "#pragma once\n#include \"src/uikit/button.h\"\n");
    write(root() / "src" / "screens" / "history" / "list.cpp",
          "#include \"src/screens/common/start.h\"\n// #include \"app/core/delegate.h\"\n");
    // list.h is not written in this tree, yet the tree must pass: an include is judged by its
    // path, not by whether the file exists.
    write(
        root() / "src" / "screens" / "activity" / "main.h",
        "#pragma once\n#include \"src/screens/history/list.h\"\n#include \"../common/start.h\"\n");
    write(root() / "app" / "main.cpp", "#include \"src/screens/activity/main.h\"\n");
    write(root() / "src" / "framework" / "CMakeLists.txt",
          "kv_add_library(framework PUBLIC platform_ui)\n");
    // The name in the comment would be a link up the layers if it were read, and the real call
    // spreads over two lines.
    write(
        root() / "src" / "uikit" / "CMakeLists.txt",
        "# uikit links screens_activity (a comment)\nkv_add_library(uikit\n  PUBLIC framework)\n");
    write(root() / "src" / "screens" / "activity" / "CMakeLists.txt",
          "kv_add_library(screens_activity PUBLIC uikit PRIVATE SQLite::SQLite3)\n");
    write(root() / "platform" / "ui" / "CMakeLists.txt", "kv_add_library(platform_ui)\n");
    // A folder may add a system library to another folder's target: the target stays the
    // defining folder's.
    write(root() / "src" / "charts" / "CMakeLists.txt",
          "kv_add_library(charts PUBLIC framework)\n"
          "target_link_libraries(framework PRIVATE PkgConfig::ZIP)\n");
  }

  fs::path root() const { return dir_.path(); }

  // With links empty the option is left out and links are judged from the text of the
  // CMakeLists.txt files; otherwise links is the path of a graph file. The result carries the
  // output too, so a failed expectation can print it.
  kv::test::ProcessResult check(const std::string& links = {}) const {
    std::vector<std::string> argv{(sourceDir() / "scripts" / "check-layers").string()};
    if (!links.empty()) {
      argv.push_back("--links");
      argv.push_back(links);
    }
    argv.push_back(root().string());
    return kv::test::runProcess(argv);
  }

 private:
  kv::test::TempDir dir_{"kv-check-layers"};
};

TEST_F(CheckLayersTest, PassesWhenIncludesAndLinksRunDownTheLayers) {
  const auto result = check();
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_TRUE(contains(result.output, "0 problem(s)")) << result.output;
}

TEST_F(CheckLayersTest, FailsOnAPlantedIncludeUpOrBesideNamingFileLineAndLibraries) {
  struct Case {
    const char* file;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"src/framework/logging.cpp", "#include <string>\n\n  #  include \"src/uikit/button.h\"\n",
       "src/framework/logging.cpp:3: framework includes from uikit, a higher layer"},
      // A relative include names the library it lands in.
      {"src/framework/gps.h", "#pragma once\n#include \"../screens/activity/main.h\"\n",
       "src/framework/gps.h:2: framework includes from screens/activity, a higher layer"},
      {"src/uikit/deep/er/x.cpp", "#include \"../../../charts/axis.h\"\n",
       "src/uikit/deep/er/x.cpp:1: uikit includes from charts, a library beside it"},
      {"src/uikit/slider.cpp", "#include \"src/charts/axis.h\"\n",
       "src/uikit/slider.cpp:1: uikit includes from charts, a library beside it"},
      // The platform's libraries have their order: the widgets do not use the web engine.
      {"platform/ui/lists/web_view.cpp", "#include \"platform/web/page.h\"\n",
       "platform/ui/lists/web_view.cpp:1: platform/ui includes from platform/web, a library "
       "beside it"},
      {"platform/foundation/run_loop.cpp", "#include <platform/ui/view.h>\n",
       "platform/foundation/run_loop.cpp:1: platform/foundation includes from platform/ui, a "
       "higher layer"},
      {"platform/ui/window.cpp", "#include \"app/core/delegate.h\"\n",
       "platform/ui/window.cpp:1: platform/ui includes from app, a higher layer"},
      // So have the screens': no circle among them.
      {"src/screens/history/cells.h", "#pragma once\n#include \"src/screens/activity/main.h\"\n",
       "src/screens/history/cells.h:2: screens/history includes from screens/activity, a higher "
       "layer"},
      {"src/screens/login/form.cpp", "#include \"src/screens/history/list.h\"\n",
       "src/screens/login/form.cpp:1: screens/login includes from screens/history, a library "
       "beside it"},
      {"src/screens/history/deep/row.cpp", "#include \"../../login/form.h\"\n",
       "src/screens/history/deep/row.cpp:1: screens/history includes from screens/login, a "
       "library beside it"},
      {"src/charts/deep/axis.h", "#pragma once\n#include <src/screens/common/start.h>\n",
       "src/charts/deep/axis.h:2: charts includes from screens/common, a higher layer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // One planted file is present at a time, so the status belongs to this case. A case must not
    // reuse a path from SetUp, because the file is removed afterwards and later cases would miss
    // it.
    write(root() / c.file, c.text);
    const auto result = check();
    EXPECT_EQ(result.exitStatus, 1) << result.output;
    EXPECT_TRUE(contains(result.output, c.expected)) << result.output;
    fs::remove(root() / c.file);
  }
  // With the planted files gone the tree passes again, so the failures came from them; the empty
  // folders they leave must not matter.
  EXPECT_EQ(check().exitStatus, 0);
}

TEST_F(CheckLayersTest, FailsOnALinkUpTheLayersWrittenInTheCMakeLists) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The message gives the library's layer name, then its target in brackets, as in
  // screens/activity (screens_activity). The second row puts the link in a separate call and
  // inside a generator expression, from which the target must still be read.
  const Case cases[] = {
      {"kv_add_library(framework\n  PUBLIC platform_ui\n  PRIVATE screens_activity)\n",
       "framework (framework) links screens/activity (screens_activity), a higher layer"},
      {"kv_add_library(framework PUBLIC platform_ui)\n"
       "target_link_libraries(framework PRIVATE $<BUILD_INTERFACE:uikit>)\n",
       "framework (framework) links uikit (uikit), a higher layer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write(root() / "src" / "framework" / "CMakeLists.txt", c.text);
    const auto result = check();
    EXPECT_EQ(result.exitStatus, 1) << result.output;
    EXPECT_TRUE(contains(result.output, c.expected)) << result.output;
  }
}

// The links CMake itself recorded: a link made through a variable, or any other way the
// text of a CMakeLists.txt does not show, is still seen.
TEST_F(CheckLayersTest, ReadsEveryLinkFromTheGraphCMakeWrites) {
  // The path is written into a CMakeLists.txt of the temporary tree, where CMake resolves a
  // relative include against that tree, so KV_SOURCE_DIR has to be absolute here.
  const auto graphModule = (sourceDir() / "cmake" / "KvLinkGraph.cmake").string();
  // Replaces CMakeLists.txt files of SetUp with ones using plain CMake commands. NONE and
  // INTERFACE libraries need neither compiler nor sources. frameworkLinks is separated by spaces
  // and reaches the link call through the variable framework_deps.
  auto writeProject = [&](const std::string& frameworkLinks) {
    write(root() / "CMakeLists.txt",
          "cmake_minimum_required(VERSION 3.25)\nproject(layers_fixture NONE)\ninclude(\"" +
              graphModule +
              "\")\n"
              "add_subdirectory(platform/ui)\nadd_subdirectory(src/framework)\n"
              "add_subdirectory(src/uikit)\nadd_subdirectory(src/screens/activity)\n");
    write(root() / "platform" / "ui" / "CMakeLists.txt", "add_library(platform_ui INTERFACE)\n");
    write(root() / "src" / "framework" / "CMakeLists.txt",
          "add_library(framework INTERFACE)\nset(framework_deps " + frameworkLinks +
              ")\ntarget_link_libraries(framework INTERFACE ${framework_deps})\n");
    write(root() / "src" / "uikit" / "CMakeLists.txt",
          "add_library(uikit INTERFACE)\ntarget_link_libraries(uikit INTERFACE framework)\n");
    write(root() / "src" / "screens" / "activity" / "CMakeLists.txt",
          "add_library(screens_activity INTERFACE)\n"
          "target_link_libraries(screens_activity INTERFACE uikit)\n");
  };
  const auto build = root() / "build";
  const auto graph = (build / "kv-link-graph.txt").string();
  // Has to run after writeProject and before check, which reads the graph from the build folder.
  // ASSERT_EQ returns from this lambda only, not from the test body.
  auto configure = [&] {
    const auto result =
        kv::test::runProcess({"cmake", "-S", root().string(), "-B", build.string(), "-G", "Ninja"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
  };

  writeProject("platform_ui");
  configure();
  auto result = check(graph);
  EXPECT_EQ(result.exitStatus, 0) << result.output;

  // set turns the two names into a list, so framework gets two links, the second one up the
  // layers. Configuring again in the same build folder must refresh the graph.
  writeProject("platform_ui screens_activity");
  configure();
  result = check(graph);
  EXPECT_EQ(result.exitStatus, 1) << result.output;
  EXPECT_TRUE(contains(result.output,
                       "framework (framework) links screens/activity (screens_activity), a "
                       "higher layer"))
      << result.output;

  // Without the graph the check refuses rather than passing on the text alone.
  result = check((root() / "no-such-graph.txt").string());
  EXPECT_EQ(result.exitStatus, 1) << result.output;
  EXPECT_TRUE(contains(result.output, "no link graph")) << result.output;
}

TEST_F(CheckLayersTest, FailsOnALibraryWithoutALayer) {
  // Neither weather nor screens/stories is in layers.txt, and both must be named in one run, not
  // just the first. A library under screens goes by its two-part name.
  write(root() / "src" / "weather" / "forecast.cpp", "#include \"src/framework/units.h\"\n");
  write(root() / "src" / "screens" / "stories" / "list.cpp", "#include \"src/uikit/button.h\"\n");
  const auto result = check();
  EXPECT_EQ(result.exitStatus, 1) << result.output;
  EXPECT_TRUE(contains(result.output, "weather has no layer")) << result.output;
  EXPECT_TRUE(contains(result.output, "screens/stories has no layer")) << result.output;
}

}  // namespace check_layers_test
