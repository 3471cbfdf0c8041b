/*
 * Checks the drawn icon set from several sides: the names listed here exist, the drawings carry
 * the right ink, sheets of them still match stored reference pictures, and text set over pictures
 * stays readable. The drawing tests find icons in a map by name or walk the set itself, draw them
 * at scale 2, and read the bitmap's pixels or compare it as a whole. The last test draws nothing
 * and loads the images that the build put into the bundle. It replaces the main bundle, the screen
 * scale and the named image cache, which are shared by the process, and resets them at its end.
 */
#include "resources/icons/icon_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "platform/foundation/bundle.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "tests/platform/ui/ui_test_util.h"

namespace kv::icons {
namespace {

using platform::graphics::Bitmap;
using platform::graphics::Context;
using platform::graphics::Rect;
using platform::graphics::Size;

// emplace keeps the first icon of a name and silently drops later ones, so a map smaller than
// iconSet() means that two icons share a name. The map holds copies of the icons.
std::map<std::string, Icon> byName() {
  std::map<std::string, Icon> m;
  for (auto& icon : iconSet())
    m.emplace(icon.name, icon);
  return m;
}

// The bitmap has size times scale pixels, so a 24 by 24 icon gives 48 by 48 at the default scale.
// The ink and tile tests read alpha from it, so pixels the icon does not paint have to stay clear;
// this is why nothing is filled before draw.
Bitmap render(const Icon& icon, double scale = 2) {
  auto ctx = Context::createImageContext(icon.size, scale, false);
  icon.draw(*ctx);
  return ctx->bitmap();
}

TEST(IconSetTest, EveryNameTheScreensAskForHasAnImage) {
  auto icons = byName();
  // byName() has already merged equal names, so the two sizes agree only when each name occurs
  // once.
  EXPECT_EQ(icons.size(), iconSet().size()) << "a name is drawn twice";
  const char* const fixed[] = {
      "ic_add_photo_multi",
      "ic_alert",
      "ic_arrow_down",
      "ic_arrow_left",
      "ic_arrow_right",
      "ic_arrow_up",
      "ic_auto_pause",
      "ic_bubble_circle_multi",
      "ic_calendar",
      "ic_camera",
      "ic_checkmark",
      "ic_cheers",
      "ic_circle",
      "ic_clock",
      "ic_close_x",
      "ic_colored_traces",
      "ic_connect_smartwatch",
      "ic_countdown",
      "ic_detail_disclosure",
      "ic_download",
      "ic_drawer",
      "ic_exclamation_mark",
      "ic_exclamation_mark_multi",
      "ic_facebook",
      "ic_fail",
      "ic_female",
      "ic_flag",
      "ic_flag_de_multi",
      "ic_flag_en_multi",
      "ic_flag_es_multi",
      "ic_flag_fr_multi",
      "ic_flag_it_multi",
      "ic_flag_ja_multi",
      "ic_friends",
      "ic_gplus",
      "ic_grade",
      "ic_humidity",
      "ic_indoor",
      "ic_info",
      "ic_invite_check",
      "ic_invite_check_multi",
      "ic_invite_placeholder",
      "ic_kestravon",
      "ic_kestravon_icon",
      "ic_kestravon_logo",
      "ic_list",
      "ic_live_tracking",
      "ic_live_tracking_small",
      "ic_mail",
      "ic_male",
      "ic_map",
      "ic_map_center_trace",
      "ic_map_colored_trace_multi",
      "ic_map_current_position",
      "ic_map_distance_marker_multi",
      "ic_map_dont_follow",
      "ic_map_end_point_multi",
      "ic_map_headup",
      "ic_map_marker",
      "ic_map_pin_active_multi",
      "ic_map_pin_inactive_multi",
      "ic_map_start_point_multi",
      "ic_map_type",
      "ic_muscle",
      "ic_music",
      "ic_music_album",
      "ic_music_forward",
      "ic_music_none",
      "ic_music_pause",
      "ic_music_play",
      "ic_music_playlist",
      "ic_music_powersong",
      "ic_music_progress_indicator_blue.png",
      "ic_music_rewind",
      "ic_music_stop",
      "ic_other_apps",
      "ic_outdoor",
      "ic_overlay",
      "ic_pace_table",
      "ic_partner_accounts",
      "ic_password",
      "ic_pencil",
      "ic_picture",
      "ic_play_video.png",
      "ic_plus",
      "ic_rabbit",
      "ic_rating_star",
      "ic_routes",
      "ic_search",
      "ic_settings",
      "ic_share",
      "ic_social_sharing",
      "ic_sound_off",
      "ic_sound_on",
      "ic_statistics",
      "ic_storyrunning",
      "ic_storyrunning_logo",
      "ic_tarvo",
      "ic_toggle",
      "ic_trainingplan_default",
      "ic_trash",
      "ic_turtle",
      "ic_twitter",
      "ic_units",
      "ic_user_male",
      "ic_values_calories",
      "ic_values_dehydration",
      "ic_values_distance",
      "ic_values_duration",
      "ic_values_elevation",
      "ic_values_elevation_asc",
      "ic_values_elevation_desc",
      "ic_values_heartrate",
      "ic_values_more",
      "ic_values_pace",
      "ic_values_speed",
      "ic_values_speed_avg",
      "ic_values_speed_max",
      "ic_values_time",
      "ic_values_heartrate_avg",
      "ic_values_heartrate_max",
      "ic_values_heartrate_min",
      "ic_values_pace_avg",
      "ic_voice_feedback",
      "ic_wind",
      "ic_workout_basic",
      "ic_workout_distance_duration",
      "ic_workout_goal",
      "ic_workout_interval_training",
      "ic_workout_training_plan",
      "img_advantage_1.jpg",
      "img_advantage_2.jpg",
      "img_advantage_3.jpg",
      "img_bg_back",
      "img_bg_front",
      "img_bg_light",
      "img_bg_sky.jpg",
      "img_casio",
      "img_default_user_female",
      "img_default_user_male",
      "img_emotion_happy.jpg",
      "img_emotion_running_red.jpg",
      "img_empty_session_list",
      "img_error_alert.jpg",
      "img_error_internet_connection",
      "img_error_routes",
      "img_error_search",
      "img_friends",
      "img_gps_point",
      "img_hitoe",
      "img_input_field",
      "img_music_default",
      "img_pebble",
      "img_rangeslider_background",
      "img_rangeslider_handle",
      "img_rangeslider_highlight",
      "img_rating.jpg",
      "img_route_default",
      "img_routes_completed",
      "img_routes_created",
      "img_routes_flagged",
      "img_routes_notloggedin",
      "img_rudovo_button",
      "img_rudovo_d",
      "img_settings_ant_plus",
      "img_settings_bluetooth",
      "img_settings_btle",
      "img_settings_casio_4_buttons",
      "img_settings_facebook",
      "img_settings_receiver",
      "img_settings_twitter",
      "img_sharing_mail",
      "img_sharing_message",
      "img_sharing_whatsapp",
      "img_shineMask",
      "img_startup_badge",
      "img_storyrunning_info_1.jpg",
      "img_storyrunning_info_2.jpg",
      "img_storyrunning_info_3.jpg",
      "img_storyrunning_info_4.jpg",
      "img_storyrunning_info_5.jpg",
      "img_tarvo_activate_in_lumeo.jpg",
      "img_tarvo_bound.jpg",
      "img_tarvo_start_with_tarvo.jpg",
      "img_tour_01.jpg",
      "img_tour_02.jpg",
      "img_tour_03.jpg",
      "img_trainingplan_noactive",
      "img_transparent_navbar_back_button",
      "img_transparent_navbar_button",
      "img_valley_blurred",
      "img_volume_control",
      "kestravon-pebble-icon",
      "music_trackBg.png",
      "myfitnesspal-logo",
      "notification_icon_close_normal",
      "LaunchImage",
      "LaunchImage-700-568h",
      "LaunchImage-568h",
      "LaunchImage-800-667h",
      "LaunchImage-800-Portrait-736h",
  };
  // EXPECT rather than ASSERT, so one run reports all the missing names.
  for (const char* name : fixed)
    EXPECT_TRUE(icons.count(name)) << name;
  // Names built from a number, and the endings screens add.
  auto has = [&](const std::string& name) { return icons.count(name) == 1; };
  // Five numbers, two endings and three kinds make 30 names, from ic_feeling_1 to
  // ic_weather_5_multi.
  for (int i = 1; i <= 5; ++i)
    for (std::string suffix : {"", "_multi"})
      for (std::string kind : {"ic_feeling_", "ic_surface_", "ic_weather_"})
        EXPECT_TRUE(has(kind + std::to_string(i) + suffix)) << kind << i << suffix;
  for (std::string name : {"ic_overlay_avg", "ic_overlay_max", "ic_music_forward_big",
                           "ic_music_rewind_big", "ic_music_play_big", "ic_music_pause_big"})
    EXPECT_TRUE(has(name)) << name;
  // The ids have gaps, so they are listed instead of counted; id 13 asks for sportType13.png.
  for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 18, 22, 29, 53})
    EXPECT_TRUE(has("sportType" + std::to_string(id) + ".png")) << id;
  // Three runs of frames numbered from 1, 20 + 47 + 42 = 109 images in all. Only the first element
  // spells out std::pair: the list's type is deduced from it, and the braced elements after it
  // convert to that type.
  for (auto [format, count] :
       {std::pair{"img_ptr_frame_start_", 20}, {"img_ptr_frame_", 47}, {"img_ptr_frame_end_", 42}})
    for (int i = 1; i <= count; ++i)
      EXPECT_TRUE(has(format + std::to_string(i))) << format << i;
}

