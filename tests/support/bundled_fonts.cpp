#include "tests/support/bundled_fonts.h"

#include "tests/support/temp_dir.h"

namespace kv::test {

std::vector<std::string> bundledFontFiles() {
  const auto data = testDataDir() / "graphics";
  const std::string urw = "/usr/share/fonts/opentype/urw-base35/";
  const std::string roboto = "/usr/share/fonts/truetype/roboto/unhinted/";
  return {
      (data / "NimbusSans-Regular.otf").string(), (data / "NimbusSans-Bold.otf").string(),
      (data / "NimbusSansNarrow-Regular.otf").string(), urw + "NimbusSansNarrow-Bold.otf",
      roboto + "RobotoTTF/Roboto-Thin.ttf",       roboto + "RobotoTTF/Roboto-ThinItalic.ttf",
      roboto + "RobotoTTF/Roboto-Light.ttf",      roboto + "RobotoTTF/Roboto-LightItalic.ttf",
      roboto + "RobotoTTF/Roboto-Medium.ttf",     roboto + "RobotoTTF/Roboto-MediumItalic.ttf",
      roboto + "RobotoCondensed-Light.ttf",       roboto + "RobotoCondensed-Medium.ttf",
  };
}

}  // namespace kv::test
