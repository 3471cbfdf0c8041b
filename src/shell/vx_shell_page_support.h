#pragma once

// Internal to the shell's pages: the small pieces their layouts and texts share.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/label.h"
#include "platform/ui/view.h"

// The localized text of the key (the key itself without a localization).
std::string VXShellLocalizedText(const std::string& key, const std::string& comment);
// A centred label of any number of lines, laid out by constraints, added to the view.
std::shared_ptr<platform::ui::Label> VXShellAddCentredLabel(platform::ui::View& container);
// Installs the constraints of the visual formats on the container.
void VXShellAddVisualFormats(
    platform::ui::View& container,
    const std::vector<std::string>& formats,
    const std::map<std::string, std::shared_ptr<platform::ui::View>>& views);
