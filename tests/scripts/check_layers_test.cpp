// scripts/check-layers over a small tree of its own: includes and links down or across a layer
// pass; a planted include or link up a layer fails and is named by file, line and libraries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace check_layers_test {

namespace fs = std::filesystem;

fs::path sourceDir() {
  const char* src = std::getenv("KV_SOURCE_DIR");
  return src ? src : ".";
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

class CheckLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write(root() / "cmake" / "layers.txt",
          "# lowest first\nplatform\nframework\nuikit charts  # side by side\nscreens\napp\n");
    write(root() / "platform" / "ui" / "view.h", "#pragma once\n#include <string>\n");
    write(root() / "src" / "framework" / "units.h",
          "#pragma once\n#include \"platform/ui/view.h\"\n");
    write(root() / "src" / "uikit" / "button.cpp",
          "#include \"src/uikit/button.h\"\n#include \"src/charts/axis.h\"\n"
          "#include <src/framework/units.h>\n");
    write(root() / "src" / "screens" / "home" / "home.cpp",
          "#include \"src/uikit/button.h\"\n// #include \"app/core/delegate.h\" (a comment)\n");
    write(root() / "app" / "main.cpp", "#include \"src/screens/home/home.h\"\n");
    write(root() / "src" / "framework" / "CMakeLists.txt",
          "kv_add_library(framework PUBLIC platform_ui)\n");
    write(root() / "src" / "uikit" / "CMakeLists.txt",
          "# uikit links charts (a comment)\nkv_add_library(uikit\n  PUBLIC framework charts)\n");
    write(root() / "src" / "charts" / "CMakeLists.txt",
          "kv_add_library(charts PUBLIC framework)\n");
    write(root() / "src" / "screens" / "CMakeLists.txt",
          "kv_add_library(screens_home PUBLIC uikit PRIVATE SQLite::SQLite3)\n");
    write(root() / "platform" / "ui" / "CMakeLists.txt", "kv_add_library(platform_ui)\n");
  }

  fs::path root() const { return dir_.path(); }

  kv::test::ProcessResult check() const {
    return kv::test::runProcess({(sourceDir() / "scripts" / "check-layers").string(),
                                 root().string()});
  }

 private:
  kv::test::TempDir dir_{"kv-check-layers"};
};

TEST_F(CheckLayersTest, PassesWhenIncludesRunDownOrAcrossALayer) {
  const auto result = check();
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find("0 problem(s)"), std::string::npos) << result.output;
}

TEST_F(CheckLayersTest, FailsOnAPlantedUpwardIncludeNamingFileLineAndLibraries) {
  struct Case {
    const char* file;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"src/framework/logging.cpp", "#include <string>\n\n  #  include \"src/uikit/style.h\"\n",
       "src/framework/logging.cpp:3: framework includes from uikit"},
      {"platform/ui/window.cpp", "#include \"app/core/delegate.h\"\n",
       "platform/ui/window.cpp:1: platform includes from app"},
      {"src/charts/deep/axis.h", "#pragma once\n#include <src/screens/home/home.h>\n",
       "src/charts/deep/axis.h:2: charts includes from screens"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    write(root() / c.file, c.text);
    const auto result = check();
    EXPECT_EQ(result.exitStatus, 1) << result.output;
    EXPECT_NE(result.output.find(c.expected), std::string::npos) << result.output;
    fs::remove(root() / c.file);
  }
  EXPECT_EQ(check().exitStatus, 0);
}

TEST_F(CheckLayersTest, FailsOnALinkToAHigherLayersTarget) {
  write(root() / "src" / "framework" / "CMakeLists.txt",
        "kv_add_library(framework\n  PUBLIC platform_ui\n  PRIVATE screens_home)\n");
  const auto result = check();
  EXPECT_EQ(result.exitStatus, 1) << result.output;
  EXPECT_NE(result.output.find("src/framework/CMakeLists.txt:1: framework (framework) links "
                               "screens (screens_home)"),
            std::string::npos)
      << result.output;
}

TEST_F(CheckLayersTest, FailsOnALibraryWithoutALayer) {
  write(root() / "src" / "weather" / "forecast.cpp", "#include \"src/framework/units.h\"\n");
  const auto result = check();
  EXPECT_EQ(result.exitStatus, 1) << result.output;
  EXPECT_NE(result.output.find("weather has no layer"), std::string::npos) << result.output;
}

}  // namespace check_layers_test
