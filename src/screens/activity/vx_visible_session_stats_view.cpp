/*
 * Draws the Activity screen's value panel: one large main value above three sub-values, each with
 * a title and a coloured bar for the heart-rate zone. The stats sit in one map keyed by position,
 * 0 for the main value and 1 to 3 from left to right, and the container views carry the same
 * numbers as tags, so a touch leads straight to its stat. Changes to the map reach the labels
 * through a single refresh, which layout also runs. Tapping a sub-value swaps it with the main
 * one, while a long press opens the choosing mode, where the selected value pulses and the others
 * are dimmed. A second, compact form over the map is reached by animating the layout constants,
 * and gestures are rebuilt whenever the mode changes.
 */
#include "src/screens/activity/vx_visible_session_stats_view.h"

#include <cmath>

#include "platform/graphics/text.h"
#include "platform/ui/event.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/screens/activity/vx_session_stats_controller.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/session/zones/vx_user_heart_rate.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/user/vx_user_module.h"

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Label;
using platform::ui::View;

namespace {

// Length of one half of a swap: the old values fade out for 0.2 s, then the new ones fade in for
// 0.2 s.
constexpr double kVisibleStatsSwapFade = 0.2;

// Builds the view tree in code and fills the panel's outlets. Each zone bar is added before the
// labels of its container, so it lies behind them.
platform::ui::NibContents buildVisibleSessionStatsNib(const std::shared_ptr<platform::Object>&) {
  auto panel = std::make_shared<VXVisibleSessionStatsView>(Rect(0, 0, 320, 222));
  auto label = [](int lines = 1) {
    auto l = std::make_shared<Label>(Rect());
    l->setTextAlignment(platform::graphics::TextAlignment::Center);
    l->setNumberOfLines(lines);
    return l;
  };
  panel->mainValueView = std::make_shared<View>(Rect());
  panel->mainValueLabel = label();
  panel->mainValueLabelSmall = label();
  panel->mainValueDescLabel = label();
  panel->mainValueHeartRateZoneField = std::make_shared<View>(Rect());
  panel->addSubview(panel->mainValueView);
  for (auto& v : {panel->mainValueHeartRateZoneField, std::shared_ptr<View>(panel->mainValueLabel),
                  std::shared_ptr<View>(panel->mainValueLabelSmall),
                  std::shared_ptr<View>(panel->mainValueDescLabel)})
    panel->mainValueView->addSubview(v);
  // Takes the outlets by reference, so one call both creates a column's four views and stores them
  // in the panel's fields.
  auto sub = [&](std::shared_ptr<View>& container, std::shared_ptr<Label>& value,
                 std::shared_ptr<Label>& desc, std::shared_ptr<View>& zone) {
    container = std::make_shared<View>(Rect());
    value = label();
    desc = label();
    zone = std::make_shared<View>(Rect());
    container->addSubview(zone);
    container->addSubview(value);
    container->addSubview(desc);
    panel->addSubview(container);
  };
  sub(panel->subValueLeftView, panel->subValueLeftLabel, panel->subValueLeftDescLabel,
      panel->subValueLeftHeartRateZoneField);
  sub(panel->subValueMiddleView, panel->subValueMiddleLabel, panel->subValueMiddleDescLabel,
      panel->subValueMiddleHeartRateZoneField);
  sub(panel->subValueRightView, panel->subValueRightLabel, panel->subValueRightDescLabel,
      panel->subValueRightHeartRateZoneField);
  // Pointers to the fields are looped over, not copies, because the loop has to assign the new
  // views to them. Added last, the lines lie above the value containers.
  for (auto* hairline : {&panel->topHairlineView, &panel->leftHairlineView,
                         &panel->rightHairlineView, &panel->bottomHairlineView}) {
    *hairline = std::make_shared<VXHairlineView>(Rect());
    panel->addSubview(*hairline);
  }
  // Must come after every outlet is set: setupUI and styleUI dereference them all without a check.
  panel->awakeFromNib();
  platform::ui::NibContents contents;
  contents.view = panel;
  contents.outlets = {{"mainValueView", panel->mainValueView},
                      {"mainValueLabel", panel->mainValueLabel},
                      {"subValueLeftView", panel->subValueLeftView},
                      {"subValueMiddleView", panel->subValueMiddleView},
                      {"subValueRightView", panel->subValueRightView}};
  return contents;
}

}  // namespace

// May be called any number of times; the name is registered only once.
void VXVisibleSessionStatsView::registerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildVisibleSessionStatsNib);
}

