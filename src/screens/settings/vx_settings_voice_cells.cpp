/*
 * Builds three table cells in code and registers them under nib names, so a table can create them
 * as if from nib files. Each factory makes the cell, adds its subviews, ties them with constraints
 * and then fills the cell's outlets. The styling methods run in the constructor, when the outlets
 * are still empty, and again from awakeFromNib, so steps that touch an outlet check it first. The
 * voice cell also owns a progress ring, which it puts into its container while a download is shown
 * and takes out afterwards.
 */
#include "src/screens/settings/vx_settings_voice_cells.h"

#include "platform/media/volume_view.h"
#include "platform/ui/nib_registry.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_multi_value_picker_view.h"
#include "src/uikit/readymade/vx_circular_progress_view.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::NibContents;
using platform::ui::View;

namespace {

constexpr double kVoiceCellWidth = 320;
constexpr double kPickerCellHeight = 162;
constexpr double kSoundIconSize = 20;
constexpr double kProgressRingSize = 24;

// Autoresizing is off so that the constraints added later alone decide the frame. The parent keeps
// the view alive, which the cells need because their outlets are weak.
template <typename T>
std::shared_ptr<T> addVoiceCellView(View& parent, std::shared_ptr<T> v) {
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(v);
  return v;
}

// Gives 15 both without a style sheet and with a sheet that has no minimum padding.
double voiceCellPadding() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  return sheet ? sheet->minimumPadding().value_or(15) : 15;
}

NibContents pickerCellNib() {
  auto cell = std::make_shared<VXPickerCell>();
  cell->setFrame(Rect(0, 0, kVoiceCellWidth, kPickerCellHeight));
  auto& content = *cell->contentView();
  auto picker = addVoiceCellView(content, std::make_shared<VXMultiValuePickerView>());
  // All four edges are tied to the content, so the picker follows the cell when it is resized from
  // the starting 320 by 162.
  platform::ui::addConstraints(
      content, {vxPin(picker.get(), LayoutAttribute::Leading, &content, LayoutAttribute::Leading),
                vxPin(picker.get(), LayoutAttribute::Trailing, &content, LayoutAttribute::Trailing),
                vxPin(picker.get(), LayoutAttribute::Top, &content, LayoutAttribute::Top),
                vxPin(picker.get(), LayoutAttribute::Bottom, &content, LayoutAttribute::Bottom)});
  cell->pickerView = picker;
  NibContents contents;
  contents.view = cell;
  contents.outlets = {{"pickerView", picker}};
  return contents;
}

NibContents volumeCellNib() {
  auto cell = std::make_shared<VXVolumeSliderCell>();
  cell->setFrame(Rect(0, 0, kVoiceCellWidth, 44));
  auto& content = *cell->contentView();
  auto soundOff = addVoiceCellView(content, std::make_shared<platform::ui::ImageView>());
  auto soundOn = addVoiceCellView(content, std::make_shared<platform::ui::ImageView>());
  auto volume = addVoiceCellView(content, std::make_shared<platform::VolumeView>());
  for (auto* icon : {soundOff.get(), soundOn.get()})
    icon->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  const double inset = voiceCellPadding();
  // The icons hold the two ends and the slider takes the width between them: with padding 15 and a
  // content width of 320, 320 - 2*15 - 2*20 - 2*10 leaves 230. The trailing pins name the outer
  // view first so that positive constants move inwards.
  platform::ui::addConstraints(
      content,
      {vxPin(soundOff.get(), LayoutAttribute::Leading, &content, LayoutAttribute::Leading, inset),
       vxPin(soundOff.get(), LayoutAttribute::CenterY, &content, LayoutAttribute::CenterY),
       vxFixed(soundOff.get(), LayoutAttribute::Width, kSoundIconSize),
       vxFixed(soundOff.get(), LayoutAttribute::Height, kSoundIconSize),
       vxPin(&content, LayoutAttribute::Trailing, soundOn.get(), LayoutAttribute::Trailing, inset),
       vxPin(soundOn.get(), LayoutAttribute::CenterY, &content, LayoutAttribute::CenterY),
       vxFixed(soundOn.get(), LayoutAttribute::Width, kSoundIconSize),
       vxFixed(soundOn.get(), LayoutAttribute::Height, kSoundIconSize),
       vxPin(volume.get(), LayoutAttribute::Leading, soundOff.get(), LayoutAttribute::Trailing, 10),
       vxPin(soundOn.get(), LayoutAttribute::Leading, volume.get(), LayoutAttribute::Trailing, 10),
       vxPin(volume.get(), LayoutAttribute::CenterY, &content, LayoutAttribute::CenterY),
       vxFixed(volume.get(), LayoutAttribute::Height, 31)});
  // Set after construction, so the setup run by the constructor has found these outlets empty; the
  // pictures and the slider are styled on the next run.
  cell->volumeView = volume;
  cell->soundOffImageView = soundOff;
  cell->soundOnImageView = soundOn;
  NibContents contents;
  contents.view = cell;
  contents.outlets = {
      {"volumeView", volume}, {"soundOffImageView", soundOff}, {"soundOnImageView", soundOn}};
  return contents;
}

