/*
 * Holds the installed style sheet and finds the values a sheet leaves unanswered. A missing
 * value's name goes to VXStyleSheetNoteMissingValue(), which logs it once or, while a check runs
 * on the same thread, hands it to that check. Installing a sheet runs the check over the whole
 * vocabulary. One mutex guards the installed sheet and the reported names; probing and logging
 * happen outside it.
 */
#include "src/uikit/stylesheet/vx_style_sheet.h"

#include <mutex>
#include <set>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "src/framework/logging/vx_logging_service.h"

namespace {

struct Global {
  std::mutex mutex;
  std::shared_ptr<VXStyleSheet> sheet;
  std::set<std::string> reported;
};

Global& global() {
  static Global g;
  return g;
}

// The names noted while the self-check probes a sheet on this thread.
thread_local std::vector<std::string>* tProbe = nullptr;

// Calls fn(name, read) for every value of every group, in declaration order.
template <typename Fn>
void forEachValue(Fn&& fn) {
  auto walk = [&](const auto& names) {
    for (const auto& entry : names)
      fn(entry.name, entry.read);
  };
  walk(VXStyleSheetCommon::commonValueNames());
  walk(VXStyleSheetLogin::loginValueNames());
  walk(VXStyleSheetCrossPromo::crossPromoValueNames());
  walk(VXStyleSheetFacebookInvite::facebookInviteValueNames());
  walk(VXStyleSheetFeaturePresentation::featurePresentationValueNames());
  walk(VXStyleSheetHint::hintValueNames());
  walk(VXStyleSheetPartner::partnerValueNames());
  walk(VXStyleSheetUIRoutes::routesValueNames());
}

}  // namespace

void VXStyleSheetNoteMissingValue(const char* name) {
  // While probing, the name reaches neither the log nor the reported set, so a later ordinary read
  // is still logged.
  if (tProbe) {
    tProbe->push_back(name);
    return;
  }
  auto& g = global();
  {
    std::lock_guard lock(g.mutex);
    // insert() tells whether the name is new: repeats end here, and the lock is released before
    // logging.
    if (!g.reported.insert(name).second)
      return;
  }
  VXLoggingService::sharedService()->logErrorWithFormat(
      "VXStyleSheet > The style sheet does not answer %s; it stays unset", name);
}

void VXStyleSheetResetMissingValueReportsForTesting() {
  auto& g = global();
  std::lock_guard lock(g.mutex);
  g.reported.clear();
}

std::shared_ptr<VXStyleSheet> VXStyleSheet::globalStyleSheet() {
  auto& g = global();
  std::lock_guard lock(g.mutex);
  // Empty at first use, and again after a null was installed; either way the caller gets a sheet.
  if (!g.sheet)
    g.sheet = std::make_shared<VXStyleSheet>();
  return g.sheet;
}

bool VXStyleSheet::setGlobalStyleSheet(std::shared_ptr<VXStyleSheet> sheet) {
  const VXStyleSheet* checked = sheet.get();
  {
    auto& g = global();
    std::lock_guard lock(g.mutex);
    g.sheet = sheet;
  }
  // Runs after the lock is released, since reading a value may call globalStyleSheet(), which
  // takes the same mutex and would deadlock. The argument's own reference keeps the sheet alive
  // meanwhile. A sheet that fails the check stays installed.
  return validateStyleSheet(checked);
}

std::vector<std::string> VXStyleSheet::vocabulary() {
  std::vector<std::string> names;
  forEachValue([&](const char* name, const auto&) { names.emplace_back(name); });
  return names;
}

std::vector<std::string> VXStyleSheet::missingValueNames(const VXStyleSheet* sheet) {
  std::vector<std::string> missing;
  forEachValue([&](const char* name, const auto& read) {
    // Without a sheet nothing is answered, so the result is the whole vocabulary.
    if (!sheet) {
      missing.emplace_back(name);
      return;
    }
    std::vector<std::string> noted;
    // The earlier target is put back after the read, so a check started inside another does not
    // take over its list.
    auto* outer = tProbe;
    tProbe = &noted;
    read(*sheet);
    tProbe = outer;
    // A value made of a missing one is answered; only its own name counts.
    for (const auto& n : noted)
      if (n == name) {
        missing.emplace_back(name);
        break;
      }
  });
  return missing;
}

bool VXStyleSheet::validateStyleSheet(const VXStyleSheet* sheet) {
  auto missing = missingValueNames(sheet);
  if (missing.empty())
    return true;
  std::string report =
      "VXStyleSheet > You haven't implemented all properties of VXStyleSheet and its "
      "categories. The following properties are affected:\n";
  for (const auto& name : missing)
    report += "\t" + name + "\n";
  VXLoggingService::sharedService()->log(VXLogFlagWarning, report);
  return false;
}

std::optional<VXStyleSheetFont> VXStyleSheetFont::fontWithFont(
    const std::optional<platform::graphics::Font>& font,
    const std::optional<platform::graphics::Color>& color) {
  if (!font || !color)
    return std::nullopt;
  return VXStyleSheetFont(*font, *color);
}

void setStyleSheetFont(platform::ui::Label& label, const std::optional<VXStyleSheetFont>& font) {
  // An unset font leaves the label's present font and colour as they are.
  if (!font)
    return;
  label.setFont(font->font());
  label.setTextColor(font->fontColor());
}

void setStyleSheetFont(platform::ui::Button& button, const std::optional<VXStyleSheetFont>& font) {
  if (!font)
    return;
  button.titleLabel()->setFont(font->font());
  // This call gives the colour for the normal state alone.
  button.setTitleColor(font->fontColor(), platform::ui::kControlStateNormal);
}