// Gives null when the nib cannot be loaded or its view is of another type, so callers have to
// check the result.
std::shared_ptr<VXVisibleSessionStatsView> VXVisibleSessionStatsView::loadFromNib() {
  registerNib();
  auto contents = platform::ui::NibRegistry::shared().loadNib(kNibName);
  return contents ? std::dynamic_pointer_cast<VXVisibleSessionStatsView>(contents->view) : nullptr;
}

VXVisibleSessionStatsView::VXVisibleSessionStatsView(const Rect& frame) : View(frame) {}

// Screens of 568 points or more count as tall. The answer picks font size, label scale and spacing
// here and in startAnimation, so both places have to use the same pairs of numbers.
bool VXVisibleSessionStatsView::tallScreen() {
  return platform::ui::Screen::mainScreen().bounds().size.height >= 568;
}

void VXVisibleSessionStatsView::awakeFromNib() {
  isMapFullscreenMode_ = false;
  setupUI();
  styleUI();
}

void VXVisibleSessionStatsView::setupUI() {
  enableMainValueSwitch(true);
  selectedSessionStatPosition_ = -1;
  settingsShown_ = false;
  // The tags double as keys of values_. touchesEnded and toggleSessionStats read them back as
  // positions, so the two numberings must stay the same.
  mainValueView->setTag(0);
  subValueLeftView->setTag(1);
  subValueMiddleView->setTag(2);
  subValueRightView->setTag(3);
  mainValueLabel->setAdjustsFontSizeToFitWidth(true);
  mainValueLabel->setMinimumScaleFactor(0.3);
  mainValueLabelSmall->setAlpha(0);
  const double s = tallScreen() ? 2.49 : 1.81;
  mainValueLabelSmall->setTransform(AffineTransform::makeScale(s, s));
}

// Reads the colours and fonts from the style sheets. The app sheet may be absent: the background
// then falls back to white, the separators to the general sheet's colour, and the value labels
// keep the fonts they have.
void VXVisibleSessionStatsView::styleUI() {
  auto sheet = activitySheet();
  auto app = activityAppSheet();
  defaultBackgroundColor =
      activityColor(app ? app->mainTopAreaBgColor() : std::nullopt, Color::whiteColor());
  disabledValueTextColor = activityColor(sheet->fontColorGrey());
  // Dimmed while another value is being chosen, as far as the titles still read.
  disabledDescTextColor =
      VXStyleDimmedTextColor(activityColor(sheet->fontColorGrey()), defaultBackgroundColor);
  enabledValueTextColor = activityColor(sheet->fontColorGreyDark());
  enabledDescTextColor = activityColor(sheet->fontColorGrey());
  for (View* v : {static_cast<View*>(this), mainValueView.get(), subValueLeftView.get(),
                  subValueMiddleView.get(), subValueRightView.get()})
    v->setBackgroundColor(defaultBackgroundColor);
  const auto separator = app ? app->mainTopAreaSeparatorColor() : sheet->tableCellSeparatorColor();
  for (auto& h : {topHairlineView, leftHairlineView, rightHairlineView, bottomHairlineView})
    h->setBackgroundColor(separator);
  if (app) {
    setStyleSheetFont(*mainValueLabel, app->mainMainValueLabelIPhone5Font());
    for (auto& l :
         {mainValueLabelSmall, subValueLeftLabel, subValueMiddleLabel, subValueRightLabel})
      setStyleSheetFont(*l, app->mainSubValueLabelFont());
  }
  for (auto& l :
       {mainValueDescLabel, subValueLeftDescLabel, subValueMiddleDescLabel, subValueRightDescLabel})
    setStyleSheetFont(*l, sheet->fontSubline());
  // The shorter sub-value row has to be set before the main value's offset is worked out from it:
  // 59 / 1.5 lifts the value by about 39.3 points.
  if (!tallScreen()) {
    mainValueLabel->setFont(mainValueLabel->font().fontWithSize(65));
    subValueHeightConstraint = 59;
  }
  // The nib's own values, as the panel sets them once it is laid out.
  mainValueLabelCenterYConstraint = subValueHeightConstraint / 1.5;
  mainDescLabelTopConstraint = tallScreen() ? 7 : 25;
  setNeedsLayout();
}

