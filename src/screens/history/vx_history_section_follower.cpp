/*
 * Decides from the title's position whether the shown section stays, gives way to a neighbour or
 * has to be searched for, with overlapping bands so that small movements change nothing.
 */
#include "src/screens/history/vx_history_section_follower.h"

using platform::graphics::Point;
using platform::graphics::Rect;

long VXHistorySectionFollower::sectionAtTitle(long current,
                                              Point point,
                                              long count,
                                              const std::function<Rect(int)>& rectForSection) {
  // An index left over from a longer list is returned untouched, before any rectangle is asked
  // for; this also covers an empty list.
  if (current >= count)
    return current;
  // A jump of more than one section (a fling, a scroll to the top) finds the section anew.
  auto search = [&] {
    for (int s = 0; s < count; ++s)
      if (rectForSection(s).contains(point))
        return static_cast<long>(s);
    // A point inside no section, such as one above the list, falls back to the first section.
    return 0L;
  };
  const Rect r = rectForSection(static_cast<int>(current));
  // With section 0 from y 100 to 500 and section 1 below it, section 0 holds until the point
  // passes 473.75. Section 1 then holds until the point rises above 465, so between the two values
  // whichever is shown stays.
  const double upper = r.minY() - kTopTolerance;
  const double lower = r.minY() + r.height() - kBottomTolerance;
  if (point.y >= upper && point.y <= lower)
    return current;
  if (point.y < upper && current > 0) {
    const Rect before = rectForSection(static_cast<int>(current - 1));
    return before.contains(point) ? current - 1 : search();
  }
  if (point.y > lower && current < count - 1) {
    Rect after = rectForSection(static_cast<int>(current + 1));
    // The next section's top is raised by the same tolerance that ended the current one; otherwise
    // a point just past the limit would miss it and start a search.
    after = Rect(after.minX(), after.minY() - kBottomTolerance, after.width(),
                 after.height() - kTopTolerance);
    return after.contains(point) ? current + 1 : search();
  }
  // Reached above the first section or below the last, where there is no neighbour to move to.
  return current;
}