// Single-colour icons are black so that screens can tint them; every picture draws
// something.
TEST(IconSetTest, SingleColourIconsAreBlackInk) {
  // Walks the set itself and not the name lists, so a newly added icon is checked without touching
  // this test.
  for (const auto& icon : iconSet()) {
    Bitmap b = render(icon);
    // Sum of the coverage of all pixels: a solid pixel adds 1, a half transparent one about 0.5.
    double ink = 0;
    bool black = true;
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) {
        std::uint32_t p = b.pixel(x, y);
        ink += (p >> 24) / 255.0;
        // One pixel with any colour bit set makes the whole icon count as not black. Clear pixels
        // are tested too and pass because their colour bits are zero.
        black = black && (p & 0xffffff) == 0;
      }
    // At scale 2 a 24 by 24 icon has 2304 pixels, so the limit asks for less than one percent of
    // them. It catches a draw function that paints nothing or next to nothing.
    EXPECT_GT(ink, 20) << icon.name;
    // rfind with position 0 can only match at the start, so it is a prefix test. Names with img_
    // and names containing _multi may have colours of their own.
    bool tinted = icon.name.rfind("ic_", 0) == 0 && icon.name.find("_multi") == std::string::npos;
    // These ic_ names are exempt from the black rule although they lack the _multi ending. An icon
    // that is to keep its own colours needs that ending or a place in this list.
    if (tinted && icon.name != "ic_colored_traces" && icon.name != "ic_overlay" &&
        icon.name != "ic_invite_placeholder" && icon.name != "ic_play_video.png" &&
        icon.name != "ic_map_current_position" && icon.name.rfind("ic_kestravon", 0) != 0 &&
        icon.name != "ic_music_progress_indicator_blue.png") {
      EXPECT_TRUE(black) << icon.name;
    }
  }
}