// Computes every frame by hand from the constants that styleUI and startAnimation set. Changing a
// constant therefore shows only after a new layout pass.
void VXVisibleSessionStatsView::layoutSubviews() {
  View::layoutSubviews();
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  const double subH = subValueHeightConstraint;
  const double mainH = std::max(0.0, h - subH);
  mainValueView->setFrame(Rect(0, 0, w, mainH));
  // The middle column takes what rounding leaves over. At a width of 320 the outer columns are 106
  // wide and the middle one 108, starting at 106 and ending at 214.
  const double third = std::floor(w / 3);
  const Rect subFrames[] = {Rect(0, mainH, third, subH), Rect(third, mainH, w - 2 * third, subH),
                            Rect(w - third, mainH, third, subH)};
  const std::shared_ptr<View> containers[] = {subValueLeftView, subValueMiddleView,
                                              subValueRightView};
  const std::shared_ptr<Label> values[] = {subValueLeftLabel, subValueMiddleLabel,
                                           subValueRightLabel};
  const std::shared_ptr<Label> descs[] = {subValueLeftDescLabel, subValueMiddleDescLabel,
                                          subValueRightDescLabel};
  const std::shared_ptr<View> zones[] = {subValueLeftHeartRateZoneField,
                                         subValueMiddleHeartRateZoneField,
                                         subValueRightHeartRateZoneField};
  for (int i = 0; i < 3; ++i) {
    containers[i]->setFrame(subFrames[i]);
    const double cw = subFrames[i].size.width;
    const double valueH = values[i]->font().lineHeight();
    const double descH = descs[i]->font().lineHeight();
    // Centres value and title as one block. With a row of 59 and line heights of 28 and 13, the
    // block starts 9 points down.
    const double top = std::round((subH - valueH - descH) / 2);
    values[i]->setFrame(Rect(8, top, cw - 16, valueH));
    descs[i]->setFrame(Rect(4, top + valueH, cw - 8, descH));
    zones[i]->setFrame(Rect(6, std::round(subH / 2 - 12), 4, 24));
  }
  const double valueH = mainValueLabel->font().lineHeight();
  const double descH = mainValueDescLabel->font().lineHeight();
  // Room for the zone bar, kept on both sides so the value stays centred. With the full-size
  // constants it is 44 + 24 + 8 = 76, which leaves 168 of 320 points for the label.
  const double margin = heartrateMainLeadingConstraint + heartrateMainWidthConstraint + 8;
  // Full size, the value sits above the middle of the panel by the given offset. Compact, it
  // takes the middle sub-value's place: its line and title line up with the sub-values' (the
  // compact constants, -5 and 40, give exactly their lines).
  const double subValueTop = mainH + values[0]->frame().minY();
  double centerY = h / 2 - mainValueLabelCenterYConstraint;
  double labelTop = std::round(centerY - (valueH + descH) / 2 + 4);
  // The constant counts from 7, the tall screen's value, which puts the title right under the
  // number; the short screen's 25 moves it 18 points lower.
  double descTop = labelTop + valueH + mainDescLabelTopConstraint - 7;
  double descX = margin;
  if (isMapFullscreenMode_) {
    const double subValueH = values[0]->frame().height();
    centerY = subValueTop + subValueH / 2 - (mainValueLabelCenterYConstraint + 5);
    labelTop = centerY - valueH / 2;
    descTop = subValueTop + subValueH + (mainDescLabelTopConstraint - 40);
    // Matches the middle column's own title: at a width of 320 it starts at 110 and is 100 wide,
    // just as a 4 point inset on both sides of the 108 point column gives.
    descX = third + 4;
  }
  // Both value labels get bounds and a centre instead of a frame, as they may carry a scale: the
  // size is the unscaled one and the scale works around the shared centre. The width is clamped
  // because the margins can exceed a narrow panel.
  mainValueLabel->setBounds(Rect(0, 0, std::max(0.0, w - 2 * margin), valueH));
  mainValueLabel->setCenter({w / 2, labelTop + valueH / 2});
  // The small label shares the large one's centre: scaled up it stands exactly in its place.
  const double smallH = mainValueLabelSmall->font().lineHeight();
  // Dividing by 2.6 keeps the label inside the panel when it is scaled up: 320 / 2.6 is about 123,
  // and 2.49 times that is about 306.
  mainValueLabelSmall->setBounds(Rect(0, 0, std::max(0.0, w / 2.6), smallH));
  mainValueLabelSmall->setCenter({w / 2, labelTop + valueH / 2});
  mainValueDescLabel->setFrame(Rect(descX, descTop, w - 2 * descX, descH));
  mainValueHeartRateZoneField->setFrame(
      Rect(heartrateMainLeadingConstraint,
           std::round(centerY - heartrateMainHeightConstraint / 2 + heartrateMainCenterYConstraint),
           heartrateMainWidthConstraint, heartrateMainHeightConstraint));
  // Compact, the line moves up off the values, under the status bar.
  topHairlineView->setFrame(Rect(0, mainH - topHairlineBottomConstraint, w, 1));
  // Ten points are left free above and below at full size, so a row of 59 gives a line of 39. The
  // compact form takes off 30 more: a row of 75 gives 25.
  const double hairlineH = std::max(0.0, subH - 20 + hairlineEqualHeightConstraint);
  leftHairlineView->setFrame(Rect(third, mainH + (subH - hairlineH) / 2, 1, hairlineH));
  rightHairlineView->setFrame(Rect(w - third, mainH + (subH - hairlineH) / 2, 1, hairlineH));
  bottomHairlineView->setFrame(Rect(0, h - 1, w, 1));
  // A sub-value's title carries its unit only where it fits the label's width, known
  // only now: before the first layout it had none.
  updateSessionStatsUI();
}

