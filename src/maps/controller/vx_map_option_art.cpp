/*
 * Provides the colours, icons and titles for the map options. Icons are looked up by name and
 * tinted with style-sheet colours, and the icon of a colored-trace type is composed in a bitmap
 * from a value icon and a multicoloured bar. Titles come from the shared localization. The
 * functions keep nothing between calls, and a type without an icon or title is handled by the
 * fallback of each switch.
 */
#include "src/maps/controller/vx_map_option_art.h"

#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "src/framework/localization/vx_localization.h"
#include "src/maps/coloredtraces/vx_u_map_colored_trace_calculator.h"
#include "src/maps/vx_u_map_types.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

namespace gfx = platform::graphics;

namespace {

const char* valueIconForColoredTraceType(int type) {
  switch (type) {
    case kVXColoredTraceNone:
      return "ic_music_none";
    case kVXColoredTraceSpeed:
      return "ic_values_speed";
    case kVXColoredTracePace:
      return "ic_values_pace";
    case kVXColoredTraceElevation:
      return "ic_values_elevation";
    case kVXColoredTraceGrade:
      return "ic_grade";
    case kVXColoredTraceHeartRate:
      return "ic_values_heartrate";
    // Cadence has no icon here and shares the null of unknown types; imageForColoredTraceType then
    // shows the bar alone.
    default:
      return nullptr;
  }
}

}  // namespace

// Takes the getter as a member pointer so that the colour functions below share one lookup. The
// fallback applies when the style sheet has no value for that colour.
gfx::Color VXMapOptionArt::sheetColor(std::optional<gfx::Color> (VXStyleSheetCommon::*value)()
                                          const,
                                      gfx::Color fallback) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  return (static_cast<const VXStyleSheetCommon&>(*sheet).*value)().value_or(fallback);
}

gfx::Color VXMapOptionArt::grey() {
  return sheetColor(&VXStyleSheetCommon::colorGrey, gfx::Color::grayColor());
}

gfx::Color VXMapOptionArt::blue() {
  return sheetColor(&VXStyleSheetCommon::colorBlue, gfx::Color::blueColor());
}

gfx::Color VXMapOptionArt::white() {
  return sheetColor(&VXStyleSheetCommon::colorWhite, gfx::Color::whiteColor());
}

gfx::Color VXMapOptionArt::black() {
  return sheetColor(&VXStyleSheetCommon::colorBlack, gfx::Color::blackColor());
}

std::shared_ptr<gfx::Image> VXMapOptionArt::tinted(const std::string& name, const gfx::Color& c) {
  return imageNamed(name, c);
}

// Grey marks the free state and blue the two that follow the position; an unknown state has no
// image.
std::shared_ptr<gfx::Image> VXMapOptionArt::imageForMapZoomState(int state) {
  switch (state) {
    case kVXUMapZoomStateFree:
      return tinted("ic_map_dont_follow", grey());
    case kVXUMapZoomStateFollow:
      return tinted("ic_map_current_position", blue());
    case kVXUMapZoomStateFollowWithHeading:
      return tinted("ic_map_headup", blue());
    default:
      return nullptr;
  }
}

