/*
 * Supplies the building blocks of the settings screens: localized text, a ready-made table, row
 * lookup, reused cells, header and footer sizes, external links and placeholder formatting. The
 * functions keep no state of their own; language and styling come from shared objects asked on
 * each call. Row models stay with the calling screen, which passes its sections in for lookup and
 * counting.
 */
#include "src/screens/settings/vx_settings_common.h"

#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/localization/vx_localization.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

#include <algorithm>
#include <cctype>
#include <cmath>

std::string VXSettingsLocalized(const std::string& key) {
  return VXSettingsLocalized(key, key);
}

std::string VXSettingsLocalized(const std::string& key, const std::string& comment) {
  auto localization = VXLocalization::sharedLocalization();
  // Without a localization object the key itself becomes the visible text, so a caller still gets
  // something to show.
  return localization ? localization->localizedStringWithKey(key, comment) : key;
}

std::shared_ptr<platform::ui::TableView> VXMakeSettingsTable(platform::ui::View& root) {
  auto table = std::make_shared<platform::ui::TableView>(root.bounds(),
                                                         platform::ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  root.addSubview(table);
  // Registration comes before the table is handed out, so the caller can dequeue these cells as
  // soon as it sets a data source. No data source or delegate is set here.
  VXLabelCell::registerCells(*table);
  return table;
}

std::shared_ptr<VXSettingsCell> VXSettingsRowAt(const VXSettingsSections& sections,
                                                const platform::ui::IndexPath& indexPath) {
  // Negative indexes are turned away before the cast to size_t, which would make them huge. With
  // two sections, 0 and 1 pass while -1 and 2 give nullptr.
  if (indexPath.section < 0 || indexPath.section >= static_cast<int>(sections.size()))
    return nullptr;
  const auto& rows = sections[static_cast<size_t>(indexPath.section)];
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(rows.size()))
    return nullptr;
  // The caller shares the model with the sections, so a change made through the result shows up in
  // the row.
  return rows[static_cast<size_t>(indexPath.row)];
}

int VXSettingsRowCount(const VXSettingsSections& sections, int section) {
  if (section < 0 || section >= static_cast<int>(sections.size()))
    return 0;
  return static_cast<int>(sections[static_cast<size_t>(section)].size());
}

std::optional<platform::ui::IndexPath> VXSettingsIndexPathOfControl(
    platform::ui::TableView& table,
    const platform::ui::View& control) {
  // The lookup goes by where the control lies now, not by a remembered index, so it still fits
  // after rows were inserted or removed.
  const auto origin = control.convertPointToView(platform::graphics::Point{0, 0}, &table);
  return table.indexPathForRowAtPoint(origin);
}

bool VXOpenExternalLink(const std::shared_ptr<platform::Object>& poster,
                        const std::string& screenName,
                        const std::string& url) {
  platform::Dictionary info;
  info["screenName"] = platform::Value(screenName);
  info["url"] = platform::Value(url);
  // Posted before the application is asked to open the link, so observers hear of it even when
  // opening then fails.
  platform::NotificationCenter::defaultCenter().post(kNotifyExternalLinkWillOpen, poster,
                                                     platform::Value(std::move(info)));
  return platform::ui::Application::shared().openURL(url);
}

std::shared_ptr<VXLabelSwitchCell> VXSettingsSwitchCell(platform::ui::TableView& table,
                                                        const platform::ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<VXLabelSwitchCell>(
      table.dequeueReusableCellWithIdentifier("VXLabelSwitchCell", indexPath));
  if (!cell)
    cell =
        std::dynamic_pointer_cast<VXLabelSwitchCell>(VXLabelCell::cellFromNib("VXLabelSwitchCell"));
  return cell;
}

std::optional<double> VXSettingsHeaderHeight(int section) {
  if (section == 0)
    return VXStyleSheet::globalStyleSheet()->minimumTopMargin().value_or(15);
  return std::nullopt;
}

std::shared_ptr<platform::ui::View> VXSettingsFooterView(double tableWidth,
                                                         const std::string& text) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double padding = sheet->minimumPadding().value_or(12);
  auto label = std::make_shared<platform::ui::Label>();
  setStyleSheetFont(*label, sheet->fontSubline());
  label->setNumberOfLines(0);
  label->setText(text);
  // At a table width of 320 and a padding of 12 the text gets 296. A table narrower than both
  // paddings gives 0 instead of a negative width.
  const double width = std::max(0.0, tableWidth - 2 * padding);
  // The huge height leaves the text free to wrap, so only the width limits it. Rounding the result
  // up keeps a fraction of a point from cutting off the last line.
  auto fitted = label->sizeThatFits(platform::graphics::Size{width, 1e9});
  label->setFrame(platform::graphics::Rect(padding, 0, width, std::ceil(fitted.height)));
  // Turned off so that the constraints added below place the label, without competing ones derived
  // from its frame.
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto container = std::make_shared<platform::ui::View>(
      platform::graphics::Rect(0, 0, tableWidth, std::ceil(fitted.height)));
  label->setPreferredMaxLayoutWidth(width);
  container->addSubview(label);
  // Across the padding, and as high as the container that was sized to the text.
  for (const char* format :
       {"H:|-(12)-[descriptionTextLabel]-(12)-|", "V:|[descriptionTextLabel]|"})
    if (auto constraints = platform::ui::LayoutConstraint::constraintsWithVisualFormat(
            format, 0, {}, {{"descriptionTextLabel", label}}))
      platform::ui::addConstraints(*container, *constraints);
  return container;
}

// Scans once from left to right and never rescans inserted values, so a "%@" inside a value stays
// as text. For example, "%2$@ of %1$@" with {"10", "3"} gives "3 of 10".
std::string VXSettingsFormat(const std::string& format, const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    // A "%" at the very end has nothing to introduce and is copied as it is.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (format[i + 1] == '@') {
      if (next < values.size())
        out += values[next];
      // Advances even when the values have run out, in which case the placeholder simply vanishes.
      ++next;
      ++i;
      continue;
    }
    // Reads the digits of a numbered placeholder. The limit of 100 stops the number from growing
    // without bound and overflowing on a long run of digits.
    size_t j = i + 1;
    size_t position = 0;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) &&
           position < 100)
      position = position * 10 + static_cast<size_t>(format[j++] - '0');
    if (j + 1 < format.size() && j > i + 1 && format[j] == '$' && format[j + 1] == '@') {
      // Positions count from 1, so 0 and numbers beyond the list insert nothing. Numbered
      // placeholders leave the counter for "%@" untouched.
      if (position >= 1 && position <= values.size())
        out += values[position - 1];
      // Stops on the "@"; the loop's own increment then moves past it.
      i = j + 1;
      continue;
    }
    // Not a known placeholder: only the "%" is copied here and the following characters go through
    // the loop as usual, so "%d" stays "%d".
    out += format[i];
  }
  return out;
}