// Replaces the whole set of stats. Only keys 0 to 3 are shown; a position without an entry shows
// empty texts.
void VXVisibleSessionStatsView::setupWithValues(const VXSessionStatMap& values) {
  values_ = values;
  updateSessionStatsUI();
}

void VXVisibleSessionStatsView::updateSessionStats() {
  updateSessionStatsUI();
}

// Looks up without inserting, so reading never adds empty entries. A negative position turns into
// a huge unsigned number and gives null like any other above 3.
VXSessionStatPtr VXVisibleSessionStatsView::sessionStatAtPosition(std::uint64_t position) const {
  if (position > 3)
    return nullptr;
  auto it = values_.find(static_cast<std::int64_t>(position));
  return it == values_.end() ? nullptr : it->second;
}

// Gives null for -1, the mark for no selection, which is how the pulse methods come to do nothing
// then.
Label* VXVisibleSessionStatsView::labelForViewTag(std::int64_t tag) const {
  switch (tag) {
    case 0:
      return mainValueLabel.get();
    case 1:
      return subValueLeftLabel.get();
    case 2:
      return subValueMiddleLabel.get();
    case 3:
      return subValueRightLabel.get();
    default:
      return nullptr;
  }
}

// The refresh runs on every layout pass and stats update; comparing first leaves labels alone
// whose text is the same.
void VXVisibleSessionStatsView::setIfChanged(Label& label, const std::string& text) {
  if (label.text() != text)
    label.setText(text);
}

// Prefers the short text, then the full one. A stat with neither shows its formatter's text for
// zero, so the column is not blank before there is data.
std::string VXVisibleSessionStatsView::valueStringForSessionStat(
    const VXSessionStatPtr& stat) const {
  if (!stat)
    return {};
  if (stat->shortValue)
    return *stat->shortValue;
  if (stat->value)
    return *stat->value;
  if (stat->formatter)
    return stat->formatter->stringForObjectValue(platform::Value(0)).value_or("");
  return {};
}

// The main position uses the full title and always adds the unit. Elsewhere the short title is
// used if there is one, and the unit is dropped when the text is too wide. The left title's font
// and width stand for all three columns, and also for the main value in compact form.
std::string VXVisibleSessionStatsView::descriptionStringForSessionStat(const VXSessionStat& stat,
                                                                       bool mainPosition) const {
  const std::string base = mainPosition ? stat.title : stat.shortTitle.value_or(stat.title);
  if (!stat.unit || stat.unit->empty())
    return base;
  std::string text = base + " (" + *stat.unit + ")";
  if (!mainPosition) {
    const double width =
        platform::graphics::sizeWithFont(text, subValueLeftDescLabel->font()).width;
    if (width > subValueLeftDescLabel->bounds().size.width)
      return base;
  }
  return text;
}

