#pragma once

#include <memory>

#include "platform/ui/lists/collection_view.h"

// A collection element whose separator (connected from the nib) becomes a line
// one device pixel high, moved up by one pixel.
class VXSeparatorReusableView : public platform::ui::CollectionReusableView {
 public:
  VXSeparatorReusableView() = default;
  explicit VXSeparatorReusableView(const platform::graphics::Rect& frame)
      : CollectionReusableView(frame) {}
  std::string className() const override { return "VXSeparatorReusableView"; }

  std::shared_ptr<platform::ui::View> separatorView() const { return separatorView_.lock(); }
  void setSeparatorView(const std::shared_ptr<platform::ui::View>& view);

 private:
  std::weak_ptr<platform::ui::View> separatorView_;
};
