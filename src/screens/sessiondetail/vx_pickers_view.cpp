/*
 * Fills picker wheels for heart rate, weather and temperature, and builds the panel that holds a
 * wheel or a date picker. A data source maps rows to values by adding the component's minimum, and
 * reports both user picks and defaults to its delegate through the same row handler. The panel
 * registers its layout, loads it with itself as owner, then adds the picker for its type to the
 * container. Its close button only informs the panel's delegate.
 */
#include "src/screens/sessiondetail/vx_pickers_view.h"

#include <algorithm>

#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/nib_registry.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

using platform::graphics::Rect;

// Data sources.

std::optional<int> VXPickersViewDataSource::rowForValue(std::int32_t value,
                                                        std::int32_t minimum,
                                                        std::int32_t maximum) {
  // The maximum is exclusive, so equal bounds mean there is no row to select.
  if (maximum <= minimum)
    return std::nullopt;
  // The subtraction is done in 64 bits because a large value minus a negative minimum can overflow
  // 32 bits.
  const std::int64_t row = static_cast<std::int64_t>(value) - minimum;
  // With bounds 40 and 60, value 45 gives row 5, value 70 is held at the last row 19 and value 10
  // at row 0.
  return static_cast<int>(std::clamp<std::int64_t>(row, 0, std::int64_t{maximum} - minimum - 1));
}

void VXPickersViewDataSource::selectDefault(platform::ui::PickerView& picker,
                                            int component,
                                            std::int32_t value,
                                            std::int32_t minimum,
                                            std::int32_t maximum) {
  const auto row = rowForValue(value, minimum, maximum);
  if (!row)
    return;
  // The wheel is set without animation, then the row handler is called directly, so the delegate
  // learns the default just as it would a user's pick. A default outside the range is reported as
  // the nearest row's value.
  picker.selectRow(*row, component, false);
  pickerViewDidSelectRow(picker, *row, component);
}

void VXPickersViewDataSource::reportValue(platform::ui::PickerView& picker,
                                          float value,
                                          int component) {
  // The delegate is held weakly; once it is gone, picks are dropped.
  if (auto d = delegate_.lock())
    d->pickerViewDidSelectValue(picker, value, component);
}

namespace {

int pickerRowCount(std::int32_t minimum, std::int32_t maximum) {
  // Bounds 40 and 60 give 20 rows, for 40 to 59. This must agree with the clamp in rowForValue, or
  // a default could select a row that does not exist.
  return maximum > minimum ? maximum - minimum : 0;
}

}  // namespace

int VXPickersViewHeartRateDataSource::pickerViewNumberOfRowsInComponent(platform::ui::PickerView&,
                                                                        int) {
  return pickerRowCount(minValue, maxValue);
}

std::string VXPickersViewHeartRateDataSource::stringForValue(float value) const {
  // The cast drops the fraction, so 72.9 shows as 72.
  return std::to_string(static_cast<int>(value)) + " " +
         sessionDetailLocalized("bpm", "unit bpm (beats per minute)");
}

std::optional<std::string>
VXPickersViewHeartRateDataSource::pickerViewTitleForRow(platform::ui::PickerView&, int row, int) {
  return stringForValue(static_cast<float>(minValue + row));
}

void VXPickersViewHeartRateDataSource::pickerViewDidSelectRow(platform::ui::PickerView& picker,
                                                              int row,
                                                              int component) {
  // The reverse of rowForValue: row 5 above a minimum of 40 reports 45.
  reportValue(picker, static_cast<float>(minValue + row), component);
}

void VXPickersViewHeartRateDataSource::updatePickerViewWithDefaultValue(
    platform::ui::PickerView& picker) {
  // Both wheels share one range and start at the same default, so the delegate gets two reports,
  // one for each component.
  for (int component : {0, 1})
    selectDefault(picker, component, defaultHeartRate, minValue, maxValue);
}

std::int32_t VXPickersViewWeatherDataSource::minimumOf(int component) const {
  // Component 0 is the weather wheel; any other index counts as temperature. Titles and reported
  // values both rely on this.
  return component == 0 ? minValueWeatherComponent : minValueTemperatureComponent;
}

int VXPickersViewWeatherDataSource::pickerViewNumberOfRowsInComponent(platform::ui::PickerView&,
                                                                      int component) {
  return component == 0
             ? pickerRowCount(minValueWeatherComponent, maxValueWeatherComponent)
             : pickerRowCount(minValueTemperatureComponent, maxValueTemperatureComponent);
}

std::string VXPickersViewWeatherDataSource::stringForValue(float value) const {
  return std::to_string(static_cast<int>(value)) + sessionDetailLocalized("°C", "°C");
}

std::optional<std::string> VXPickersViewWeatherDataSource::pickerViewTitleForRow(
    platform::ui::PickerView&,
    int row,
    int component) {
  return stringForValue(static_cast<float>(minimumOf(component) + row));
}