std::optional<Color> VXVisibleSessionStatsView::colorForHeartRateZone(const std::string& text) {
  // Only a number is a heart rate; "--" or an empty text gives no colour.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  if (i == text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-' ||
                            text[i] == '+' || text[i] == '.'))
    return std::nullopt;
  // A sign or a point alone passes the check above, so at least one digit is needed too: "--" is
  // turned away here.
  bool digits = false;
  for (size_t j = i; j < text.size(); ++j)
    if (std::isdigit(static_cast<unsigned char>(text[j])))
      digits = true;
  if (!digits)
    return std::nullopt;
  // The fraction is cut off before comparing, so 149.9 counts as 149.
  const auto v = static_cast<std::int64_t>(platform::parseLeadingDouble(text));
  // Without a current user all limits stay 0. Any number is then either at most 0 or at least 0,
  // and the result is the grey for values outside the zones.
  std::int64_t z[6] = {0, 0, 0, 0, 0, 0};
  auto users = VXUserModule::sharedModule();
  if (auto user = users ? users->currentUser() : nullptr) {
    const auto zones = VXDisplayableHeartRateZones(*user);
    z[0] = zones.zoneBegin;
    z[1] = zones.zone12;
    z[2] = zones.zone23;
    z[3] = zones.zone34;
    z[4] = zones.zone45;
    z[5] = zones.zoneEnd;
  }
  auto sheet = activitySheet();
  // The outer limits themselves count as outside, while each inner limit belongs to the zone below
  // it. With limits 100, 120, 140, 160, 180 and 200, a value of 100 is grey, 120 blue, 121 green
  // and 200 grey again.
  if (v <= z[0] || v >= z[5])
    return sheet->colorGreyLight();
  if (v <= z[1])
    return sheet->colorBlueLight();
  if (v <= z[2])
    return sheet->colorGreen();
  if (v <= z[3])
    return sheet->colorGreenLight();
  if (v <= z[4])
    return sheet->colorOrange();
  return sheet->colorRed();
}

// Brings labels and zone bars in line with values_. It reads the map and the compact flag afresh
// each time, so callers must change those first.
void VXVisibleSessionStatsView::updateSessionStatsUI() {
  auto main = sessionStatAtPosition(0);
  std::string mainText;
  if (main) {
    if (main->shortValue && isMapFullscreenMode_)
      mainText = *main->shortValue;
    else if (main->value)
      mainText = *main->value;
    else if (main->formatter)
      mainText = main->formatter->stringForObjectValue(platform::Value(0)).value_or("");
  }
  setIfChanged(*mainValueLabel, mainText);
  // Both labels hold the same text at all times, so the cross-fade between them shows one number
  // changing size.
  setIfChanged(*mainValueLabelSmall, mainText);
  setIfChanged(*mainValueDescLabel,
               main ? descriptionStringForSessionStat(*main, !isMapFullscreenMode_) : "");
  const std::shared_ptr<Label> values[] = {subValueLeftLabel, subValueMiddleLabel,
                                           subValueRightLabel};
  const std::shared_ptr<Label> descs[] = {subValueLeftDescLabel, subValueMiddleDescLabel,
                                          subValueRightDescLabel};
  for (int i = 0; i < 3; ++i) {
    auto stat = sessionStatAtPosition(static_cast<std::uint64_t>(i + 1));
    setIfChanged(*values[i], valueStringForSessionStat(stat));
    setIfChanged(*descs[i], stat ? descriptionStringForSessionStat(*stat, false) : "");
  }
  const std::shared_ptr<View> zones[] = {
      mainValueHeartRateZoneField, subValueLeftHeartRateZoneField, subValueMiddleHeartRateZoneField,
      subValueRightHeartRateZoneField};
  for (int i = 0; i < 4; ++i) {
    auto stat = sessionStatAtPosition(static_cast<std::uint64_t>(i));
    auto& field = *zones[i];
    if (stat && stat->heartRateZoneVisible) {
      // The colour comes from the full value, not from the short text a label may show. A stat
      // without a value gives an empty text and so no colour.
      auto color = colorForHeartRateZone(stat->value.value_or(""));
      if (field.backgroundColor() != color)
        field.setBackgroundColor(color);
      if (field.isHidden())
        field.setHidden(false);
    } else if (field.backgroundColor()) {
      // A bar that has a colour is hidden and keeps it; the branch above shows it again when a
      // zone is wanted. A bar without a colour has nothing to show, so it may stay unhidden.
      field.setHidden(true);
    } else if (field.isHidden()) {
      field.setHidden(false);
    }
  }
}

void VXVisibleSessionStatsView::updateSessionStatLabelUI() {
  for (std::int64_t position = 0; position < 4; ++position) {
    Label* value = labelForViewTag(position);
    Label* desc = position == 0   ? mainValueDescLabel.get()
                  : position == 1 ? subValueLeftDescLabel.get()
                  : position == 2 ? subValueMiddleDescLabel.get()
                                  : subValueRightDescLabel.get();
    // Outside the choosing mode every position is enabled. Inside it only the selected one is, and
    // with a selection of -1 all four are dimmed.
    const bool enabled = !settingsShown_ || position == selectedSessionStatPosition_;
    const Color valueColor = enabled ? enabledValueTextColor : disabledValueTextColor;
    const Color descColor = enabled ? enabledDescTextColor : disabledDescTextColor;
    if (value->textColor() != valueColor)
      value->setTextColor(valueColor);
    if (desc->textColor() != descColor)
      desc->setTextColor(descColor);
  }
}

