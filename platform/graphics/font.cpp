/*
 * Turns the font names an app uses into a family, weight and slant that Pango can render, and
 * answers metrics from fixed em ratios or by measuring. fontWithName settles the mapping once and
 * stores it in the Font; describe later turns it into a Pango description, which metricsOf uses
 * both to measure and as its cache key. The font map, measuring context and two caches are shared
 * by the process under pangoMutex, which fontMap, measureContext and hasFamily leave to their
 * caller to hold. Changing the font files drops the context and both caches.
 */
#include "platform/graphics/font.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/graphics/pango_util.h"

namespace platform::graphics {

namespace {

// Copied into each Helvetica font as it is made, so a later change leaves existing fonts on their
// old family.
std::string gHelvetica = "Roboto";
PangoFontMap* gFontMap = nullptr;
PangoContext* gMeasure = nullptr;

// Helvetica Neue's vertical metrics in em (ascender, descender, line gap): the
// phone puts the baseline and the next line there.
constexpr double kPhoneAscender = 0.952, kPhoneDescender = 0.213, kPhoneLeading = 0.028;

struct Metrics {
  double ascent, descent, capHeight, xHeight;
};

// Measured metrics of the rendering face, cached per description (the font map's
// faces change only through fonts::, which clears the cache).
std::map<std::string, Metrics>& metricsCache() {
  // The key includes the size, so each point size of a face is measured once.
  static std::map<std::string, Metrics> cache;
  return cache;
}

// Which families the font map serves, cached until the font files change.
std::map<std::string, bool>& familyCache() {
  static std::map<std::string, bool> cache;
  return cache;
}

// Needs pangoMutex held. The font map itself stays; measureContext builds a new context from it on
// the next call, so a pointer it returned earlier must not be kept across this.
void resetContexts() {
  if (gMeasure)
    g_object_unref(gMeasure);
  gMeasure = nullptr;
  metricsCache().clear();
  familyCache().clear();
}

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Spaces and case are dropped before comparing, so "Helvetica Neue" and "HelveticaNeue" both
// match. The whole name has to be equal; a longer name that merely starts this way does not count.
bool isHelveticaFamily(const std::string& family) {
  std::string f;
  for (char c : family)
    if (c != ' ')
      f += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return f == "helveticaneue" || f == "helvetica" || f == "arial" || f == "arialmt" ||
         f == ".helveticaneueinterface" || f == ".sfuitext" || f == ".sfuidisplay" || f == "system";
}

// Weight and slant from a face suffix such as "Bold", "LightItalic", "CondensedBold".
void parseStyle(const std::string& style, int* weight, bool* italic) {
  *italic = style.find("Italic") != std::string::npos || style.find("Oblique") != std::string::npos;
  // The first name found anywhere in the suffix wins, so "UltraLight" has to stand before "Light":
  // the other way round it would come out as 300 instead of 100.
  static const std::pair<const char*, int> kWeights[] = {{"UltraLight", Font::kUltraLight},
                                                         {"Thin", Font::kThin},
                                                         {"Light", Font::kLight},
                                                         {"Medium", Font::kMedium},
                                                         {"Bold", Font::kBold},
                                                         {"Heavy", Font::kHeavy},
                                                         {"Black", 900},
                                                         {"Regular", Font::kRegular}};
  *weight = Font::kRegular;
  for (const auto& [name, w] : kWeights) {
    if (style.find(name) != std::string::npos) {
      *weight = w;
      break;
    }
  }
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Whether the font map can serve the family itself (not a fallback).
bool hasFamily(const std::string& family) {
  // Lowercased on both sides, so the lookup ignores case.
  std::string key = lower(family);
  auto& cache = familyCache();
  if (auto it = cache.find(key); it != cache.end())
    return it->second;
  PangoFontFamily** families = nullptr;
  int n = 0;
  pango_font_map_list_families(fontMap(), &families, &n);
  bool found = false;
  for (int i = 0; i < n && !found; ++i)
    found = lower(pango_font_family_get_name(families[i])) == key;
  // Only the array is ours to free; the families in it belong to the font map.
  g_free(families);
  // Misses are cached too, so a family installed later is found only after resetContexts has
  // cleared the cache.
  cache.emplace(key, found);
  return found;
}

// The narrow companion of the Helvetica stand-in, for Helvetica Neue's condensed
// faces: one design with it, so that no screen mixes two letterforms.
constexpr const char* kCondensedFamily = "Roboto Condensed";

// Helvetica Neue's faces by suffix (italics drop "Italic" first) that need
// another weight or the condensed family; the others are the stand-in at their
// own weight.
struct FaceMapping {
  const char* suffix;
  bool condensed;
  int weight;
};
constexpr FaceMapping kFaces[] = {
    {"UltraLight", false, Font::kThin},   {"Condensed", true, Font::kRegular},
    {"CondensedBold", true, Font::kBold}, {"CondensedBlack", true, Font::kBold},
    {"LightCond", true, Font::kLight},    {"MediumCond", true, Font::kMedium},
};

// Compares the whole remaining suffix, not a part of it: "CondensedBlackItalic" becomes
// "CondensedBlack" and renders condensed at 700, while "Italic" becomes empty and matches no row.
// Null means that the parsed weight stands.
const FaceMapping* faceFor(std::string style) {
  for (const char* slant : {"Italic", "Oblique"})
    if (auto at = style.find(slant); at != std::string::npos)
      style.erase(at, std::string(slant).size());
  for (const auto& face : kFaces)
    if (style == face.suffix)
      return &face;
  return nullptr;
}

// Lays the text out and takes the height of its ink rather than of its line box, so "H" gives the
// cap height and "x" the x-height. Pango units are divided by PANGO_SCALE to get back to the
// font's own units.
double inkHeight(PangoFontDescription* desc, const char* text) {
  PangoLayout* layout = pango_layout_new(measureContext());
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, text, -1);
  PangoRectangle ink;
  pango_layout_get_extents(layout, &ink, nullptr);
  g_object_unref(layout);
  return static_cast<double>(ink.height) / PANGO_SCALE;
}

Metrics metricsOf(const Font& font) {
  std::lock_guard lock(pangoMutex());
  PangoFontDescription* desc = describe(font);
  // Built from the render family and weight, so fonts that draw alike share an entry: the
  // CondensedBold and CondensedBlack faces at one size are measured once.
  char* key = pango_font_description_to_string(desc);
  std::string k = key;
  g_free(key);
  auto& cache = metricsCache();
  if (auto it = cache.find(k); it != cache.end()) {
    pango_font_description_free(desc);
    return it->second;
  }
  Metrics m{};
  PangoFontMetrics* pm = pango_context_get_metrics(measureContext(), desc, nullptr);
  m.ascent = static_cast<double>(pango_font_metrics_get_ascent(pm)) / PANGO_SCALE;
  m.descent = static_cast<double>(pango_font_metrics_get_descent(pm)) / PANGO_SCALE;
  pango_font_metrics_unref(pm);
  m.capHeight = inkHeight(desc, "H");
  m.xHeight = inkHeight(desc, "x");
  pango_font_description_free(desc);
  cache.emplace(std::move(k), m);
  return m;
}

}  // namespace

// Recursive, so code that already holds the lock may still create fonts or ask for metrics, which
// lock it again.
std::recursive_mutex& pangoMutex() {
  static std::recursive_mutex m;
  return m;
}

PangoFontMap* fontMap() {
  // The FreeType kind is requested because the fonts:: functions cast this map to Pango's
  // fontconfig map to reach its configuration.
  if (!gFontMap)
    gFontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  return gFontMap;
}

// Turns off hinting and the rounding of metrics and glyph positions, so that widths and heights
// grow evenly with the size instead of snapping to whole pixels. A context that draws text needs
// the same settings for its lines to match the measurements.
void configureContext(PangoContext* ctx) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(ctx, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(ctx, FALSE);
}

PangoContext* measureContext() {
  if (!gMeasure) {
    gMeasure = pango_font_map_create_context(fontMap());
    configureContext(gMeasure);
  }
  return gMeasure;
}

// The caller owns the result and frees it with pango_font_description_free.
PangoFontDescription* describe(const Font& font) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font.renderFamily().c_str());
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(font.renderWeight()));
  pango_font_description_set_style(desc, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is not scaled by the resolution; as an ordinary point size, 12 would become
  // 16 pixels at 96 dpi.
  pango_font_description_set_absolute_size(desc, font.pointSize() * PANGO_SCALE);
  return desc;
}