// The drawn icons side by side at scale 2, against a reference picture.
TEST(IconSetTest, DrawnIconsLookAsBefore) {
  // Only the 24 by 24 icons go on the sheet, in the order of the set. Adding, removing or moving
  // one shifts all icons after it, and the reference picture then has to be made anew.
  std::vector<Icon> drawn;
  for (auto& icon : iconSet())
    if (icon.size == (Size{24, 24}))
      drawn.push_back(icon);
  // A cell of 32 leaves 4 points around each 24 point icon.
  const int columns = 16, cell = 32;
  // Rounds up so that a partly filled last row counts: 33 icons give (33 + 15) / 16 = 3 rows.
  int rows = static_cast<int>((drawn.size() + columns - 1) / columns);
  // The factor 1.0 turns the products into doubles, as braces reject a narrowing conversion from
  // an int known only at run time.
  auto sheet = Context::createImageContext(Size{columns * cell * 1.0, rows * cell * 1.0}, 2, true);
  sheet->setFillColor(platform::graphics::Color::whiteColor());
  sheet->fillRect(Rect(0, 0, columns * cell, rows * cell));
  for (size_t i = 0; i < drawn.size(); ++i) {
    // The scale passed here must equal the one render() used; then the 48 pixels of the bitmap are
    // 24 points and the image is drawn without resampling.
    auto image = platform::graphics::Image::withBitmap(render(drawn[i]), 2);
    // Icon 17 lands in column 1 of row 1, at 1 * 32 + 4 = 36 both across and down. The division
    // happens on integers before the cast, which is what gives a whole row number.
    image->drawInRect(*sheet, Rect(static_cast<double>(i % columns) * cell + 4,
                                   static_cast<double>(i / columns) * cell + 4, 24, 24));
  }
  EXPECT_TRUE(platform::ui::test::matchesReference(sheet->bitmap(), "icon_set.png"));
}