// Sets the gestures for the current mode. Enabled, a long press on any of the four values opens
// the choosing mode; disabled, a tap on the panel leaves the full-screen map instead.
void VXVisibleSessionStatsView::enableMainValueSwitch(bool enable) {
  for (View* v : {mainValueView.get(), static_cast<View*>(this), subValueLeftView.get(),
                  subValueMiddleView.get(), subValueRightView.get()}) {
    // Starting from no recognizers keeps repeated calls from stacking them up. The loop runs over
    // a copy, since removing changes the view's own list.
    auto recognizers = v->gestureRecognizers();
    for (const auto& r : recognizers)
      v->removeGestureRecognizer(r.get());
  }
  // The views own the recognizers and these own their handlers, so a strong pointer to the panel
  // in a handler would form a cycle and keep the panel alive.
  std::weak_ptr<VXVisibleSessionStatsView> weak =
      std::static_pointer_cast<VXVisibleSessionStatsView>(sharedView());
  if (enable) {
    for (auto& v : {subValueLeftView, subValueMiddleView, subValueRightView})
      v->setUserInteractionEnabled(true);
    // While choosing, no long press is installed; plain touches pick the value in touchesEnded.
    // settingsShown_ must therefore be up to date before this method is called.
    if (settingsShown_)
      return;
    for (auto& v : {mainValueView, subValueLeftView, subValueMiddleView, subValueRightView}) {
      auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
          [weak](platform::ui::GestureRecognizer& r) {
            if (auto self = weak.lock())
              self->toggleSessionStats(r);
          });
      press->setDelegate(weak);
      v->addGestureRecognizer(press);
    }
  } else {
    // With the sub-values out of the way, touches on them reach the panel and its tap recognizer.
    for (auto& v : {subValueLeftView, subValueMiddleView, subValueRightView})
      v->setUserInteractionEnabled(false);
    addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
        [weak](platform::ui::GestureRecognizer&) {
          if (auto self = weak.lock(); self && self->statController_)
            self->statController_->dismissFullscreen();
        }));
  }
}

// Makes a pan wait until the long press has failed, so holding a value is not taken over by a
// scroll. The types are compared exactly, so subclasses of either recognizer do not match.
bool VXVisibleSessionStatsView::gestureRecognizerShouldBeRequiredToFailBy(
    platform::ui::GestureRecognizer& recognizer,
    platform::ui::GestureRecognizer& other) {
  return typeid(recognizer) == typeid(platform::ui::LongPressGestureRecognizer) &&
         typeid(other) == typeid(platform::ui::PanGestureRecognizer);
}

// The same rule seen from the pan's side, for when the pan is the recognizer being asked about.
bool VXVisibleSessionStatsView::gestureRecognizerShouldRequireFailureOf(
    platform::ui::GestureRecognizer& recognizer,
    platform::ui::GestureRecognizer& other) {
  return typeid(recognizer) == typeid(platform::ui::PanGestureRecognizer) &&
         typeid(other) == typeid(platform::ui::LongPressGestureRecognizer);
}

void VXVisibleSessionStatsView::toggleSessionStats(platform::ui::GestureRecognizer& recognizer) {
  // A long press reports several states during one touch; acting only on the first opens the
  // settings once.
  if (recognizer.state() != platform::ui::GestureRecognizerState::Began)
    return;
  VXRuleEngine::defaultEngine()->reportEvent(kMainscreenValuesChangeEvent);
  settingsShown_ = true;
  selectedSessionStatPosition_ = recognizer.view() ? recognizer.view()->tag() : -1;
  updateSessionStatLabelUI();
  startPulseAnimation();
  if (statController_)
    statController_->toggleSessionStatSettings();
  // Called last, with settingsShown_ already true, so it takes the long presses away until
  // deselectSessionStatValue puts them back.
  enableMainValueSwitch(true);
}