std::shared_ptr<gfx::Image> VXMapOptionArt::imageWithColoredTraceBarOverImage(
    const std::shared_ptr<const gfx::Image>& image,
    gfx::Point barCenter,
    bool imageOnTop,
    std::optional<gfx::Rect> imageRect) {
  auto bar = gfx::Image::imageNamed("ic_map_colored_trace_multi");
  // The bitmap is measured in pixels, so the bar's height in points is multiplied by its scale: 5
  // points at scale 2 make 10. A missing bar counts as 0 high and isn't drawn.
  double h = bar ? bar->size().height * bar->scale() : 0;
  // A 100 x 100 pixel bitmap with its origin at the bottom left.
  auto ctx = gfx::Context::createBitmap(100, 100);
  // Centres the bar on barCenter with a fixed width of 48.5: centre (50, 25) and height 10 give x
  // 25.75 and y 20.
  gfx::Rect barRect(barCenter.x - 24.25, barCenter.y - h / 2, 48.5, h);
  gfx::Rect iconRect = imageRect.value_or(gfx::Rect(25, 25, 50, 50));
  auto drawBar = [&] {
    if (bar)
      ctx->drawImage(barRect, *bar);
  };
  auto drawIcon = [&] {
    if (image)
      ctx->drawImage(iconRect, *image);
  };
  // What is drawn last covers the other, so the order alone decides which one lies on top.
  if (imageOnTop) {
    drawBar();
    drawIcon();
  } else {
    drawIcon();
    drawBar();
  }
  auto out = ctx->makeImage();
  // The new bitmap takes over scale and orientation of the source icon, so at scale 2 its 100
  // pixels show as 50 points. Without an icon it stays as the context made it.
  if (out && image)
    out = out->withScale(image->scale(), image->imageOrientation());
  return out;
}

std::shared_ptr<gfx::Image> VXMapOptionArt::imageForColoredTraceType(int type, gfx::Color color) {
  const char* name = valueIconForColoredTraceType(type);
  std::shared_ptr<gfx::Image> icon = name ? tinted(name, color) : nullptr;
  // For no trace, the icon lies over a bar in the centre. The other types have the bar at y 25, in
  // the lower part as y grows upwards, and the icon above it from y 33 to 77.
  if (type == kVXColoredTraceNone)
    return imageWithColoredTraceBarOverImage(icon, {50, 50}, true, std::nullopt);
  return imageWithColoredTraceBarOverImage(icon, {50, 25}, false, gfx::Rect(28, 33, 44, 44));
}

// Unlike VXColoredTracesHelper::stringForTrackDisplayOptions, this has a title for
// kVXColoredTraceNone, keeps the localized case and gives no value for an unknown type.
std::optional<std::string> VXMapOptionArt::localizedTitleForColoredTraceType(int type) {
  auto loc = VXLocalization::sharedLocalization();
  switch (type) {
    case kVXColoredTraceNone:
      return loc->localizedStringWithKey("No Colored Trace", "Don't display a colored trace");
    case kVXColoredTraceSpeed:
      return loc->localizedStringWithKey("Speed", "Speed");
    case kVXColoredTracePace:
      return loc->localizedStringWithKey("Pace", "Pace");
    case kVXColoredTraceElevation:
      return loc->localizedStringWithKey("Elevation", "Elevation");
    case kVXColoredTraceGrade:
      return loc->localizedStringWithKey("Grade", "Grade");
    case kVXColoredTraceHeartRate:
      return loc->localizedStringWithKey("Heart Rate", "Heart Rate");
    case kVXColoredTraceCadence:
      return loc->localizedStringWithKey("Cadence", "Cadence");
    default:
      return std::nullopt;
  }
}

// Types are matched by bare number, so the cases must stay in step with the values callers pass.
// An unknown type gives an empty string, not a missing value as for the trace titles.
std::string VXMapOptionArt::localizedTitleForMapType(int type) {
  auto loc = VXLocalization::sharedLocalization();
  switch (type) {
    case 0:
      return loc->localizedStringWithKey("Default Map", "Default Map Source Type");
    case 1:
      return loc->localizedStringWithKey("Satellite", "Satellite Map Source Type");
    case 2:
      return loc->localizedStringWithKey("Hybrid", "Hybrid Map Source Type");
    case 3:
      return loc->localizedStringWithKey("Open Cycle Map", "OCM Map Source Type");
    case 4:
      return loc->localizedStringWithKey("Open Street Map", "OSM Map Source Type");
    case 5:
      return loc->localizedStringWithKey("Offline Map", "Offline Map Source Type");
    default:
      return {};
  }
}