std::shared_ptr<platform::ui::View> VXPickersViewWeatherDataSource::pickerViewViewForRow(
    platform::ui::PickerView& picker,
    int row,
    int component,
    std::shared_ptr<platform::ui::View>) {
  // Weather rows are pictures chosen by the row's value, the rest are text labels. The view
  // offered for reuse is ignored, so each call builds a new one.
  if (component == 0) {
    auto image = std::make_shared<platform::ui::ImageView>(platform::graphics::Image::imageNamed(
        VXAdditionalInfoIconHelper::weatherImageNameForWeather(minValueWeatherComponent + row,
                                                               true)));
    image->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    image->setFrame(Rect(0, 0, 44, 36));
    return image;
  }
  auto label = std::make_shared<platform::ui::Label>(Rect(15, 0, 130, 44));
  label->setBackgroundColor(platform::graphics::Color::clearColor());
  label->setFont(platform::graphics::Font::boldSystemFontOfSize(21));
  std::optional<std::string> title;
  // The title comes from the picker's delegate, so the label follows whatever titles that delegate
  // gives. No delegate or no title leaves the label empty.
  if (auto d = picker.delegate())
    title = d->pickerViewTitleForRow(picker, row, component);
  label->setText(title.value_or(""));
  return label;
}

void VXPickersViewWeatherDataSource::pickerViewDidSelectRow(platform::ui::PickerView& picker,
                                                            int row,
                                                            int component) {
  reportValue(picker, static_cast<float>(minimumOf(component) + row), component);
}

void VXPickersViewWeatherDataSource::updatePickerViewWithDefaultValue(
    platform::ui::PickerView& picker) {
  selectDefault(picker, 0, defaultWeather, minValueWeatherComponent, maxValueWeatherComponent);
  selectDefault(picker, 1, defaultTemperature, minValueTemperatureComponent,
                maxValueTemperatureComponent);
}

// Panel.

namespace {

platform::ui::NibContents buildPickersView(const std::shared_ptr<platform::Object>& owner) {
  auto content = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 216));
  content->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
  content->setBackgroundColor(VXStyleSheet::globalStyleSheet()->cardBgColor());
  auto close = std::make_shared<platform::ui::Button>(Rect(276, 0, 44, 44));
  // The button ends at 276 + 44 = 320, the right edge, and the flexible left margin keeps it there
  // when the panel is wider.
  close->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin);
  close->setAccessibilityLabel(VXAccessibilityText("Close"));
  close->setImage(platform::graphics::Image::imageNamed("ic_close_x"),
                  platform::ui::kControlStateNormal);
  // The container starts below the 44-point button row and fills the rest: 44 + 172 = 216.
  auto container = std::make_shared<platform::ui::View>(Rect(0, 44, 320, 172));
  container->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                 platform::ui::kAutoresizingFlexibleHeight);
  content->addSubview(container);
  content->addSubview(close);
  // Another kind of owner still gets the views through the returned contents, but no members are
  // set and the button has no action.
  if (auto panel = std::dynamic_pointer_cast<VXPickersView>(owner)) {
    panel->contentView = content;
    panel->pickerContainerView = container;
    panel->closeButton = close;
    // The panel owns the button through its content view, so a strong capture here would form a
    // cycle and keep the panel alive.
    std::weak_ptr<VXPickersView> weak = panel;
    close->addTarget(
        [weak](platform::ui::Control&, const platform::ui::Event*) {
          if (auto p = weak.lock())
            p->closeButtonClicked();
        },
        platform::ui::kControlEventTouchUpInside);
  }
  platform::ui::NibContents contents;
  contents.view = content;
  contents.outlets = {
      {"contentView", content}, {"pickerContainerView", container}, {"closeButton", close}};
  return contents;
}

}  // namespace

VXPickersView::VXPickersView(const Rect& frame) : View(frame) {}

// Loading is a separate step after construction because it needs shared_from_this, which works
// only once a shared_ptr owns the panel.
std::shared_ptr<VXPickersView> VXPickersView::make(const Rect& frame, std::int32_t type) {
  auto panel = std::make_shared<VXPickersView>(frame);
  panel->loadFromNib(type);
  return panel;
}

void VXPickersView::loadFromNib(std::int32_t type) {
  VXRegisterPickersViewNib();
  // The panel refers to its content weakly, so the returned contents must stay in scope until
  // addSubview has taken the view.
  auto contents = platform::ui::NibRegistry::shared().loadNib(kNibName, shared_from_this());
  if (auto content = contentView.lock()) {
    content->setFrame(bounds());
    addSubview(content);
  }
  (void)contents;
  // The type must be set before initializeUI, which picks the control by it.
  pickerType_ = type;
  initializeUI();
}

void VXPickersView::initializeUI() {
  auto container = pickerContainerView.lock();
  if (!container)
    return;
  // The picker sits in the container's own coordinates, so it takes the container's size but
  // starts at 0, 0.
  const Rect frame(0, 0, container->frame().size.width, container->frame().size.height);
  // Type 2 gets a date picker and type 0 a wheel picker; for other types the container stays empty
  // and both picker members stay unset.
  if (pickerType_ == 2) {
    datePicker_ = std::make_shared<platform::ui::DatePicker>(frame);
    container->addSubview(datePicker_);
  } else if (pickerType_ == 0) {
    leftPicker_ = std::make_shared<platform::ui::PickerView>(frame);
    leftPicker_->setShowsSelectionIndicator(true);
    container->addSubview(leftPicker_);
  }
}

void VXPickersView::closeButtonClicked() {
  // The panel does not remove itself, so without a delegate the close button has no effect.
  if (auto d = delegate.lock())
    d->pickersViewDidFinish(*this);
}

void VXRegisterPickersViewNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  // The check lets every load call this while the builder is registered just once.
  if (!registry.hasNib(VXPickersView::kNibName))
    registry.registerNib(VXPickersView::kNibName, buildPickersView);
}