// Handles plain taps at full size. Outside the choosing mode a tap on a sub-value swaps it with
// the main value and a tap on the main value does nothing; in the choosing mode a tap moves the
// selection.
void VXVisibleSessionStatsView::touchesEnded(const platform::ui::TouchSet& touches,
                                             const platform::ui::Event* event) {
  if (isMapFullscreenMode_ || touches.empty())
    return;
  auto touched = touches.front()->view();
  if (!touched)
    return;
  // A touch on a label counts for the value container it belongs to.
  View* container = touched.get();
  // Climbs until the view is a direct child of the panel, as those carry the tags. Touches on the
  // panel itself or outside its tree are dropped below.
  while (container && container != this && container->superview() != this)
    container = container->superview();
  if (!container || container == this)
    return;
  const std::int64_t tag = container->tag();
  if (tag != 0 && !settingsShown_) {
    // The map is swapped at once, but the texts follow only after the fade-out. Indexing adds a
    // null entry for an empty position, which the readers treat as no stat.
    auto main = values_[0];
    auto other = values_[tag];
    values_[tag] = main;
    values_[0] = other;
    Label* tapped = labelForViewTag(tag);
    if (!tapped)
      return;
    mainValueLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    tapped->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::weak_ptr<VXVisibleSessionStatsView> weak =
        std::static_pointer_cast<VXVisibleSessionStatsView>(sharedView());
    std::shared_ptr<View> tappedView = tapped->sharedView();
    View::animateWithDuration(
        kVisibleStatsSwapFade,
        [this, tappedView] {
          tappedView->setAlpha(0);
          mainValueLabel->setAlpha(0);
          mainValueHeartRateZoneField->setAlpha(0);
          tappedView->setTransform(AffineTransform::makeScale(0.95, 0.95));
          mainValueLabel->setTransform(AffineTransform::makeScale(0.95, 0.95));
        },
        [weak, tag, tappedView](bool) {
          auto self = weak.lock();
          if (!self)
            return;
          if (self->statController_)
            self->statController_->mainValueSwitchedToIndex(tag);
          // The texts change here while the labels are fully transparent, so the switch itself is
          // not seen; the controller has been told of the new main value before.
          self->updateSessionStatsUI();
          View::animateWithDuration(kVisibleStatsSwapFade, [self, tappedView] {
            tappedView->setAlpha(1);
            self->mainValueLabel->setAlpha(1);
            self->mainValueHeartRateZoneField->setAlpha(1);
            tappedView->setTransform(AffineTransform::identity());
            self->mainValueLabel->setTransform(AffineTransform::identity());
          });
        });
    return;
  }
  if (settingsShown_) {
    // The pulse is stopped before the selection moves, because stopPulseAnimation finds its label
    // through the old position. The controller is told after the move, so that it can read the new
    // one.
    stopPulseAnimation();
    selectedSessionStatPosition_ = tag;
    if (statController_)
      statController_->updateSelectedSessionIndex();
    startPulseAnimation();
    updateSessionStatLabelUI();
  }
}

// Fades the selected label between its present alpha and 0.4, 0.8 s each way, and repeats until
// stopPulseAnimation is called.
void VXVisibleSessionStatsView::startPulseAnimation() {
  Label* label = labelForViewTag(selectedSessionStatPosition_);
  if (!label)
    return;
  std::shared_ptr<View> target = label->sharedView();
  View::animateWithDuration(
      0.8, 0, platform::ui::kAnimationOptionRepeat | platform::ui::kAnimationOptionAutoreverse,
      [target] { target->setAlpha(0.4); });
}

void VXVisibleSessionStatsView::stopPulseAnimation() {
  Label* label = labelForViewTag(selectedSessionStatPosition_);
  if (!label)
    return;
  // Removing the animation leaves the label at its target alpha of 0.4, so full opacity has to be
  // set again.
  label->layer()->removeAllAnimations();
  label->setAlpha(1.0);
}

// Leaves the choosing mode, and the order matters: the flag is cleared first so the long presses
// are installed again, and the pulse is stopped while the position still names its label.
void VXVisibleSessionStatsView::deselectSessionStatValue() {
  settingsShown_ = false;
  stopPulseAnimation();
  enableMainValueSwitch(true);
  selectedSessionStatPosition_ = -1;
  updateSessionStatLabelUI();
}

// Needs a selected position from 0 to 3, the keys the refresh reads. The notification goes out
// before the map changes, and the selection is kept, so the new stat stays highlighted.
void VXVisibleSessionStatsView::replaceSelectedVisibleSessionStatWithSessionStat(
    const VXSessionStatPtr& stat) {
  notifications::postNotificationName(kNotifyMainViewSessionStatsSwitched);
  values_[selectedSessionStatPosition_] = stat;
  updateSessionStatsUI();
  updateSessionStatLabelUI();
}

