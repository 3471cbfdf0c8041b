#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/label.h"
#include "platform/ui/controls/picker_view.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"

// What the wheels ask of their owner: a width and a title for every row (the
// platform's delegate already declares both).
class VXMultiValuePickerViewDelegate : public platform::ui::PickerViewDelegate {};

// Wheels with a unit label left and right of them and separator texts (":" or a
// decimal point) between wheels. Labels and separators are placed from the views
// of the selected rows, so they follow the wheels' own layout.
class VXMultiValuePickerView : public platform::ui::PickerView {
 public:
  explicit VXMultiValuePickerView(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXMultiValuePickerView"; }

  const std::shared_ptr<platform::ui::Label>& rightDescLabel() const { return rightDescLabel_; }
  const std::shared_ptr<platform::ui::Label>& leftDescLabel() const { return leftDescLabel_; }
  const std::map<int, std::shared_ptr<platform::ui::Label>>& separators() const {
    return separators_;
  }
  const std::string& leftLabelText() const { return leftLabelText_; }
  void setLeftLabelText(std::string text);
  const std::string& rightLabelText() const { return rightLabelText_; }
  void setRightLabelText(std::string text);
  const std::optional<VXStyleSheetFont>& customValueFont() const { return customValueFont_; }
  void setCustomValueFont(std::optional<VXStyleSheetFont> f) { customValueFont_ = std::move(f); }
  const std::optional<VXStyleSheetFont>& customLabelFont() const { return customLabelFont_; }
  void setCustomLabelFont(std::optional<VXStyleSheetFont> f);

  // Nothing happens (and nothing is kept) until both a data source and a delegate are set.
  void setSeparatorText(const std::string& text, int afterComponent);
  void updateSeparatorFrames();
  void reloadAllComponents();
  void setDelegate(std::weak_ptr<platform::ui::PickerViewDelegate> d);
  void setDataSource(std::weak_ptr<platform::ui::PickerViewDataSource> d);
  void reloadLabelFrames();
  void setupLeftLabelFrame();
  void setupRightLabelFrame();
  std::optional<VXStyleSheetFont> valueFont() const;
  std::optional<VXStyleSheetFont> labelFont() const;

  void layoutSubviews() override;

 private:
  bool wired() const { return dataSource() && delegate(); }
  std::string lastTitle(int component) const;
  // The selected row's view of the component in the picker's coordinates.
  platform::graphics::Rect selectedRowRect(int component) const;

  std::shared_ptr<platform::ui::Label> rightDescLabel_;
  std::shared_ptr<platform::ui::Label> leftDescLabel_;
  std::map<int, std::shared_ptr<platform::ui::Label>> separators_;
  std::string leftLabelText_;
  std::string rightLabelText_;
  std::optional<VXStyleSheetFont> customValueFont_;
  std::optional<VXStyleSheetFont> customLabelFont_;
};