// The pictures of other services, devices and scenes side by side at scale 2.
TEST(IconSetTest, ServiceDeviceAndScenePicturesLookAsBefore) {
  auto icons = byName();
  // The position in this list fixes the cell in the reference picture, so new names change the
  // least when they go at the end.
  const char* const names[] = {
      "img_settings_facebook",
      "img_settings_twitter",
      "img_sharing_whatsapp",
      "myfitnesspal-logo",
      "img_rudovo_d",
      "img_rudovo_button",
      "ic_storyrunning_logo",
      "img_settings_receiver",
      "img_settings_ant_plus",
      "img_settings_btle",
      "img_settings_bluetooth",
      "img_hitoe",
      "img_tarvo_device",
      "img_tarvo_bound.jpg",
      "img_tarvo_activate_in_lumeo.jpg",
      "img_emotion_happy.jpg",
      "img_emotion_running_red.jpg",
      "img_storyrunning_info_1.jpg",
      "img_storyrunning_info_2.jpg",
      "img_storyrunning_info_3.jpg",
      "img_storyrunning_info_4.jpg",
      "img_storyrunning_info_5.jpg",
  };
  const int columns = 4;
  const double cell = 190;
  const int count = static_cast<int>(std::size(names));
  // 22 names in 4 columns give (22 + 3) / 4 = 6 rows, a sheet of 760 by 1140 points.
  const int rows = (count + columns - 1) / columns;
  auto sheet = Context::createImageContext(Size{columns * cell, rows * cell}, 2, true);
  sheet->setFillColor(platform::graphics::Color::fromRgbHex(0xe0e4e8));
  sheet->fillRect(Rect(0, 0, columns * cell, rows * cell));
  for (int i = 0; i < count; ++i) {
    // ASSERT ends the test here, before at() would throw for a name that is missing.
    ASSERT_TRUE(icons.count(names[i])) << names[i];
    const Icon& icon = icons.at(names[i]);
    auto image = platform::graphics::Image::withBitmap(render(icon), 2);
    // Pictures keep their own size and are centred in the cell: one 100 points wide gets 45 on
    // either side. One larger than 190 would run into its neighbours.
    image->drawInRect(*sheet, Rect((i % columns) * cell + (cell - icon.size.width) / 2,
                                   (i / columns) * cell + (cell - icon.size.height) / 2,
                                   icon.size.width, icon.size.height));
  }
  EXPECT_TRUE(platform::ui::test::matchesReference(sheet->bitmap(), "icon_pictures.png"));
}

// Other services' tiles carry their glyph as a hole: tinted one colour by a row they still
// show it.
TEST(IconSetTest, ServiceTilesKeepTheirGlyphWhenTinted) {
  auto icons = byName();
  for (const char* name :
       {"img_settings_facebook", "img_settings_twitter", "myfitnesspal-logo", "img_rudovo_d"}) {
    Bitmap b = render(icons.at(name));
    int clear = 0, solid = 0;
    // The middle half, where the glyph lies within the tile.
    for (int y = b.height() / 4; y < b.height() * 3 / 4; ++y)
      for (int x = b.width() / 4; x < b.width() * 3 / 4; ++x) {
        // Partly covered pixels along the edges count neither as clear nor as solid.
        const std::uint32_t alpha = b.pixel(x, y) >> 24;
        clear += alpha == 0;
        solid += alpha == 255;
      }
    // Both limits are shares of the middle half. For a bitmap of 100 by 100 pixels that is 2500,
    // so more than 250 must be clear for the glyph and more than 625 solid for the tile around it.
    const int area = (b.width() / 2) * (b.height() / 2);
    EXPECT_GT(clear, area / 10) << name;
    EXPECT_GT(solid, area / 4) << name;
  }
}