// Unlike the method above it works on a given position and clears the selection, but it does not
// leave the choosing mode.
void VXVisibleSessionStatsView::replaceSessionStatAtPosition(std::uint64_t position,
                                                             const VXSessionStatPtr& stat) {
  notifications::postNotificationName(kNotifyMainViewSessionStatsSwitched);
  values_[static_cast<std::int64_t>(position)] = stat;
  selectedSessionStatPosition_ = -1;
  updateSessionStatsUI();
  updateSessionStatLabelUI();
}

// Compares stats by their index, not by pointer, so a different object for the same stat is found
// too. Gives -1 for null or when the stat is not on the panel.
std::int64_t VXVisibleSessionStatsView::positionIndexForSessionStat(
    const VXSessionStatPtr& stat) const {
  if (!stat)
    return -1;
  for (const auto& [position, entry] : values_)
    if (entry && entry->index == stat->index)
      return position;
  return -1;
}

// Moves the panel between full size (true) and the compact form over the map (false). Going
// compact expects to start from full size, because the large label's current scale is multiplied.
void VXVisibleSessionStatsView::startAnimation(bool leavingFullscreen) {
  const bool f = leavingFullscreen;
  // Set before the controller refreshes the stats, so that the texts are already chosen for the
  // form being entered.
  isMapFullscreenMode_ = !f;
  if (statController_)
    statController_->updateSessionStats();
  mainValueDescLabel->setAlpha(0);
  mainValueView->setBackgroundColor(Color::clearColor());
  const double s = tallScreen() ? 2.49 : 1.81;
  std::weak_ptr<VXVisibleSessionStatsView> weak =
      std::static_pointer_cast<VXVisibleSessionStatsView>(sharedView());
  View::animateWithDuration(
      0.7,
      [this, f, s] {
        if (f)
          setBackgroundColor(defaultBackgroundColor);
        mainDescLabelTopConstraint = f ? (tallScreen() ? 7 : 25) : 40;
        heartrateMainWidthConstraint = f ? 24 : 12;
        heartrateMainHeightConstraint = f ? 60 : 30;
        // In compact form the bar moves 7 points into the middle column, where the main value now
        // stands: 106 + 7 = 113 at a width of 320.
        heartrateMainLeadingConstraint = f ? 44 : subValueLeftView->bounds().size.width + 7;
        heartrateMainCenterYConstraint = f ? 4 : 2;
        // Has to come before the next step, which derives the full-size offset from this height.
        // Only short screens change it; tall ones keep one height for both forms.
        if (!tallScreen())
          subValueHeightConstraint = f ? 59 : 75;
        mainValueLabelCenterYConstraint = f ? subValueHeightConstraint / 1.5 : -5;
        hairlineEqualHeightConstraint = f ? 0 : -30;
        topHairlineBottomConstraint = f ? 0 : 6;
        // The main value takes the middle column's place in compact form, so that column fades
        // out. Going back it is hidden as well and returns only once the move is over.
        subValueMiddleView->setAlpha(0);
        bottomHairlineView->setAlpha(0);
        mainValueLabelSmall->setText(mainValueLabel->text());
        // On a tall screen going compact, the large label shrinks to 1 / 2.49, about 0.4, while
        // the small one goes from 2.49 to 1. They keep the same apparent size as one fades into
        // the other.
        mainValueLabel->setTransform(f ? AffineTransform::identity()
                                       : mainValueLabel->transform().scale(1 / s, 1 / s));
        mainValueLabel->setAlpha(f ? 1 : 0);
        mainValueLabelSmall->setTransform(f ? AffineTransform::makeScale(s, s)
                                            : AffineTransform::identity());
        mainValueLabelSmall->setAlpha(f ? 0 : 1);
        const Color bg = f ? defaultBackgroundColor : Color::clearColor();
        subValueLeftView->setBackgroundColor(bg);
        subValueRightView->setBackgroundColor(bg);
        setBackgroundColor(bg);
        setNeedsLayout();
        // Laying out inside the animation is what makes the new frames move gradually; left to a
        // later pass, they would jump.
        layoutIfNeeded();
      },
      [weak, f](bool) {
        auto self = weak.lock();
        if (!self)
          return;
        View::animateWithDuration(0.3, [self, f] {
          self->mainValueDescLabel->setAlpha(1);
          self->bottomHairlineView->setAlpha(f ? 1 : 0);
          self->subValueMiddleView->setAlpha(f ? 1 : 0);
        });
        if (f) {
          self->mainValueDescLabel->setAlpha(1);
          self->mainValueView->setBackgroundColor(self->defaultBackgroundColor);
        }
        // Gestures change only after the move: full size gets the long presses back, the compact
        // form gets the tap that leaves it.
        self->enableMainValueSwitch(f);
      });
}
