#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/date_formatter.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/scroll_view.h"

// A pull-to-refresh control above a scroll view's content. Pulling the content
// down past the control's height and letting go starts it: it stays in view with
// a spinner and its handler runs, once per release, until stopAnimating().
class VXPullToRefreshView : public platform::ui::View {
 public:
  enum class State { Stopped, Triggered, Loading };
  static constexpr double kHeight = 60;

  // Puts a control on the scroll view; nullptr without a scroll view.
  static std::shared_ptr<VXPullToRefreshView> attachToScrollView(
      const std::shared_ptr<platform::ui::ScrollView>& scrollView,
      std::function<void()> handler);
  ~VXPullToRefreshView() override;
  std::string className() const override { return "VXPullToRefreshView"; }

  State state() const { return state_; }
  // Shows the control loading (without running the handler).
  void startAnimating();
  void stopAnimating();
  // Takes the control off its scroll view; it no longer hears the scroll view.
  void detach();
  bool isAttached() const { return !scrollView_.expired(); }

  std::optional<platform::Date> lastUpdatedDate() const { return lastUpdatedDate_; }
  void setLastUpdatedDate(std::optional<platform::Date> date);
  const std::shared_ptr<platform::DateFormatter>& dateFormatter() const { return dateFormatter_; }
  void setDateFormatter(std::shared_ptr<platform::DateFormatter> f);
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ui::Label>& subtitleLabel() const { return subtitleLabel_; }

  void layoutSubviews() override;

 private:
  explicit VXPullToRefreshView(std::function<void()> handler);
  void attach(const std::shared_ptr<platform::ui::ScrollView>& scrollView);
  void offsetChanged(platform::ui::ScrollView& scrollView, platform::graphics::Point offset);
  void dragEnded(platform::ui::ScrollView& scrollView);
  double pulled(const platform::ui::ScrollView& scrollView) const;
  void setState(State state);
  void updateTexts();

  std::function<void()> handler_;
  std::weak_ptr<platform::ui::ScrollView> scrollView_;
  platform::ui::ScrollViewObserverToken offsetToken_;
  platform::ui::ScrollViewObserverToken dragToken_;
  State state_ = State::Stopped;
  double originalTopInset_ = 0;
  std::optional<platform::Date> lastUpdatedDate_;
  std::shared_ptr<platform::DateFormatter> dateFormatter_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::Label> subtitleLabel_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> spinner_;
  std::shared_ptr<platform::ui::View> arrow_;
};