// Relative luminance of a pixel (opaque pictures), as contrast ratios use it.
double luminance(std::uint32_t p) {
  // Undoes the sRGB curve, which is a straight line for dark values and a power above them. Values
  // up to 10 of 255 fall on the line, as 10 / 255 is 0.0392.
  auto channel = [](std::uint32_t v) {
    double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so white gives 1 and black gives 0. Alpha is ignored, so the caller
  // has to paint a solid ground first.
  return 0.2126 * channel((p >> 16) & 0xff) + 0.7152 * channel((p >> 8) & 0xff) +
         0.0722 * channel(p & 0xff);
}

// The lightest (or darkest) part of a band must keep the text set over it readable.
double worstContrast(const Bitmap& b,
                     double top,
                     double bottom,
                     double left,
                     double right,
                     bool whiteText) {
  // Starts above the highest ratio there can be, 1.05 / 0.05 = 21, so the first pixel replaces it.
  // A band without pixels returns 100 and would pass.
  double worst = 100;
  // The bounds are fractions of the bitmap, with the end left out: 0.2 to 0.8 of 400 rows covers
  // rows 80 to 319.
  for (int y = static_cast<int>(b.height() * top); y < static_cast<int>(b.height() * bottom); ++y)
    for (int x = static_cast<int>(b.width() * left); x < static_cast<int>(b.width() * right); ++x) {
      const double l = luminance(b.pixel(x, y));
      // The lighter luminance goes on top, and dark text is taken as pure black. To reach 4.5,
      // white text needs a luminance of at most about 0.183 behind it and black text at least
      // 0.175.
      const double ratio = whiteText ? 1.05 / (l + 0.05) : (l + 0.05) / 0.05;
      worst = std::min(worst, ratio);
    }
  return worst;
}

TEST(IconSetTest, TextOverPicturesStaysReadable) {
  auto icons = byName();
  struct Band {
    // Null marks a story page, whose name is made up in the loop below.
    const char* name;
    double top, bottom, left, right;
    bool whiteText;
  };
  // The story pages show the middle 42 % of their width on a phone, with white texts in the
  // middle and the page's button below; the card sets white text over most of running red;
  // the tracker's alerts set dark text over the bottom fifth.
  std::vector<Band> bands = {
      {"img_emotion_running_red.jpg", 0.2, 0.8, 0, 1, true},
      {"img_tarvo_bound.jpg", 0.81, 1, 0, 1, false},
      {"img_tarvo_activate_in_lumeo.jpg", 0.81, 1, 0, 1, false},
  };
  for (int page = 1; page <= 5; ++page)
    bands.push_back({nullptr, 0.4, 0.62, 0.29, 0.71, true});
  // Advances only for bands without a name. The five story pages therefore get the numbers 1 to 5
  // wherever the named bands stand in the list.
  int page = 0;
  for (auto& band : bands) {
    std::string name =
        band.name ? band.name : "img_storyrunning_info_" + std::to_string(++page) + ".jpg";
    // render() is not used here because the picture must lie on white: parts it leaves clear then
    // count as white, while a clear pixel read directly would count as black.
    auto ctx = Context::createImageContext(icons.at(name).size, 2, true);
    ctx->setFillColor(platform::graphics::Color::whiteColor());
    ctx->fillRect(Rect(0, 0, icons.at(name).size.width, icons.at(name).size.height));
    icons.at(name).draw(*ctx);
    // 4.5 is the WCAG minimum contrast for text of normal size. The single worst pixel decides, so
    // one bright spot behind white text fails the band.
    EXPECT_GE(
        worstContrast(ctx->bitmap(), band.top, band.bottom, band.left, band.right, band.whiteText),
        4.5)
        << name;
  }
}

// The build renders the set into the bundle, where images are found by name at the
// screen's scale.
TEST(IconSetTest, TheBuiltBundleServesTheSetByName) {
  const char* built = std::getenv("KV_BINARY_DIR");
  // Must come before the path is built, since a std::string cannot be made from a null pointer.
  ASSERT_TRUE(built);
  platform::Bundle::setMainBundle(
      platform::Bundle::bundleWithPath(std::string(built) + "/resources"));
  // Images cached by earlier tests would otherwise be served under the same names in place of
  // those in the new bundle.
  platform::graphics::Image::clearNamedImageCache();
  double screen = platform::graphics::mainScreenScale();
  // The cache is not cleared between the two scales, so the second round also checks that an image
  // loaded for scale 2 is not handed out at scale 3.
  for (double scale : {2.0, 3.0}) {
    platform::graphics::setMainScreenScale(scale);
    for (const auto& icon : iconSet()) {
      auto image = platform::graphics::Image::imageNamed(icon.name);
      ASSERT_TRUE(image) << icon.name;
      // The size is in points and stays the same at both scales; the scale shows that the file for
      // this screen was picked.
      EXPECT_EQ(image->scale(), scale) << icon.name;
      EXPECT_EQ(image->size(), icon.size) << icon.name;
    }
  }
  // Later tests in the same process see the same scale, cache and bundle. The cache is emptied as
  // well, so that no image of this bundle outlives it there.
  platform::graphics::setMainScreenScale(screen);
  platform::graphics::Image::clearNamedImageCache();
  platform::Bundle::setMainBundle(nullptr);
}

}  // namespace
}  // namespace kv::icons