std::optional<Font> Font::fontWithName(const std::string& name, double size) {
  if (name.empty())
    return std::nullopt;
  std::string family = name, style;
  if (auto dash = name.find('-'); dash != std::string::npos) {
    family = name.substr(0, dash);
    style = name.substr(dash + 1);
  }
  Font f;
  f.name_ = name;
  f.size_ = size > 0 ? size : 12;
  parseStyle(style, &f.weight_, &f.italic_);
  if (isHelveticaFamily(family)) {
    f.family_ = startsWith(lower(family), "helveticaneue") ? "Helvetica Neue" : family;
    f.phoneMetrics_ = true;
    f.renderWeight_ = f.weight_;
    std::lock_guard lock(pangoMutex());
    f.renderFamily_ = gHelvetica;
    if (const FaceMapping* face = faceFor(style)) {
      f.renderWeight_ = face->weight;
      if (face->condensed && hasFamily(kCondensedFamily))
        f.renderFamily_ = kCondensedFamily;
    }
    return f;
  }
  std::lock_guard lock(pangoMutex());
  // The full name is tried first, for families that have a dash in their own name. What parseStyle
  // read after the dash is then part of the name, so weight and slant go back to regular.
  if (hasFamily(name)) {
    f.family_ = f.renderFamily_ = name;
    f.weight_ = f.renderWeight_ = kRegular;
    f.italic_ = false;
    return f;
  }
  if (!hasFamily(family))
    return std::nullopt;
  f.family_ = f.renderFamily_ = family;
  f.renderWeight_ = f.weight_;
  return f;
}

