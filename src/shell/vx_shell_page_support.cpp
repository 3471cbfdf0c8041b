/*
 * Helpers for pages that build their layout in code: text lookup with the key as fallback, a label
 * that starts without constraints, and the installer of the constraints that place it.
 */
#include "src/shell/vx_shell_page_support.h"

#include "platform/ui/layout/layout_constraint.h"
#include "src/framework/localization/vx_localization.h"

std::string VXShellLocalizedText(const std::string& key, const std::string& comment) {
  auto l10n = VXLocalization::sharedLocalization();
  return l10n ? l10n->localizedStringWithKey(key, comment) : key;
}

std::shared_ptr<platform::ui::Label> VXShellAddCentredLabel(platform::ui::View& container) {
  auto label = std::make_shared<platform::ui::Label>();
  // Otherwise the autoresizing mask would turn into constraints that compete with those the page
  // adds.
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setTextAlignment(platform::graphics::TextAlignment::Center);
  label->setNumberOfLines(0);
  label->setTextColor(platform::graphics::Color::whiteColor());
  container.addSubview(label);
  return label;
}

void VXShellAddVisualFormats(
    platform::ui::View& container,
    const std::vector<std::string>& formats,
    const std::map<std::string, std::shared_ptr<platform::ui::View>>& views) {
  // A format that yields no result is skipped and the remaining ones are still installed.
  for (const auto& format : formats)
    if (auto made =
            platform::ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views))
      platform::ui::addConstraints(container, *made);
}
