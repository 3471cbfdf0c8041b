#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/font.h"

namespace kv::test {

// The font files that text measurements and pictures in tests use, so that results
// do not depend on the machine's fonts: Roboto for every Helvetica Neue weight and
// Roboto Condensed for its condensed faces, from the package scripts/packages.txt
// installs (fonts-roboto-unhinted).
std::vector<std::string> bundledFontFiles();

// Makes the files the process's only fonts. Fails naming every file that is
// missing, and then changes nothing, so that no picture is drawn with another face.
// Inline: only the programs that draw text link the font service.
inline ::testing::AssertionResult useFontFiles(const std::vector<std::string>& files) {
  std::string missing;
  for (const auto& file : files)
    if (!std::ifstream(file, std::ios::binary))
      missing += "\n  " + file;
  if (!missing.empty())
    return ::testing::AssertionFailure()
           << "font files missing (scripts/install-deps installs fonts-roboto-unhinted):"
           << missing;
  if (!platform::graphics::fonts::useOnlyFontFiles(files))
    return ::testing::AssertionFailure() << "a font file cannot be read as a font";
  return ::testing::AssertionSuccess();
}

// The same with the bundled files.
inline ::testing::AssertionResult useBundledFonts() {
  return useFontFiles(bundledFontFiles());
}

}  // namespace kv::test
