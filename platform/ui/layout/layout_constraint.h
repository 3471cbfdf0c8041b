#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/ui/view.h"

namespace platform::ui {

enum class LayoutAttribute {
  NotAnAttribute,
  Left,
  Right,
  Top,
  Bottom,
  Leading,
  Trailing,
  Width,
  Height,
  CenterX,
  CenterY,
  Baseline,  // the bottom edge for views without text
};

enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

enum class LayoutConstraintAxis { Horizontal, Vertical };

inline constexpr double kLayoutPriorityRequired = 1000;
inline constexpr double kLayoutPriorityDefaultHigh = 750;
inline constexpr double kLayoutPriorityDefaultLow = 250;
inline constexpr double kLayoutPriorityFittingSizeLevel = 50;

// Options of visual format strings, with the phone's bit values.
enum LayoutFormatOptions : unsigned {
  kLayoutFormatAlignAllLeft = 1 << 1,
  kLayoutFormatAlignAllRight = 1 << 2,
  kLayoutFormatAlignAllTop = 1 << 3,
  kLayoutFormatAlignAllBottom = 1 << 4,
  kLayoutFormatAlignAllLeading = 1 << 5,
  kLayoutFormatAlignAllTrailing = 1 << 6,
  kLayoutFormatAlignAllCenterX = 1 << 9,
  kLayoutFormatAlignAllCenterY = 1 << 10,
  kLayoutFormatAlignAllBaseline = 1 << 11,
};

inline constexpr const char* kLayoutErrorDomain = "LayoutConstraintErrorDomain";

class LayoutConstraint;
using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;

// firstItem.firstAttribute relation secondItem.secondAttribute * multiplier + constant,
// wished for at a priority (1000 = required). Items are held weakly; views must
// be owned by shared pointers.
class LayoutConstraint : public Object {
 public:
  static LayoutConstraintPtr constraintWithItem(View* item1,
                                                LayoutAttribute attribute1,
                                                LayoutRelation relation,
                                                View* item2,
                                                LayoutAttribute attribute2,
                                                double multiplier,
                                                double constant);
  // Parses a visual format ("H:|-(8)-[a(>=40@750)]-[b(==a)]-|"); names come from
  // the metrics and views dictionaries. A malformed string yields an error
  // that says where it went wrong.
  static Result<std::vector<LayoutConstraintPtr>> constraintsWithVisualFormat(
      const std::string& format,
      unsigned options,
      const std::map<std::string, double>& metrics,
      const std::map<std::string, std::shared_ptr<View>>& views);

  static void activateConstraints(const std::vector<LayoutConstraintPtr>& constraints);
  static void deactivateConstraints(const std::vector<LayoutConstraintPtr>& constraints);

  View* firstItem() const;
  LayoutAttribute firstAttribute() const { return attribute1_; }
  LayoutRelation relation() const { return relation_; }
  View* secondItem() const;
  LayoutAttribute secondAttribute() const { return attribute2_; }
  double multiplier() const { return multiplier_; }

  double constant() const { return constant_; }
  // On an active constraint the layout re-solves in place at the next pass.
  void setConstant(double c);
  double priority() const { return priority_; }
  void setPriority(double p);
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string id) { identifier_ = std::move(id); }
  bool isActive() const { return active_; }
  // Activating installs it on the closest common ancestor of its items.
  void setActive(bool active);

  // As the phone logs it: <LayoutConstraint:id View:0x….left == View:0x….left + 10>.
  std::string description() const;
  // The view it is installed on (nullptr when inactive).
  View* container() const { return container_; }

 private:
  friend class LayoutEngine;
  std::weak_ptr<View> item1_, item2_;
  View* raw1_ = nullptr;
  View* raw2_ = nullptr;
  LayoutAttribute attribute1_ = LayoutAttribute::NotAnAttribute;
  LayoutAttribute attribute2_ = LayoutAttribute::NotAnAttribute;
  LayoutRelation relation_ = LayoutRelation::Equal;
  double multiplier_ = 1;
  double constant_ = 0;
  double priority_ = kLayoutPriorityRequired;
  std::string identifier_;
  bool active_ = false;
  View* container_ = nullptr;  // the view it is installed on
  bool reported_ = false;      // a conflict was logged once
};

// The constraint side of views (the phone keeps these on the view itself).
void addConstraint(View& view, const LayoutConstraintPtr& constraint);
void addConstraints(View& view, const std::vector<LayoutConstraintPtr>& constraints);
void removeConstraint(View& view, const LayoutConstraintPtr& constraint);
void removeConstraints(View& view, const std::vector<LayoutConstraintPtr>& constraints);
// The constraints installed on the view.
std::vector<LayoutConstraintPtr> constraints(const View& view);
double contentHuggingPriority(const View& view, LayoutConstraintAxis axis);
void setContentHuggingPriority(View& view, double priority, LayoutConstraintAxis axis);
double contentCompressionResistancePriority(const View& view, LayoutConstraintAxis axis);
void setContentCompressionResistancePriority(View& view,
                                             double priority,
                                             LayoutConstraintAxis axis);

// A required constraint that could not be satisfied: logged once, as the phone does,
// then `broken` is kept at priority 999 instead.
struct LayoutConflict {
  std::vector<std::string> involved;  // descriptions of the conflicting constraints
  std::string broken;
  std::string message() const;
};

// The solver behind every view's constraints (one per process, main thread).
class LayoutEngine {
 public:
  static LayoutEngine& shared();
  // Receives conflicts; by default they are written to stderr.
  void setConflictHandler(std::function<void(const LayoutConflict&)> handler);
  // Solves pending changes and returns the frame the engine wants for the view
  // (its current frame when it does not take part).
  Rect solvedFrame(View& view);
  size_t constraintCount() const;

  // Internal: called by constraints and views.
  void activate(LayoutConstraint& c);
  void deactivate(LayoutConstraint& c);
  void constantChanged(LayoutConstraint& c);
  void priorityChanged(LayoutConstraint& c);
  void install(View& view, const LayoutConstraintPtr& c);
  std::vector<LayoutConstraintPtr> installedOn(const View& view) const;
  double contentPriority(const View& view, bool hugging, LayoutConstraintAxis axis) const;
  void setContentPriority(View& view, bool hugging, LayoutConstraintAxis axis, double p);
  void layoutPass(View& view);

 private:
  LayoutEngine();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