Font Font::systemFontOfSize(double size, int weight) {
  static const std::map<int, const char*> kNames = {{kUltraLight, "HelveticaNeue-UltraLight"},
                                                    {kThin, "HelveticaNeue-Thin"},
                                                    {kLight, "HelveticaNeue-Light"},
                                                    {kRegular, "HelveticaNeue"},
                                                    {kMedium, "HelveticaNeue-Medium"},
                                                    {kBold, "HelveticaNeue-Bold"},
                                                    {kHeavy, "HelveticaNeue-Bold"}};
  // Takes the first listed weight not below the one asked for: 350 gives the regular face, 600 the
  // bold one, and anything above 800 falls through to bold.
  auto it = kNames.lower_bound(weight);
  const char* name = it == kNames.end() ? "HelveticaNeue-Bold" : it->second;
  // Dereferenced unchecked because fontWithName returns a value for every Helvetica name.
  Font f = *fontWithName(name, size);
  // The font reports the weight asked for but renders at the mapped one: 600 stays 600 here and
  // draws at 700. Equality compares this weight, so it differs from the 700 font.
  f.weight_ = weight;
  return f;
}

Font Font::italicSystemFontOfSize(double size) {
  return *fontWithName("HelveticaNeue-Italic", size);
}

// The mapping is copied, not looked up again; metrics follow because they are worked out from the
// size on each call.
Font Font::fontWithSize(double size) const {
  Font f = *this;
  f.size_ = size;
  return f;
}

double Font::ascender() const {
  return phoneMetrics_ ? kPhoneAscender * size_ : metricsOf(*this).ascent;
}
// Pango gives the descent as a positive distance, hence the sign change.
double Font::descender() const {
  return phoneMetrics_ ? -kPhoneDescender * size_ : -metricsOf(*this).descent;
}
double Font::leading() const {
  return phoneMetrics_ ? kPhoneLeading * size_ : 0;
}
double Font::lineHeight() const {
  // Subtracting the negative descender adds it: a Helvetica face at 17 gives 16.184 + 3.621 +
  // 0.476 = 20.281.
  return ascender() - descender() + leading();
}
double Font::capHeight() const {
  return metricsOf(*this).capHeight;
}
double Font::xHeight() const {
  return metricsOf(*this).xHeight;
}

namespace fonts {

bool registerFontFiles(const std::vector<std::string>& paths) {
  std::lock_guard lock(pangoMutex());
  FcConfig* config = pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(fontMap()));
  if (!config)
    config = FcConfigGetCurrent();
  bool ok = true;
  // The call stands before "&& ok", so one unreadable file does not keep the rest from being
  // added.
  for (const auto& p : paths)
    ok = FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(p.c_str())) && ok;
  // The files were added behind Pango's back, so it must be told to drop what it cached, before
  // our own caches are cleared.
  pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap()));
  resetContexts();
  return ok;
}

bool useOnlyFontFiles(const std::vector<std::string>& paths) {
  std::lock_guard lock(pangoMutex());
  // A new configuration starts without fonts, which is what leaves the machine's out.
  FcConfig* config = FcConfigCreate();
  bool ok = true;
  for (const auto& p : paths)
    ok = FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(p.c_str())) && ok;
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap()), config);
  // The font map holds its own reference; this gives up ours.
  FcConfigDestroy(config);
  resetContexts();
  return ok;
}

std::string helveticaFamily() {
  std::lock_guard lock(pangoMutex());
  return gHelvetica;
}

void setHelveticaFamily(const std::string& family) {
  std::lock_guard lock(pangoMutex());
  // No cache needs clearing, as the entries are keyed by family name.
  gHelvetica = family;
}

}  // namespace fonts

}  // namespace platform::graphics
