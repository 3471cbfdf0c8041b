/*
 * Builds the paths of the Roboto faces by name only; whether each file exists is left to
 * useFontFiles.
 */
#include "tests/support/bundled_fonts.h"

namespace kv::test {

std::vector<std::string> bundledFontFiles() {
  const std::string roboto = "/usr/share/fonts/truetype/roboto/unhinted/";
  std::vector<std::string> files;
  // "Thin" gives RobotoTTF/Roboto-Thin.ttf under the folder above; the condensed faces below sit
  // directly in that folder.
  for (const char* face : {"Thin", "ThinItalic", "Light", "LightItalic", "Regular", "Italic",
                           "Medium", "MediumItalic", "Bold", "BoldItalic"})
    files.push_back(roboto + "RobotoTTF/Roboto-" + face + ".ttf");
  for (const char* face : {"Light", "Regular", "Medium", "Bold"})
    files.push_back(roboto + "RobotoCondensed-" + face + ".ttf");
  return files;
}

}  // namespace kv::test
