/*
 * Supplies what the pictures tab adds to the shared annotation page: which rows go in which
 * section, their sizes, the live-tracking cells, the insets and the view from the nib. The base
 * class calls these methods while it answers the collection view and handles taps, so they mostly
 * return values and leave shared state alone. buildSections is the exception: it drops the surface
 * row indoors, and rowsGivingWayTo later reads that missing row as the sign of an indoor session.
 * The registration function at the end makes the page available under its nib name.
 */
#include "src/screens/sessiondetail/vx_session_detail_additional_info_view_controller.h"

// The pictures tab: weather tiles, the choosers with the note, and the live-tracking tiles.

#include <algorithm>
#include <array>

#include "platform/foundation/application.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/rules/ads/vx_ad_utils.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_after_session_cells.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_detail_cells.h"
#include "src/screens/sessiondetail/vx_keyboard_scrolling.h"
#include "src/screens/sessiondetail/vx_section_boxes.h"
#include "src/screens/sessiondetail/vx_session_annotation_page_parts.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_notifications.h"
#include "src/screens/sessiondetail/vx_session_geo_images_loader.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/parallax/vx_parallax_effect.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

// GCC 12 reports moves of Value's variant as possibly uninitialized (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using platform::Value;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;
using PicturesPage = VXSessionDetailAdditionalInfoViewController;

namespace {

constexpr double kPicturesTileHeight = 75;

}  // namespace

// The annotation section is passed twice because the choosers and the note share it on this page,
// which is what lets a chooser push the note out.
PicturesPage::VXSessionDetailAdditionalInfoViewController()
    : VXSessionAnnotationPage(
          Sections{kWeatherSection, kPickerSection, 1, kAnnotationSection, kAnnotationSection}) {}

void PicturesPage::buildSections() {
  setLocalyticsScreenName(std::string("Activity - Details - Mood and Picture"));
  // Indoors there is no surface to choose.
  if (isIndoorSportType_)
    rows_.surface.reset();
  // The rows are handed over as they are at this point, so the surface row has to be dropped
  // before this.
  rows_.addSection(kWeatherSection, {rows_.weather, rows_.temperature, rows_.wind, rows_.humidity});
  rows_.addSection(kAnnotationSection, {rows_.feeling, rows_.surface, rows_.note});
  rows_.addSection(kLiveTrackingSection, {rows_.cheers, rows_.friends});
}

std::shared_ptr<platform::ui::CollectionViewCell> PicturesPage::configureOwnCell(
    CollectionView& view,
    const std::shared_ptr<VXSessionDetailData>& row,
    std::int64_t identifier,
    const IndexPath& path) {
  // Null means this page has no cell of its own for the section; the shared cells were already
  // asked before this method.
  if (identifier != kLiveTrackingSection)
    return nullptr;
  auto cell = std::dynamic_pointer_cast<VXSessionDetailCheersSectionCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          VXSessionDetailCheersSectionCell::kNibName, path));
  // A cell without a row is returned unfilled, and a cell of another class comes out of the cast
  // as null.
  if (!cell || !row)
    return cell;
  auto sheet = VXStyleSheet::globalStyleSheet();
  cell->setBackgroundColor(Color::clearColor());
  cell->setValue(row->valueString);
  cell->setText(row->descriptionString);
  // Setting null matters too: a reused cell would otherwise keep the picture of the row it showed
  // before.
  cell->setImage(row->descriptionImageName
                     ? imageNamed(*row->descriptionImageName,
                                  annotationColor(sheet->colorGreyLight(), Color::grayColor()))
                     : nullptr);
  cell->setShowSeparator(true);
  return cell;
}

Size PicturesPage::ownItemSize(std::int64_t identifier, std::int32_t, double width) {
  // At a width of 400 a weather tile is 100 wide, so the four fit on one line, and the other tiles
  // are 200 wide, two to a line. The picker, the note and a widened chooser never reach this
  // switch, as the caller sizes them first.
  switch (identifier) {
    case kWeatherSection:
      return Size{width / 4, kPicturesTileHeight};
    case kAnnotationSection:
    case kLiveTrackingSection:
      return Size{width / 2, kPicturesTileHeight};
    default:
      return Size{0, 0};
  }
}

std::vector<std::shared_ptr<VXSessionDetailData>> PicturesPage::rowsGivingWayTo(
    const std::shared_ptr<VXSessionDetailData>& chooser) {
  // Outdoors the other chooser gives way; indoors the feeling chooser pushes the note out.
  if (chooser == rows_.feeling)
    return {rows_.surface ? rows_.surface : rows_.note};
  if (chooser == rows_.surface)
    return {rows_.feeling};
  // Any other row gets an empty list, on which widenChooser does nothing.
  return {};
}

EdgeInsets PicturesPage::contentInsets() const {
  const int sizeClass = Tools::deviceSizeClass();
  // Room left below the last row: 220 for size class 3, 150 for class 2 and 70 for every other
  // class. The list returns to these insets when the keyboard goes.
  const double bottom = sizeClass == 3 ? 220 : sizeClass == 2 ? 150 : 70;
  return EdgeInsets{0, 0, bottom, 0};
}

void PicturesPage::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  // The registry is shared, so the first page registers the nib and later pages find it there.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildAnnotationPage);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
  // The nib must provide this outlet: the pointer is used without a check a few lines below, when
  // the layout is fetched.
  collectionView_ = contents->outlet<CollectionView>("collectionView");
  bannerViewContainer_ = contents->outlet<platform::ui::View>("bannerViewContainer");
  // layout_ becomes null if the nib's layout is of another class.
  layout_ = std::dynamic_pointer_cast<VXBackgroundBoxCollectionViewFlowLayout>(
      collectionView_->collectionViewLayout());
}

// Has to run before the page is asked for by its nib name. Each request builds a new page, so no
// state passes from one session's page to the next.
void VXRegisterSessionDetailAdditionalInfoPage() {
  VXSessionDetailPages::registerPage(PicturesPage::kNibName,
                                     [](const std::shared_ptr<VXDatabaseSession>& session,
                                        const std::shared_ptr<VXSlidingTabViewController>& tabs)
                                         -> std::shared_ptr<platform::ui::ViewController> {
                                       auto page = std::make_shared<PicturesPage>();
                                       // Set before the session, so the tabs can already be
                                       // reached while setSession runs. The page locks this
                                       // pointer at each use and does not keep the tabs alive.
                                       page->slidingTabViewController = tabs;
                                       page->setSession(session);
                                       return page;
                                     });
}
