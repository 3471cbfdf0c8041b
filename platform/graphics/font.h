#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::graphics {

// A font as the app names it ("HelveticaNeue-Bold", 17). The Helvetica families map
// to one installed family for every weight (Roboto, thin to bold), their condensed
// faces to its narrow companion (Roboto Condensed; without it the family itself
// renders them), so that the app shows one typeface. The system font is that
// family too. Metrics are in points.
class Font {
 public:
  enum Weight {
    kUltraLight = 100,
    kThin = 200,
    kLight = 300,
    kRegular = 400,
    kMedium = 500,
    kBold = 700,
    kHeavy = 800
  };

  // nullopt for a name that no installed family serves.
  static std::optional<Font> fontWithName(const std::string& name, double size);
  static Font systemFontOfSize(double size, int weight = kRegular);
  static Font boldSystemFontOfSize(double size) { return systemFontOfSize(size, kBold); }
  static Font italicSystemFontOfSize(double size);

  const std::string& fontName() const { return name_; }
  const std::string& familyName() const { return family_; }
  double pointSize() const { return size_; }
  int weight() const { return weight_; }
  bool isItalic() const { return italic_; }
  Font fontWithSize(double size) const;

  // Ascender above the baseline (positive), descender below it (negative), and the
  // gap below the descender. The Helvetica faces have the phone's, whatever face
  // renders them, so that text takes the same lines as on the phone.
  double ascender() const;
  double descender() const;
  double leading() const;
  double lineHeight() const;  // ascender - descender + leading: one line of text
  // Measured on the face that renders the font.
  double capHeight() const;
  double xHeight() const;

  // The family and weight that render the font (after mapping).
  const std::string& renderFamily() const { return renderFamily_; }
  int renderWeight() const { return renderWeight_; }
  bool operator==(const Font& o) const {
    return name_ == o.name_ && size_ == o.size_ && weight_ == o.weight_ && italic_ == o.italic_;
  }

 private:
  std::string name_;
  std::string family_;
  std::string renderFamily_;
  double size_ = 12;
  int weight_ = kRegular;
  int renderWeight_ = kRegular;
  bool italic_ = false;
  bool phoneMetrics_ = false;
};

// Where fonts come from. By default the machine's fonts (fontconfig); tests switch to
// a fixed set of font files so measurements do not depend on the machine.
namespace fonts {
// Adds font files for this process; false when one cannot be read.
bool registerFontFiles(const std::vector<std::string>& paths);
// Uses only the given files from now on (the machine's fonts are left out).
bool useOnlyFontFiles(const std::vector<std::string>& paths);
// The family that stands in for Helvetica and the system font ("Roboto").
std::string helveticaFamily();
void setHelveticaFamily(const std::string& family);
}  // namespace fonts

}  // namespace platform::graphics