// The label cell's row (icon, title, disclosure) with the ring's container before the
// disclosure column.
NibContents downloadVoiceCellNib() {
  auto cell = std::make_shared<VXDownloadVoiceCell>();
  cell->setFrame(Rect(0, 0, kVoiceCellWidth, 44));
  auto& c = *cell->contentView();
  auto icon = addVoiceCellView(c, std::make_shared<platform::ui::ImageView>());
  icon->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  auto title = addVoiceCellView(c, std::make_shared<platform::ui::Label>());
  auto ring = addVoiceCellView(c, std::make_shared<View>());
  auto disclosure = addVoiceCellView(c, std::make_shared<platform::ui::ImageView>());
  disclosure->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  // These constraints are kept in variables because the cell gets them as outlets, through which
  // their constants can be changed later.
  auto cellLeft = vxPin(icon.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading);
  auto titleLeft =
      vxPin(title.get(), LayoutAttribute::Leading, icon.get(), LayoutAttribute::Trailing);
  // Despite the name, this ties the ring to the disclosure icon; the gap after the title is the
  // fixed 8 below.
  auto titleRight =
      vxPin(disclosure.get(), LayoutAttribute::Leading, ring.get(), LayoutAttribute::Trailing);
  auto cellRight =
      vxPin(&c, LayoutAttribute::Trailing, disclosure.get(), LayoutAttribute::Trailing);
  auto disclosureWidth = vxFixed(disclosure.get(), LayoutAttribute::Width, 13);
  auto disclosureHeight = vxFixed(disclosure.get(), LayoutAttribute::Height, 13);
  // The icon starts at 0 by 0 and takes no room until these two constants are raised through the
  // outlets.
  auto iconWidth = vxFixed(icon.get(), LayoutAttribute::Width, 0);
  auto iconHeight = vxFixed(icon.get(), LayoutAttribute::Height, 0);
  // From left to right: icon, title, ring, disclosure. Before paddings and icon size are set, a
  // content width of 320 leaves 320 - 8 - 24 - 13 = 275 for the title.
  platform::ui::addConstraints(
      c, {cellLeft, titleLeft, titleRight, cellRight, disclosureWidth, disclosureHeight, iconWidth,
          iconHeight,
          vxPin(ring.get(), LayoutAttribute::Leading, title.get(), LayoutAttribute::Trailing, 8),
          vxFixed(ring.get(), LayoutAttribute::Width, kProgressRingSize),
          vxFixed(ring.get(), LayoutAttribute::Height, kProgressRingSize),
          vxPin(ring.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY),
          vxPin(icon.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY),
          vxPin(title.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY),
          vxPin(disclosure.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY)});
  cell->iconImageView = icon;
  cell->setTitleLabel(title);
  cell->disclosureIconImageView = disclosure;
  cell->cellLeftPaddingConstraint = cellLeft;
  cell->titleLabelLeftPaddingConstraint = titleLeft;
  cell->titleLabelRightPaddingConstraint = titleRight;
  cell->cellRightPaddingConstraint = cellRight;
  cell->disclosureIconWidthConstraint = disclosureWidth;
  cell->disclosureIconHeightConstraint = disclosureHeight;
  cell->iconWidthConstraint = iconWidth;
  cell->iconHeightConstraint = iconHeight;
  cell->progressContainerView = ring;
  NibContents contents;
  contents.view = cell;
  contents.outlets = {{"iconImageView", icon},
                      {"titleLabel", title},
                      {"disclosureIconImageView", disclosure},
                      {"progressContainerView", ring},
                      {"cellLeftPaddingConstraint", cellLeft},
                      {"titleLabelLeftPaddingConstraint", titleLeft},
                      {"titleLabelRightPaddingConstraint", titleRight},
                      {"cellRightPaddingConstraint", cellRight},
                      {"disclosureIconWidthConstraint", disclosureWidth},
                      {"disclosureIconHeightConstraint", disclosureHeight},
                      {"iconWidthConstraint", iconWidth},
                      {"iconHeightConstraint", iconHeight}};
  return contents;
}

}  // namespace

void VXRegisterSettingsVoiceCellNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  // Each name is tested on its own, so a second call adds just what is missing and leaves existing
  // entries alone. A factory call builds a new cell with its own views.
  if (!registry.hasNib("VXPickerCell"))
    registry.registerNib("VXPickerCell", [](auto&) { return pickerCellNib(); });
  if (!registry.hasNib("VXVolumeSliderCell"))
    registry.registerNib("VXVolumeSliderCell", [](auto&) { return volumeCellNib(); });
  if (!registry.hasNib("VXDownloadVoiceCell"))
    registry.registerNib("VXDownloadVoiceCell", [](auto&) { return downloadVoiceCellNib(); });
}

// --- picker cell ---

VXPickerCell::VXPickerCell(std::string reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
  initVXPickerCell();
}

void VXPickerCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  initVXPickerCell();
}

void VXPickerCell::initVXPickerCell() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  // The content is clear so that the cell's own background, set below when there is a sheet, shows
  // through.
  contentView()->setBackgroundColor(Color::clearColor());
  if (sheet)
    setBackgroundColor(sheet->tableBgColor());
  setSeparatorInset({0, voiceCellPadding(), 0, 0});
}

// --- volume cell ---

VXVolumeSliderCell::VXVolumeSliderCell(std::string reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
  setup();
}

void VXVolumeSliderCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  setup();
}

// Can run more than once: it sets values and adds no views.
void VXVolumeSliderCell::setup() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  // Only pictures and the slider: the row says what it sets.
  setAccessibilityLabel(VXSettingsLocalized("Volume"));
  // The slider is the element that gets adjusted, so it carries the label as well as the row; it
  // may be missing, hence the second test.
  if (auto volume = volumeView.lock(); volume && volume->volumeSlider())
    volume->volumeSlider()->setAccessibilityLabel(VXSettingsLocalized("Volume"));
  if (sheet)
    contentView()->setBackgroundColor(sheet->tableBgColor());
  setSeparatorInset({0, voiceCellPadding(), 0, 0});
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  if (auto volume = volumeView.lock()) {
    volume->setBackgroundColor(Color::clearColor());
    volume->setShowsRouteButton(false);
  }
  // The platform grey stands in when the sheet, or its grey, is missing.
  const Color grey = sheet ? sheet->colorGrey().value_or(Color::grayColor()) : Color::grayColor();
  if (auto off = soundOffImageView.lock())
    off->setImage(imageNamed("ic_sound_off", grey));
  if (auto on = soundOnImageView.lock())
    on->setImage(imageNamed("ic_sound_on", grey));
}

// --- voice cell ---

VXDownloadVoiceCell::VXDownloadVoiceCell(std::string reuseIdentifier)
    : VXLabelCell(std::move(reuseIdentifier)) {
  initVXDownloadVoiceCell();
}

void VXDownloadVoiceCell::awakeFromNib() {
  VXLabelCell::awakeFromNib();
  initVXDownloadVoiceCell();
}

// The constructor calls this, so progressView is set before the other methods use it without a
// check.
void VXDownloadVoiceCell::initVXDownloadVoiceCell() {
  auto container = progressContainerView.lock();
  const Rect bounds =
      container ? container->bounds() : Rect(0, 0, kProgressRingSize, kProgressRingSize);
  // A later run keeps the same ring object, so one already in the container is not left behind
  // there.
  if (!progressView)
    progressView = std::make_shared<VXCircularProgressView>(bounds);
  progressView->setFrame(Rect(0, 0, kProgressRingSize, kProgressRingSize));
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    progressView->setTintColor(sheet->tintColor());
  progressView->setLineWidth(1);
  // A full ring stays a plain ring: on the voice screen the pack still has to be unpacked after
  // the transfer.
  progressView->setFillOnComplete(false);
  progressView->setCheckmarkOnComplete(false);
  if (container)
    container->setBackgroundColor(Color::clearColor());
}

void VXDownloadVoiceCell::showProgressView() {
  // Each call starts the ring at 0 again, even if it is already shown. The superview test prevents
  // it from being added twice.
  progressView->setProgress(0);
  if (auto container = progressContainerView.lock(); container && !progressView->superview())
    container->addSubview(progressView);
}

void VXDownloadVoiceCell::hideProgressView() {
  // progressView still owns the ring after this, so it can be shown again.
  if (progressView->superview())
    progressView->removeFromSuperview();
}

void VXDownloadVoiceCell::updateProgressViewWithProgress(float progress) {
  progressView->setProgress(progress);
}

// An unchanged true is not filtered out and would put a running ring back to 0; a table refresh
// has to test isDownloading first, as the voice screen does.
void VXDownloadVoiceCell::setIsDownloading(bool downloading) {
  isDownloading_ = downloading;
  if (downloading)
    showProgressView();
  else
    hideProgressView();
}
