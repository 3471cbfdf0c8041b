#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/framework/formatters/vx_formatter_protocol.h"

// One live value of the Activity screen: its catalogue entry (name, titles, icon, formatter)
// and its current display texts.
class VXSessionStat : public platform::Object {
 public:
  explicit VXSessionStat(std::string name) : name_(std::move(name)) {}
  std::string className() const override { return "VXSessionStat"; }

  // A value built from a catalogue entry's properties ("title", "formatter", "formatterStyle",
  // "iconname", "heartRateZoneVisible"); properties of the wrong type count as missing.
  static std::shared_ptr<VXSessionStat> createWithName(const std::string& name,
                                                       const platform::Value& properties);
  // The localized titles of a catalogue title; empty for a title outside the table. The short
  // title is nullopt when its translation is missing.
  static std::string localizedStringForTitle(const std::string& englishTitle);
  static std::optional<std::string> localizedStringForShortTitle(const std::string& englishTitle);
  // A new formatter of a class of the fixed table; nullptr for any other name.
  static std::shared_ptr<VXFormatterProtocol> formatterWithClassName(const std::string& className,
                                                                     std::int32_t style,
                                                                     bool isMetric);

  const std::string& name() const { return name_; }
  std::int64_t index = 0;
  std::string title;
  std::optional<std::string> shortTitle;
  std::optional<std::string> value;
  std::optional<std::string> shortValue;
  std::optional<std::string> unit;
  std::string iconName;
  bool selected = false;
  std::shared_ptr<VXFormatterProtocol> formatter;
  bool heartRateZoneVisible = false;
  std::shared_ptr<VXFormatterProtocol> shortFormatter;

  std::string description() const;

 private:
  std::string name_;
};

using VXSessionStatPtr = std::shared_ptr<VXSessionStat>;
// Position (0 main, 1 left, 2 middle, 3 right) or catalogue index to value.
using VXSessionStatMap = std::map<std::int64_t, VXSessionStatPtr>;
