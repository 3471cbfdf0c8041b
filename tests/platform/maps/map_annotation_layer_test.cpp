/*
 * Exercises a layer that puts annotation views into a host view, keeps them stacked and placed,
 * and tracks the selected annotation with its callout. The fixture feeds it a flat projection, so
 * positions can be worked out by hand, and callbacks that write selection changes into a shared
 * event list. Tests add, select or remove annotations and then read back the host's subviews, the
 * views' places or that list. After a coordinate or offset is changed, place() is called before
 * positions are checked.
 */
#include "platform/maps/map_annotation_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/controls/label.h"

namespace platform::maps {
namespace {

// A flat map: a degree is ten points, latitude growing downwards.
Point flatPoint(Coordinate2D c) {
  // Latitude 12, longitude 30 becomes (300, 120). A NaN coordinate stays NaN here, which is how a
  // test gives an annotation no place.
  return {c.longitude * 10, c.latitude * 10};
}

class MapAnnotationLayerTest : public ::testing::Test {
 protected:
  MapAnnotationLayerTest() {
    // Member initialisers run before this body, so the layer is handed the notice before the
    // notice is in the host.
    host->addSubview(notice);
    // Without a title stacking() would show the dot as "?", and the selection callbacks
    // dereference the title unchecked.
    user->setTitle("Me");
  }

  // The subviews of the host, back to front, by what they show.
  std::vector<std::string> stacking() const {
    std::vector<std::string> out;
    for (auto& v : host->subviews()) {
      if (v == notice)
        out.push_back("notice");
      else if (v == layer.callout())
        out.push_back("callout");
      else if (auto* a = dynamic_cast<AnnotationView*>(v.get()))
        out.push_back(a->annotation()->title().value_or("?"));
    }
    return out;
  }

  std::shared_ptr<ui::View> host = std::make_shared<ui::View>(Rect(0, 0, 400, 400));
  std::shared_ptr<ui::Label> notice = std::make_shared<ui::Label>();
  std::shared_ptr<PointAnnotation> user = std::make_shared<PointAnnotation>(Coordinate2D{20, 20});
  std::vector<std::string> events;
  AnnotationViewPtr delegateView;  // what the delegate answers, once
  // Declared last: it is built from the members above, and its callbacks use events and
  // delegateView, which must outlive it.
  MapAnnotationLayer layer{
      *host, user, notice,
      MapAnnotationLayer::Callbacks{
          .viewFor = [this](const AnnotationPtr&) { return std::exchange(delegateView, nullptr); },
          .pointFor = flatPoint,
          .didSelect =
              [this](AnnotationView& v) { events.push_back("select " + *v.annotation()->title()); },
          .didDeselect =
              [this](AnnotationView& v) {
                events.push_back("deselect " + *v.annotation()->title());
              }}};
};

TEST_F(MapAnnotationLayerTest, StacksTheUsersDotAboveTheOthersAndTheNoticeOnTop) {
  auto a = std::make_shared<PointAnnotation>(Coordinate2D{10, 10}, "A");
  auto b = std::make_shared<PointAnnotation>(Coordinate2D{12, 30}, "B");
  layer.add(user);
  layer.add(a);
  layer.add(a);  // once only
  EXPECT_EQ(stacking(), (std::vector<std::string>{"A", "Me", "notice"}));
  EXPECT_TRUE(dynamic_cast<UserLocationView*>(layer.view(user).get()));
  EXPECT_TRUE(dynamic_cast<PinAnnotationView*>(layer.view(a).get()));
  // Allowed before the selection, because a selected view without this flag gets no callout.
  layer.view(a)->setCanShowCallout(true);
  layer.select(a, false);
  layer.add(b);
  EXPECT_EQ(stacking(), (std::vector<std::string>{"A", "B", "Me", "callout", "notice"}));

  // Each view at its point moved by its offset; the callout stands above the selected one and
  // follows it.
  auto view = layer.view(b);
  view->setCenterOffset({0, -8});
  layer.place();
  // B's coordinate gives (300, 120), and the offset of -8 lifts the centre to 112.
  EXPECT_EQ(view->center(), (Point{300, 112}));
  a->setCoordinate({15, 10});
  layer.place();
  // Latitude 15 puts the point at y 150; longitude is still 10, so the callout's centre stays at x
  // 100.
  EXPECT_EQ(layer.view(a)->center().y, 150 + layer.view(a)->centerOffset().y);  // a pin's tip
  EXPECT_NEAR(layer.callout()->frame().maxY(), layer.view(a)->frame().minY(), 1e-9);
  EXPECT_NEAR(layer.callout()->center().x, 100, 1e-9);
  // At no place, hidden.
  b->setCoordinate({NAN, 0});
  layer.place();
  EXPECT_TRUE(view->isHidden());
}

TEST_F(MapAnnotationLayerTest, SelectsOneAtATimeAndReportsEachChange) {
  auto a = std::make_shared<PointAnnotation>(Coordinate2D{10, 10}, "A");
  auto b = std::make_shared<PointAnnotation>(Coordinate2D{10, 30}, "B");
  layer.add(a);
  layer.add(b);
  layer.select(a, false);
  layer.select(a, false);  // already: nothing new
  layer.select(b, true);
  EXPECT_EQ(events, (std::vector<std::string>{"select A", "deselect A", "select B"}));
  EXPECT_EQ(layer.selected(), (std::vector<AnnotationPtr>{b}));
  EXPECT_FALSE(layer.view(a)->isSelected());
  // No callout without canShowCallout.
  EXPECT_FALSE(layer.callout());
  // A tap on A's view selects it; beside every view, deselects.
  events.clear();
  // B is still selected, so this one tap reports two events, B's deselection before A's selection.
  layer.tapAt(layer.view(a)->center());
  layer.tapAt({390, 390});
  EXPECT_EQ(events, (std::vector<std::string>{"deselect B", "select A", "deselect A"}));
  // Removing the selected one deselects it first.
  layer.select(b, false);
  events.clear();
  layer.remove(b);
  EXPECT_EQ(events, (std::vector<std::string>{"deselect B"}));
  EXPECT_TRUE(layer.selected().empty());
  EXPECT_FALSE(layer.contains(b));
}

TEST_F(MapAnnotationLayerTest, ReusesRemovedViewsButNeverTheUsersDot) {
  auto a = std::make_shared<PointAnnotation>(Coordinate2D{10, 10}, "A");
  delegateView = std::make_shared<AnnotationView>(a, "spot");
  // Kept separately, since the viewFor callback empties delegateView when it hands the view over.
  auto spot = delegateView;
  layer.add(a);
  layer.add(user);
  EXPECT_EQ(layer.view(a), spot);
  EXPECT_EQ(spot->superview(), host.get());
  layer.remove(a);
  layer.remove(user);
  EXPECT_EQ(spot->superview(), nullptr);
  EXPECT_EQ(layer.dequeueReusable("spot"), spot);
  // The first call took the view out of the reuse store, so the same identifier now finds nothing.
  EXPECT_EQ(layer.dequeueReusable("spot"), nullptr);
  EXPECT_EQ(layer.dequeueReusable("UserLocation"), nullptr);
  EXPECT_TRUE(layer.annotations().empty());
}

}  // namespace
}  // namespace platform::maps
