/*
 * Builds the application's pictures as a list of named, sized drawing functions, so no bitmap is
 * read. Line icons are functions on a Pen, which lays a square grid over the graphics context;
 * drawings() pairs them with names, and iconSet wraps each in an Icon whose size comes from
 * sizeOf. Backgrounds, scenes and device pictures, drawn mostly in points or in fractions of the
 * picture, are then appended by addFills, with its helpers addLandscape and addStoryPictures, and
 * by addArtwork. Nothing is drawn while the list is built, so the closures keep copies of what
 * they need. Colour, line width, transform and blend mode live in the context and outlast the
 * helper that set them, so the order of calls matters and many helpers put the old values back.
 */
#include "resources/icons/icon_set.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <tuple>
#include <utility>

#include "platform/graphics/color.h"
#include "platform/graphics/path.h"

namespace kv::icons {

namespace {

using platform::graphics::Color;
using platform::graphics::Context;
using platform::graphics::kGradientDrawsAfterEndLocation;
using platform::graphics::kGradientDrawsBeforeStartLocation;
using platform::graphics::LineCap;
using platform::graphics::LineJoin;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

// Turns degrees into radians. Pen::arc takes degrees and converts them with this, while code that
// calls Path::addArc directly, such as pin, passes radians; mixing the two gives a wildly wrong
// sweep.
constexpr double kPi = std::numbers::pi;

// The house colours of the coloured icons.
const Color kInk = Color::blackColor();
const Color kBlue = Color::fromRgbHex(0x1e88e5);
// Deep shades for grounds that carry a white letter or number (4.5:1 and more).
const Color kBlueDeep = Color::fromRgbHex(0x0061b4);
// The deep shades belong to the map pins and the distance marker, whose letter or number is
// written over them in white. Swapping in the brighter kRed or kBlue would keep the shape but lose
// that contrast.
const Color kRedDeep = Color::fromRgbHex(0xc62828);
const Color kGreyDeep = Color::fromRgbHex(0x616161);
const Color kGreen = Color::fromRgbHex(0x43a047);
const Color kRed = Color::fromRgbHex(0xe53935);
const Color kYellow = Color::fromRgbHex(0xfdd835);
const Color kOrange = Color::fromRgbHex(0xfb8c00);
const Color kGrey = Color::fromRgbHex(0x9e9e9e);
// The ground of the tiles, the default avatars and the empty-list cards. Grey glyphs are drawn
// straight on it, so it has to stay clearly lighter than kGrey.
const Color kLight = Color::fromRgbHex(0xeeeeee);
const Color kWhite = Color::whiteColor();

// Drawing on a 24-unit grid whatever the icon's size, with 2-unit round strokes.
class Pen {
 public:
  // Spreads the grid over the whole image, so one drawing serves several sizes. On a 24-point icon
  // a unit is a point; on a 35-point one the scale is 35 / 24, about 1.46, and the 2-unit stroke
  // comes out about 2.9 points wide.
  explicit Pen(Context& ctx, double units = 24) : Pen(ctx, Rect(Point{0, 0}, ctx.size()), units) {}
  // The grid fitted into area, centred.
  Pen(Context& ctx, const Rect& area, double units) : ctx_(ctx) {
    // The smaller of the two ratios, so the square grid fits whole and is not stretched. For an
    // area of 26 by 22 at (9, 9) and 24 units, k is 22 / 24, about 0.92; the grid is 22 points
    // wide and starts at x = 9 + (26 - 22) / 2 = 11, y = 9.
    double k = std::min(area.width(), area.height()) / units;
    // The move comes before the scaling because the offsets are in the caller's points. The other
    // way round they would be multiplied by k and the grid would land in the wrong place.
    ctx.translateCTM(area.minX() + (area.width() - units * k) / 2,
                     area.minY() + (area.height() - units * k) / 2);
    // The transform stays on the context when the pen goes out of scope, since the class has no
    // destructor that undoes it. Code that goes on drawing in points afterwards has to bracket the
    // pen with a saved state, as within does; a second pen on the same state would scale on top of
    // the first.
    ctx.scaleCTM(k, k);
    ctx.setLineWidth(2);
    ctx.setLineCap(LineCap::Round);
    ctx.setLineJoin(LineJoin::Round);
    // Black is the starting colour for strokes and fills alike, so a drawing that picks no colour
    // comes out in one ink. emblem relies on this being set here, before its own call to color, to
    // turn such drawings white.
    color(kInk);
  }
  // Sets stroke and fill together, so a line and a dot that follow match without a second call. It
  // returns the pen so that a colour, a width and one drawing call can be chained; the drawing
  // calls return nothing and end the chain.
  Pen& color(const Color& c) {
    ctx_.setStrokeColor(c);
    ctx_.setFillColor(c);
    return *this;
  }
  // Width in grid units, so it scales with the picture. It stays in force until it is set again,
  // which is why shared parts such as bicycle, gauge's companion mark and ring put 2 back at their
  // end: what is drawn next counts on it.
  Pen& width(double w) {
    ctx_.setLineWidth(w);
    return *this;
  }
  void line(std::initializer_list<Point> pts) { stroke(polyline(pts, false)); }
  // Unlike line, this closes the outline, so the first corner gets a proper join instead of two
  // round ends lying on each other. Callers therefore do not repeat the first point at the end.
  void shape(std::initializer_list<Point> pts) { stroke(polyline(pts, true)); }
  void fillShape(std::initializer_list<Point> pts) { ctx_.fill(polyline(pts, true)); }
  // The stroke straddles the radius, half inside and half outside. A circle of radius 9 around
  // (12, 12) with the 2-unit stroke therefore covers 2 to 22, which leaves 2 units free at the
  // edge of the grid.
  void circle(Point c, double r) { ctx_.strokeEllipseInRect(Rect(c.x - r, c.y - r, 2 * r, 2 * r)); }
  // Filled without a stroke, so it reaches exactly r. A dot of radius 10 covers the same 2 to 22
  // as a stroked circle of radius 9, and face uses the pair that way: a coloured disc under an ink
  // ring of equal outer size.
  void dot(Point c, double r) { ctx_.fillEllipseInRect(Rect(c.x - r, c.y - r, 2 * r, 2 * r)); }
  void box(const Rect& r, double radius = 2) { ctx_.stroke(Path::withRoundedRect(r, radius)); }
  void fillBox(const Rect& r, double radius = 2) { ctx_.fill(Path::withRoundedRect(r, radius)); }
  // Angles in degrees, clockwise from three o'clock (y points down).
  void arc(Point c, double r, double from, double to) {
    // Each arc gets a path of its own, so nothing joins it to what was drawn before and several
    // arcs in a row stay separate strokes.
    Path p;
    // With y pointing down, 270 degrees is the top of the circle, so 180 to 360 is the upper half.
    // For gauge, centre (12, 15) and radius 9, that runs from (3, 15) over (12, 6) to (21, 15).
    p.addArc(c, r, from * kPi / 180, to * kPi / 180, false);
    stroke(p);
  }
  // The stroke starts at a and ends at b; c1 and c2 only pull it towards them. At its middle the
  // curve is at (a + 3·c1 + 3·c2 + b) / 8, a handy check for how far a bulge really reaches.
  void curve(Point a, Point c1, Point c2, Point b) {
    Path p;
    p.moveTo(a);
    p.curveTo(c1, c2, b);
    stroke(p);
  }
  void stroke(const Path& p) { ctx_.stroke(p); }
  void fill(const Path& p) { ctx_.fill(p); }
  Context& context() { return ctx_; }

 private:
  // The first point moves the path there and each later one adds a segment, so a list needs two
  // points to show a line. Used by line, shape and fillShape, which differ in closing the path and
  // in stroking or filling it.
  static Path polyline(std::initializer_list<Point> pts, bool closed) {
    Path p;
    bool first = true;
    for (Point q : pts) {
      if (first)
        p.moveTo(q);
      else
        p.lineTo(q);
      first = false;
    }
    if (closed)
      p.closeSubpath();
    return p;
  }
  // A reference, not a copy: the pen must not outlive the drawing call that was handed the
  // context.
  Context& ctx_;

 public:
  // The same context as context() gives. Drawings reach for it when they need something the pen
  // has no call for, such as a blend mode.
  Context& ctx() { return ctx_; }
};

using Draw = std::function<void(Pen&)>;

// Shared parts.
void arrow(Pen& p, double angle) {  // pointing up, turned clockwise by angle degrees
  // Turns the upward arrow about the middle of the grid. Points pass through the last transform
  // first: to the origin, round, and back. At 90 degrees the tip (12, 4) becomes (0, -8), then (8,
  // 0), then (20, 12), so the arrow points right. The saved state keeps the turn away from
  // whatever the drawing adds next.
  Context& c = p.context();
  c.saveGState();
  c.translateCTM(12, 12);
  c.rotateCTM(angle * kPi / 180);
  c.translateCTM(-12, -12);
  p.line({{12, 20}, {12, 4}});
  p.line({{6, 10}, {12, 4}, {18, 10}});
  c.restoreGState();
}
void chevron(Pen& p, double angle) {
  // Points right at angle 0, with its tip at (16, 12), unlike arrow, which points up at 0. The
  // turn about (12, 12) is done the same way and is undone before returning, so
  // ic_detail_disclosure can draw its circle in unturned coordinates.
  Context& c = p.context();
  c.saveGState();
  c.translateCTM(12, 12);
  c.rotateCTM(angle * kPi / 180);
  c.translateCTM(-12, -12);
  p.line({{10, 6}, {16, 12}, {10, 18}});
  c.restoreGState();
}
void heart(Pen& p, bool filled = false) {
  // One closed outline, from the foot at (12, 20) up the left lobe to the notch at (12, 7) and
  // down the right lobe. Although control points go up to y = 3, the curve itself tops out near y
  // = 4.3; smallHeart's scaling builds on these measures.
  Path h;
  h.moveTo({12, 20});
  h.curveTo({4, 14}, {2, 10}, {3, 7.5});
  h.curveTo({4.5, 3.5}, {10, 3}, {12, 7});
  h.curveTo({14, 3}, {19.5, 3.5}, {21, 7.5});
  h.curveTo({22, 10}, {20, 14}, {12, 20});
  h.closeSubpath();
  filled ? p.fill(h) : p.stroke(h);
}
// Without its hand the dial is free for a statistic's sign.
void stopwatch(Pen& p, bool hand = true) {
  // The dial sits below the middle of the grid to leave room for the button. Its upper rim is at
  // 13.5 - 7.5 = 6, just where the stem that starts at y = 3 ends.
  p.circle({12, 13.5}, 7.5);
  p.line({{10, 3}, {14, 3}});
  p.line({{12, 3}, {12, 6}});
  if (hand)
    p.line({{12, 13.5}, {12, 9.5}});
}
void person(Pen& p, Point at, double k = 1) {
  // The scale k changes the figure but not the stroke, so small people keep the line weight of the
  // rest of the icon. At (12, 10) with k = 1 the head is centred at (12, 6), and the shoulders are
  // the upper half of a circle from (5, 19) over (12, 12) to (19, 19).
  p.circle({at.x, at.y - 4 * k}, 3.5 * k);
  p.arc({at.x, at.y + 9 * k}, 7 * k, 180, 360);
}
void mountain(Pen& p) {
  p.shape({{2, 19}, {9, 8}, {13, 14}, {16, 10}, {22, 19}});
}
void cloud(Pen& p, Point o, bool filled) {
  // The point o shifts the whole outline; the flat underside lies 12 units below it. With o = (3,
  // 2) that is y = 14, which leaves the rows below free for weather's rain and snow.
  Path c;
  c.moveTo({o.x + 4, o.y + 12});
  c.curveTo({o.x, o.y + 12}, {o.x, o.y + 6}, {o.x + 4.5, o.y + 6.5});
  c.curveTo({o.x + 5, o.y + 1}, {o.x + 13, o.y + 1}, {o.x + 13.5, o.y + 5.5});
  c.curveTo({o.x + 18, o.y + 5}, {o.x + 18.5, o.y + 12}, {o.x + 14, o.y + 12});
  c.closeSubpath();
  if (filled)
    p.fill(c);
  // Stroked in both cases: a filled cloud then reaches as far out as an outlined one and keeps the
  // same rounded edge, so the coloured and the plain weather icons match in size.
  p.stroke(c);
}
void sun(Pen& p, Point c, double r) {
  p.circle(c, r);
  // Eight rays, one every 45 degrees, from r + 2 to r + 3.5. The disc's stroke ends at r + 1 and a
  // ray's round cap begins there, so r has to leave 4.5 units of room around it: with r = 4.5 the
  // sun reaches 9 units from its centre.
  for (int i = 0; i < 8; ++i) {
    double a = i * kPi / 4;
    p.line({{c.x + std::cos(a) * (r + 2), c.y + std::sin(a) * (r + 2)},
            {c.x + std::cos(a) * (r + 3.5), c.y + std::sin(a) * (r + 3.5)}});
  }
}
void wheel(Pen& p, Point c) {
  p.circle(c, 4);
}
void bicycle(Pen& p) {
  // The wheels keep the pen's width and the frame is drawn thinner, at 1.6, so that its many lines
  // stay apart inside the wheels' span. The width goes back to 2 at the end because sportType adds
  // more strokes after it.
  wheel(p, {5.5, 16});
  wheel(p, {18.5, 16});
  p.width(1.6).line({{5.5, 16}, {9, 9}, {16, 9}, {18.5, 16}});
  p.line({{9, 9}, {12, 16}, {16, 9}});
  p.line({{8, 7}, {10.5, 7}});
  p.line({{16, 9}, {15, 6}, {17.5, 6}});
  p.width(2);
}
void skis(Pen& p) {
  p.line({{2, 20}, {20, 14}});
  p.line({{4, 22}, {22, 16}});
}
void runner(Pen& p) {
  p.dot({14, 4}, 2.2);
  p.line({{13, 8}, {10.5, 14}});
  p.line({{13, 8}, {16.5, 11}, {19, 10}});
  p.line({{13, 8}, {9, 9}, {7, 12}});
  p.line({{10.5, 14}, {14, 17}, {13, 21}});
  p.line({{10.5, 14}, {8, 18}, {4, 18}});
}
void walker(Pen& p) {
  p.dot({12, 4}, 2.2);
  p.line({{12, 8}, {11, 14}, {14, 21}});
  p.line({{11, 14}, {8, 21}});
  p.line({{12, 8}, {16, 12}});
  p.line({{12, 8}, {8, 12}});
}
void face(Pen& p, int mood, bool multi) {
  // The coloured version lays a disc under the face and then returns to ink, so eyes and mouth are
  // black in both versions. The disc has to come first, as it would cover anything drawn before
  // it.
  if (multi) {
    // 5 is "good": between awesome (1) and so-so (2).
    p.color(mood <= 2 || mood == 5 ? kGreen : mood == 3 ? kYellow : mood == 4 ? kOrange : kRed);
    p.dot({12, 12}, 10);
    p.color(kInk);
  }
  p.circle({12, 12}, 9);
  // Each mood its own eyes and mouth, so the faces tell apart at a glance, in a row of five.
  switch (mood) {
    case 1:  // awesome: laughing eyes, a wide open grin
      p.width(1.5).curve({7.6, 10.6}, {8.2, 8.6}, {10.2, 8.6}, {10.8, 10.6});
      p.curve({13.2, 10.6}, {13.8, 8.6}, {15.8, 8.6}, {16.4, 10.6});
      p.width(2);
      p.fillShape(
          {{7, 13}, {17, 13}, {16.3, 15.6}, {14.6, 17.6}, {12, 18.4}, {9.4, 17.6}, {7.7, 15.6}});
      break;
    case 5:  // good: a smile
      p.dot({9, 10}, 1.2);
      p.dot({15, 10}, 1.2);
      // The mouth's ends are at y = 14.5 and its control points at 17.8, so it sags in the middle
      // and reads as a smile. The injured face does the reverse, ends at 17.5 and control points
      // at 14.8, for a frown.
      p.curve({8, 14.5}, {9.5, 17.8}, {14.5, 17.8}, {16, 14.5});
      break;
    case 2:  // so-so: a straight mouth
      p.dot({9, 10}, 1.2);
      p.dot({15, 10}, 1.2);
      p.line({{8.5, 15.5}, {15.5, 15.5}});
      break;
    case 3:  // sluggish: heavy lids, a wavering mouth
      p.width(1.5).line({{7.5, 10.5}, {10.5, 10.5}});
      p.line({{13.5, 10.5}, {16.5, 10.5}});
      p.width(2).curve({8.5, 16.5}, {10.5, 14.8}, {13.5, 18.2}, {15.5, 16.5});
      break;
    case 4:  // injured: a frown and a plaster on the forehead
      p.dot({9, 10.5}, 1.2);
      p.dot({15, 10.5}, 1.2);
      p.curve({8.5, 17.5}, {10, 14.8}, {14, 14.8}, {15.5, 17.5});
      p.width(1.3).line({{13.4, 5.4}, {16.2, 7.8}});
      p.line({{13.4, 7.8}, {16.2, 5.4}});
      p.width(2);
      break;
    default:
      p.dot({9, 10}, 1.2);
      p.dot({15, 10}, 1.2);
      p.curve({8, 18}, {9.5, 14}, {14.5, 14}, {16, 18});
      p.width(1.2).line({{7, 6.5}, {10, 7.5}});
      p.line({{17, 6.5}, {14, 7.5}});
      p.width(2);
      break;
  }
}
// Codes of a session's weather: 1 sunny, 2 cloudy, 3 rainy, 4 snowy, 5 night.
void weather(Pen& p, int code, bool multi) {
  // With multi false each part is drawn in ink, so the picture is a single colour and can be
  // tinted; with multi true the parts take house colours of their own. face and surface use the
  // flag the same way, and drawings() makes both versions of each code.
  switch (code) {
    case 1:
      p.color(multi ? kOrange : kInk);
      sun(p, {12, 12}, 4.5);
      break;
    case 2:
      p.color(multi ? kOrange : kInk);
      // The sun goes down before the cloud on purpose. In the coloured version the cloud is filled
      // and hides the sun's lower right part; in the one-colour version the cloud is an outline
      // and both shapes show through each other.
      sun(p, {9, 9}, 3.5);
      p.color(multi ? kGrey : kInk);
      cloud(p, {5, 8}, multi);
      break;
    case 3:
      p.color(multi ? kGrey : kInk);
      cloud(p, {3, 2}, multi);
      p.color(multi ? kBlue : kInk);
      // Three drops under the cloud, each leaning 1.5 units to the left over its 4 units of fall.
      // They start at y = 17, clear of the cloud's underside at 14 and its stroke; snow uses the
      // same three columns with dots.
      for (double x : {8.0, 12.0, 16.0})
        p.line({{x, 17}, {x - 1.5, 21}});
      break;
    case 4:
      p.color(multi ? kGrey : kInk);
      cloud(p, {3, 2}, multi);
      p.color(multi ? kBlue : kInk);
      for (double x : {8.0, 12.0, 16.0})
        p.dot({x, 19}, 1.4);
      break;
    default:  // night: a crescent moon and a star
      p.color(multi ? kBlue : kInk);
      // Two curves with the same ends, (15, 3.5) and (15, 20.5), make the crescent. The outer one
      // bulges left to x = 6 and the inner one to about x = 10.1, so the moon is some 4 units
      // thick at its middle and thins out to its tips.
      p.curve({15, 3.5}, {3, 4}, {3, 20}, {15, 20.5});
      p.curve({15, 20.5}, {8.5, 17.5}, {8.5, 6.5}, {15, 3.5});
      p.dot({19, 8}, 1.3);
      break;
  }
}
void surface(Pen& p, int code, bool multi) {
  // Codes of a session's surface: 1 road, 2 trail, 3 offroad, 4 mixed, 5 beach.
  p.color(multi ? (code == 5 ? kBlue : code == 2 ? kGreen : code == 3 ? kOrange : kGrey) : kInk);
  switch (code) {
    case 1:  // road
      // The two edges lean towards each other, 10 units apart at the bottom and 4 at the top,
      // which makes the road run away from the viewer. The dashes of the centre line are thinner
      // so they do not close the gap.
      p.line({{7, 21}, {10, 3}});
      p.line({{17, 21}, {14, 3}});
      p.width(1.5).line({{12, 5}, {12, 8}});
      p.line({{12, 11}, {12, 14}});
      p.line({{12, 17}, {12, 20}});
      break;
    case 2:  // trail
      p.curve({6, 21}, {20, 15}, {4, 9}, {16, 3});
      p.dot({18, 18}, 1.3);
      p.dot({5, 13}, 1.3);
      break;
    case 3:  // off road
      p.line({{2, 18}, {6, 13}, {9, 16}, {13, 9}, {17, 15}, {22, 18}});
      p.dot({7, 20}, 1.2);
      p.dot({16, 20}, 1.2);
      break;
    case 4:  // mixed: a road half and a trail half
      // The left part repeats the road's leaning edge and dashes, the right part a trail's winding
      // curve, in the narrow space each has. The width is set back to 2 for the trail, since the
      // dashes were drawn at 1.5.
      p.line({{4, 21}, {7, 3}});
      p.width(1.5).line({{9, 6}, {9, 9}});
      p.line({{9, 13}, {9, 16}});
      p.width(2).curve({14, 21}, {22, 15}, {12, 9}, {19, 3});
      break;
    default:  // beach
      // Each wave is two curves meeting at x = 12. The control points next to the join, (8, 15)
      // and (16, 9), are mirror images about (12, 12), so the line passes through without a kink.
      // The swimming, surfing and diving pictures build their water the same way; moving one of
      // the pair means moving the other.
      p.curve({2, 12}, {6, 9}, {8, 15}, {12, 12});
      p.curve({12, 12}, {16, 9}, {18, 15}, {22, 12});
      p.curve({2, 18}, {6, 15}, {8, 21}, {12, 18});
      p.curve({12, 18}, {16, 15}, {18, 21}, {22, 18});
      break;
  }
}
void pin(Pen& p, const Color& c) {
  Path pin;
  pin.moveTo({12, 22});
  pin.curveTo({6, 15}, {4, 12}, {4, 9});
  // The arc takes radians here. It starts at (12 - 8, 9) = (4, 9), exactly where the left side
  // ended, and passes over the top to (20, 9), where the right side begins; changing the centre or
  // the radius means changing both neighbours too.
  pin.addArc({12, 9}, 8, kPi, 2 * kPi, false);
  pin.curveTo({20, 12}, {18, 15}, {12, 22});
  pin.closeSubpath();
  // No dot in the head: the map writes a letter there.
  p.color(c).fill(pin);
}
void ring(Pen& p, const Color& fill, const Color& edge) {
  // The 3-unit edge is centred on radius 8, so it covers 6.5 to 9.5 and hides the rim of the disc.
  // What remains visible of the fill is a disc of radius 6.5, the room a number on the marker has.
  p.color(fill).dot({12, 12}, 8);
  p.color(edge).width(3).circle({12, 12}, 8);
  p.width(2);
}
void flag(Pen& p, const std::string& code) {
  Context& c = p.context();
  // The cloth is 22 by 14 units around (12, 12), so circles and crosses can be placed about the
  // grid's middle.
  Rect r(1, 5, 22, 14);
  // Saved because the last branch clips to the cloth. Without the restore further down, the grey
  // border, half of which lies outside the cloth, would be cut by that clip.
  c.saveGState();
  c.fill(Path::withRoundedRect(r, 0));
  auto stripes = [&](std::initializer_list<Color> colors, bool vertical) {
    // Splits the cloth into as many equal bands as there are colours, stacked or side by side.
    // Three stacked bands are 14 / 3, about 4.67 units high, and start at 5, 9.67 and 14.33. The
    // width and height are floating point, so nothing is lost in the division.
    int n = static_cast<int>(colors.size()), i = 0;
    for (const Color& col : colors) {
      c.setFillColor(col);
      c.fillRect(vertical
                     ? Rect(r.minX() + r.width() * i / n, r.minY(), r.width() / n, r.height())
                     : Rect(r.minX(), r.minY() + r.height() * i / n, r.width(), r.height() / n));
      ++i;
    }
  };
  if (code == "de")
    stripes({kInk, kRed, kYellow}, false);
  else if (code == "fr")
    stripes({Color::fromRgbHex(0x1e40aa), kWhite, kRed}, true);
  else if (code == "it")
    stripes({kGreen, kWhite, kRed}, true);
  else if (code == "es") {
    // The yellow is given twice, which makes its band double: of the 14 units, red takes 3.5,
    // yellow 7 and red 3.5.
    stripes({kRed, kYellow, kYellow, kRed}, false);
  } else if (code == "ja") {
    // A single colour fills the whole cloth, which serves as the ground for the disc drawn on it.
    stripes({kWhite}, false);
    p.color(kRed).dot({12, 12}, 4);
  } else {  // en: a blue field with the crosses
    stripes({Color::fromRgbHex(0x1e3a8a)}, false);
    // The diagonals run corner to corner with round ends, which would stick out past the cloth.
    // The clip trims them to its edges.
    c.clipToRect(r);
    // Order makes the pattern: white diagonals, thinner red ones on them, then the wide white
    // upright cross and the red one within it. Each white stroke leaves a rim beside its red one,
    // 1 unit for the diagonals and 1 for the cross.
    p.color(kWhite).width(3.5).line({{1, 5}, {23, 19}});
    p.line({{23, 5}, {1, 19}});
    p.color(kRed).width(1.5).line({{1, 5}, {23, 19}});
    p.line({{23, 5}, {1, 19}});
    p.color(kWhite).width(5).line({{12, 5}, {12, 19}});
    p.line({{1, 12}, {23, 12}});
    p.color(kRed).width(3).line({{12, 5}, {12, 19}});
    p.line({{1, 12}, {23, 12}});
  }
  c.restoreGState();
  // A thin grey outline drawn after the clip is gone. It keeps flags with white parts from melting
  // into a white screen.
  p.color(kGrey).width(0.5).box(r, 0);
  p.width(2).color(kInk);
}
void sportType(Pen& p, int id) {
  // Picks the drawing for a numeric sport id. Related sports share a case and test id again inside
  // for the detail that differs. Ids without a case of their own, such as 5 and 39, end in the
  // default figure, so each of the 78 names drawings() makes has a picture.
  switch (id) {
    case 1:
      runner(p);
      break;
    case 2:
      walker(p);
      p.width(1.5).line({{16, 12}, {19, 22}});
      p.line({{8, 12}, {5, 22}});
      p.width(2);
      break;
    case 3:
    case 22:
      bicycle(p);
      if (id == 22)
        p.line({{8, 7}, {12, 6}});
      break;
    case 4:
      // The ordinary bicycle with a small peak in the free space at the upper left; it is drawn at
      // 1.5 so that it stays lighter than the bicycle.
      bicycle(p);
      p.width(1.5).line({{2, 4}, {6, 1.5}, {9, 4}});
      p.width(2);
      break;
    case 6:  // inline skate
      p.line({{8, 3}, {8, 14}, {19, 14}, {19, 11}, {13, 9}, {13, 3}});
      for (double x : {8.5, 12.0, 15.5, 19.0})
        p.circle({x, 18.5}, 1.8);
      break;
    case 7:  // hiking
      // A flag on a pole is planted on the left peak: the pole starts at (9, 8), which is that
      // peak's point in mountain's outline.
      mountain(p);
      p.line({{9, 8}, {9, 3}, {13, 4.5}, {9, 6}});
      break;
    case 8:  // cross-country skiing
      walker(p);
      p.width(1.5).line({{2, 22}, {22, 22}});
      p.line({{16, 12}, {20, 20}});
      p.width(2);
      break;
    case 9:  // skiing
      p.dot({15, 4}, 2.2);
      p.line({{14, 8}, {11, 13}, {14, 17}});
      p.line({{14, 8}, {18, 12}});
      p.line({{11, 13}, {8, 16}});
      skis(p);
      break;
    case 10:  // snowboarding
      p.dot({12, 4}, 2.2);
      p.line({{12, 8}, {12, 14}, {9, 18}});
      p.line({{12, 14}, {15, 18}});
      p.line({{6, 10}, {12, 8}, {18, 10}});
      p.line({{4, 21}, {20, 17}});
      break;
    case 13:  // snowshoeing
      p.shape({{4, 12}, {12, 6}, {20, 12}, {12, 18}});
      p.width(1).line({{6, 10}, {18, 14}});
      p.line({{6, 14}, {18, 10}});
      p.line({{12, 6}, {12, 18}});
      p.width(2);
      break;
    case 18:  // swimming
      p.dot({7, 9}, 2.2);
      p.line({{10, 12}, {16, 8}, {21, 10}});
      p.curve({2, 17}, {5, 14}, {7, 20}, {12, 17});
      p.curve({12, 17}, {15, 14}, {17, 20}, {22, 17});
      break;
    case 29:  // sailing
      p.shape({{12, 3}, {12, 16}, {4, 16}});
      p.shape({{14, 6}, {14, 16}, {20, 16}});
      p.shape({{3, 18}, {21, 18}, {18, 21}, {6, 21}});
      break;
    case 53:  // back-country skiing
      mountain(p);
      p.width(1.5).line({{3, 23}, {21, 23}});
      p.width(2);
      break;
    case 11:  // motorbiking
      wheel(p, {5.5, 16});
      wheel(p, {18.5, 16});
      p.line({{5.5, 16}, {10, 10}, {16, 10}, {18.5, 16}});
      p.fillShape({{9, 10}, {15, 10}, {13, 14}, {10, 14}});
      p.line({{16, 10}, {15, 6}, {18, 6}});
      break;
    case 12:  // driving
      p.shape({{2, 16}, {2, 12}, {6, 11}, {9, 6}, {16, 6}, {19, 11}, {22, 12}, {22, 16}});
      wheel(p, {7, 17});
      wheel(p, {17, 17});
      break;
    case 14:  // treadmill
      runner(p);
      p.width(1.5).line({{2, 22}, {22, 22}, {20, 8}});
      p.width(2);
      break;
    case 15:  // ergometer
      wheel(p, {7, 17});
      p.line({{7, 17}, {12, 10}, {17, 21}});
      p.line({{10, 7}, {14, 7}});
      p.line({{12, 10}, {17, 6}, {20, 6}});
      p.line({{4, 22}, {20, 22}});
      break;
    case 16:  // elliptical
      p.shape({{3, 19}, {8, 16}, {16, 16}, {21, 19}, {16, 22}, {8, 22}});
      p.line({{8, 16}, {12, 4}});
      p.line({{16, 16}, {12, 4}});
      break;
    case 17:  // rowing
      p.curve({2, 16}, {8, 21}, {16, 21}, {22, 16});
      p.line({{2, 16}, {22, 16}});
      p.dot({12, 7}, 2.2);
      p.line({{12, 10}, {12, 15}});
      p.line({{4, 10}, {20, 20}});
      break;
    case 19:  // walking
      walker(p);
      break;
    case 20:  // riding: a horse's head
      p.shape({{7, 21}, {8, 11}, {12, 4}, {14, 6}, {20, 11}, {18, 14}, {14, 12}, {15, 21}});
      p.dot({13.5, 8.5}, 1);
      break;
    case 21:  // golfing
      p.line({{14, 3}, {8, 19}, {12, 20}});
      p.dot({17, 19}, 2);
      p.line({{2, 22}, {22, 22}});
      break;
    case 23:  // tennis
    case 24:  // badminton
    case 25:  // squash
    case 51:  // table tennis
      if (id == 51) {
        p.dot({9, 10}, 6);
        p.line({{13, 14}, {19, 20}});
      } else {
        // A racket: strung head, a throat and a thick grip, so that it never reads as a
        // magnifying glass at row size.
        const double r = id == 25 ? 5 : 6.5;
        p.circle({9, 9}, r);
        p.width(0.8);
        // Three strings each way, one through the middle and one on either side at r / 2.2. For
        // each offset, h is half the chord of the circle at that distance less 0.6, so strings
        // stop inside the frame. With r = 6.5 the outer offset is about 2.95 and h is the root of
        // 33.5, 5.79, less 0.6, so 5.19.
        for (double d : {-r / 2.2, 0.0, r / 2.2}) {
          const double h = std::sqrt(r * r - d * d) - 0.6;
          p.line({{9 + d, 9 - h}, {9 + d, 9 + h}});
          p.line({{9 - h, 9 + d}, {9 + h, 9 + d}});
        }
        // The factors 0.5 and 0.866 are the cosine and sine of 60 degrees, so both ends of the
        // throat lie on the frame, mirrored about the diagonal. With r = 6.5 they are (12.25,
        // 14.63) and (14.63, 12.25), and both lines meet the grip at (15.5, 15.5).
        const double e = r * 0.5, f = r * 0.866;
        p.width(1.5).line({{9 + e, 9 + f}, {15.5, 15.5}, {9 + f, 9 + e}});
        p.width(3.2).line({{15.5, 15.5}, {20.5, 20.5}});
        p.width(2);
      }
      // What flies beside the racket tells the sports apart: a small triangle for 24, a smaller
      // ball for 25 and the normal ball for 23 and 51. It is drawn at the ordinary width, which
      // the racket's branch has put back.
      if (id == 24)
        p.shape({{18, 3}, {22, 6}, {19, 8}});
      else
        p.dot({19, 6}, id == 25 ? 1.5 : 2.2);
      break;
    case 26:  // yoga
      p.dot({12, 4}, 2.2);
      p.line({{12, 8}, {12, 14}});
      p.line({{4, 9}, {12, 10}, {20, 9}});
      p.line({{4, 19}, {12, 14}, {20, 19}});
      p.line({{4, 19}, {20, 19}});
      break;
    case 27:  // aerobics
    case 73:  // zumba
      p.dot({12, 4}, 2.2);
      p.line({{12, 8}, {12, 15}});
      p.line({{12, 9}, {6, 4}});
      // One picture for two sports: the right arm ends at y = 4, raised like the left one, for 73,
      // and at y = 12 for 27. The two short strokes that follow mark 73 further.
      p.line({{12, 9}, {18, id == 73 ? 4.0 : 12.0}});
      p.line({{12, 15}, {8, 21}});
      p.line({{12, 15}, {17, 20}});
      if (id == 73) {
        p.width(1.5).line({{19, 14}, {22, 14}});
        p.line({{19, 17}, {22, 17}});
        p.width(2);
      }
      break;
    case 28:  // martial arts
      p.dot({8, 4}, 2.2);
      p.line({{8, 8}, {9, 14}});
      p.line({{8, 9}, {13, 10}});
      p.line({{9, 14}, {20, 10}});
      p.line({{9, 14}, {7, 21}});
      p.width(1.5).line({{5, 12}, {12, 12}});
      p.width(2);
      break;
    case 30:  // windsurfing
    case 43:  // kite surfing
      if (id == 30) {
        p.shape({{12, 2}, {12, 16}, {4, 14}});
      } else {
        p.curve({3, 5}, {8, 1}, {16, 1}, {21, 5});
        p.width(1).line({{3, 5}, {12, 14}});
        p.line({{21, 5}, {12, 14}});
        // Back to the normal width before the board and the water, which both sports share;
        // otherwise they would be hairlines for kite surfing and full strokes for windsurfing.
        p.width(2);
      }
      p.line({{4, 18}, {20, 18}});
      p.curve({2, 22}, {6, 20}, {8, 24}, {12, 22});
      p.curve({12, 22}, {16, 20}, {18, 24}, {22, 22});
      break;
    case 31:  // pilates: a figure on a mat
      p.dot({5, 14}, 2.2);
      p.line({{8, 15}, {15, 17}, {20, 11}});
      p.line({{8, 15}, {13, 12}});
      p.line({{2, 20}, {22, 20}});
      break;
    case 32:  // rock climbing
      p.shape({{3, 22}, {8, 4}, {14, 2}, {21, 22}});
      p.dot({11, 9}, 1.5);
      p.dot({14, 14}, 1.5);
      p.dot({9, 17}, 1.5);
      break;
    case 33:  // frisbee
      p.circle({12, 12}, 9);
      p.circle({12, 12}, 5);
      break;
    case 34:  // strength training
    case 63:  // push-ups
    case 64:  // sit-ups
    case 65:  // squats
    case 66:  // pull-ups
      if (id == 34) {
        p.line({{6, 12}, {18, 12}});
        p.fillBox(Rect(2, 7, 4, 10), 1);
        p.fillBox(Rect(18, 7, 4, 10), 1);
      } else if (id == 63) {
        p.dot({5, 10}, 2.2);
        p.line({{8, 12}, {21, 17}});
        p.line({{8, 12}, {8, 18}});
        p.line({{2, 19}, {22, 19}});
      } else if (id == 64) {
        p.dot({7, 8}, 2.2);
        p.line({{8, 11}, {11, 18}, {16, 12}, {20, 18}});
        p.line({{2, 19}, {22, 19}});
      } else if (id == 65) {
        p.dot({12, 4}, 2.2);
        p.line({{12, 8}, {10, 13}, {15, 16}, {12, 21}});
        p.line({{12, 9}, {19, 10}});
      } else {
        p.line({{3, 3}, {21, 3}});
        p.dot({12, 8}, 2.2);
        p.line({{8, 3}, {9, 10}, {12, 12}, {15, 10}, {16, 3}});
        p.line({{12, 12}, {12, 18}, {10, 22}});
      }
      break;
    case 35:  // volleyball
    case 38:  // soccer
    case 45:  // basketball
    case 52:  // handball
      // The four ball sports share the ring and differ in the seams drawn inside it.
      p.circle({12, 12}, 9);
      if (id == 35) {
        p.curve({12, 3}, {8, 9}, {9, 15}, {14, 20});
        p.curve({4, 15}, {9, 12}, {16, 12}, {21, 14});
      } else if (id == 38) {
        p.fillShape({{12, 8}, {15.5, 10.5}, {14, 14.5}, {10, 14.5}, {8.5, 10.5}});
        p.width(1.2).line({{12, 8}, {12, 3}});
        p.line({{15.5, 10.5}, {20, 9}});
        p.line({{8.5, 10.5}, {4, 9}});
        p.width(2);
      } else if (id == 45) {
        p.line({{3, 12}, {21, 12}});
        p.line({{12, 3}, {12, 21}});
        // A seam curving in from the ball's left rim: the arc is centred on that rim, (3, 12), and
        // its ends, at (6.5, 5.9) and (6.5, 18.1), are about 8.2 units from the ball's centre, so
        // they stay inside the ring of radius 9.
        p.arc({3, 12}, 7, -60, 60);
      } else {
        p.curve({5, 6}, {10, 10}, {10, 14}, {5, 18});
        p.curve({19, 6}, {14, 10}, {14, 14}, {19, 18});
      }
      break;
    case 36:  // handbiking
      wheel(p, {6, 16});
      wheel(p, {18, 16});
      p.line({{6, 16}, {18, 16}});
      p.line({{18, 16}, {17, 10}, {14, 10}});
      p.dot({9, 6}, 2.2);
      p.line({{9, 9}, {10, 14}});
      break;
    case 37:  // cross skating
    case 72:  // skateboarding
      if (id == 37) {
        walker(p);
        p.width(1.5).line({{3, 22}, {11, 22}});
        p.line({{13, 22}, {21, 22}});
      } else {
        p.line({{3, 15}, {5, 17}, {19, 17}, {21, 15}});
        wheel(p, {7, 20});
        wheel(p, {17, 20});
        p.dot({12, 4}, 2.2);
        p.line({{12, 8}, {10, 13}, {8, 15}});
        p.line({{10, 13}, {15, 15}});
      }
      // Needed for the first of the two sports, which ends on strokes of 1.5; for the other the
      // width is 2 already.
      p.width(2);
      break;
    case 42:  // surfing
    case 76:  // stand-up paddling
      p.shape({{2, 17}, {12, 15}, {22, 17}, {12, 19}});
      p.dot({12, 4}, 2.2);
      p.line({{12, 8}, {12, 12}, {9, 15}});
      p.line({{12, 12}, {15, 15}});
      if (id == 76)
        p.line({{17, 4}, {19, 20}});
      else
        p.line({{6, 9}, {12, 9}, {18, 9}});
      break;
    case 44:  // kayaking
      p.shape({{2, 15}, {12, 13}, {22, 15}, {12, 18}});
      p.dot({12, 6}, 2.2);
      p.line({{4, 18}, {20, 6}});
      break;
    case 46:  // spinning
      wheel(p, {16, 17});
      p.line({{6, 21}, {10, 14}, {16, 17}});
      p.line({{10, 14}, {9, 9}, {6, 9}});
      p.line({{10, 14}, {18, 8}, {20, 8}});
      p.line({{4, 22}, {20, 22}});
      break;
    case 47:  // paragliding
      p.curve({2, 8}, {6, 2}, {18, 2}, {22, 8});
      p.width(1).line({{2, 8}, {12, 17}});
      p.line({{22, 8}, {12, 17}});
      p.line({{12, 4}, {12, 17}});
      p.width(2);
      p.dot({12, 19}, 2.2);
      break;
    case 48:  // wakeboarding
      p.line({{4, 19}, {20, 15}});
      p.dot({11, 4}, 2.2);
      p.line({{11, 8}, {12, 13}, {9, 17}});
      p.line({{12, 13}, {16, 16}});
      p.line({{11, 9}, {21, 6}});
      break;
    case 50:  // diving
      p.circle({9, 9}, 5);
      p.line({{14, 9}, {19, 9}, {19, 3}});
      p.curve({2, 19}, {6, 16}, {8, 22}, {12, 19});
      p.curve({12, 19}, {16, 16}, {18, 22}, {22, 19});
      break;
    case 54:  // ice skating
      p.line({{6, 3}, {6, 14}, {17, 14}, {17, 11}, {11, 9}, {11, 3}});
      p.line({{3, 18}, {20, 18}, {22, 16}});
      p.line({{8, 14}, {8, 18}});
      p.line({{15, 14}, {15, 18}});
      break;
    case 55:  // sledding
      p.line({{2, 17}, {20, 17}, {22, 15}});
      p.line({{5, 17}, {5, 13}, {19, 13}, {19, 17}});
      p.dot({11, 5}, 2.2);
      p.line({{11, 8}, {11, 12}});
      break;
    case 58:  // curling
      p.box(Rect(4, 11, 16, 9), 4);
      p.line({{10, 11}, {10, 6}, {18, 6}});
      break;
    case 60:  // biathlon
      walker(p);
      p.line({{5, 14}, {10, 7}});
      p.width(1.5).line({{2, 22}, {22, 22}});
      p.width(2);
      break;
    case 61:  // kite skiing
      p.curve({10, 4}, {14, 1}, {20, 1}, {22, 5});
      p.width(1).line({{10, 4}, {10, 12}});
      p.line({{22, 5}, {10, 12}});
      p.width(2);
      p.dot({6, 9}, 2);
      p.line({{6, 12}, {8, 17}});
      skis(p);
      break;
    case 62:  // speed skiing
      p.dot({7, 6}, 2.2);
      p.line({{9, 9}, {17, 13}});
      p.line({{11, 10}, {9, 16}});
      p.line({{15, 12}, {15, 17}});
      skis(p);
      break;
    case 67:  // american football
    case 75:  // rugby
      // Both sports use the same pointed ball with a seam; 67 adds three short laces across it.
      p.shape({{3, 12}, {7, 6}, {12, 5}, {17, 6}, {21, 12}, {17, 18}, {12, 19}, {7, 18}});
      p.width(1.2).line({{8, 12}, {16, 12}});
      if (id == 67)
        for (double x : {10.0, 12.0, 14.0})
          p.line({{x, 10.5}, {x, 13.5}});
      p.width(2);
      break;
    case 68:  // baseball
      p.circle({9, 15}, 6);
      // The seams are arcs centred on the ball's left and right rims, (3, 15) and (15, 15). The
      // sweep 120 to 240 is the mirror image of -60 to 60, and both stay inside the circle of
      // radius 6.
      p.width(1.2).arc({3, 15}, 4, -60, 60);
      p.arc({15, 15}, 4, 120, 240);
      p.width(2.5).line({{14, 9}, {21, 2}});
      p.width(2);
      break;
    case 69:  // crossfit: a kettlebell
      p.arc({12, 8}, 4, 180, 360);
      p.line({{8, 8}, {8, 10}});
      p.line({{16, 8}, {16, 10}});
      p.dot({12, 15}, 7);
      break;
    case 70:  // dancing
      p.dot({8, 4}, 2);
      p.dot({16, 4}, 2);
      p.line({{8, 7}, {8, 14}, {6, 21}});
      p.line({{16, 7}, {16, 14}, {18, 21}});
      p.line({{8, 9}, {16, 9}});
      p.line({{8, 14}, {11, 20}});
      break;
    case 71:  // ice hockey
      p.line({{6, 2}, {12, 18}, {19, 18}});
      p.fillBox(Rect(14, 20, 7, 2.5), 1);
      break;
    case 74:  // gymnastics
      p.circle({6, 12}, 3);
      p.circle({18, 12}, 3);
      p.line({{6, 2}, {6, 9}});
      p.line({{18, 2}, {18, 9}});
      p.dot({12, 19}, 2.2);
      break;
    case 77:  // zentak: a balanced stone stack
    case 78:  // kavrel training: a jump rope
      if (id == 77) {
        p.box(Rect(5, 17, 14, 5), 2.5);
        p.box(Rect(7, 11, 10, 5), 2.5);
        p.box(Rect(9, 5, 6, 5), 2.5);
      } else {
        p.line({{5, 3}, {5, 9}});
        p.line({{19, 3}, {19, 9}});
        // The control points lie at y = 24, the very edge of the grid, but the rope's lowest point
        // is (9 + 72 + 72 + 9) / 8 = 20.25, so the stroke is not cut off.
        p.curve({5, 9}, {5, 24}, {19, 24}, {19, 9});
      }
      break;
    default:  // other: a figure in motion
      p.circle({12, 12}, 9);
      p.dot({12, 7}, 1.8);
      p.line({{12, 10}, {12, 14}, {9, 18}});
      p.line({{12, 14}, {15, 18}});
      p.line({{8, 11}, {16, 11}});
      break;
  }
}

// Without its needle the dial is free for a statistic's sign.
void gauge(Pen& p, bool needle = true) {
  // The upper half of a circle around (12, 15), with a short tick inwards at each end of the
  // scale.
  p.arc({12, 15}, 9, 180, 360);
  p.line({{3, 15}, {5, 15}});
  p.line({{19, 15}, {21, 15}});
  // Stops before the needle and its hub, which leaves the middle of the dial empty. The overlay
  // icon in drawings() depends on that, as a sign is laid over that spot.
  if (!needle)
    return;
  p.line({{12, 15}, {16.5, 9}});
  p.dot({12, 15}, 1.6);
}
// The small sign of an average, a maximum or a minimum at the top right.
void mark(Pen& p, char kind) {
  // Works in the corner around (19.5, 4.5) on top of an icon already drawn and in the colour it
  // left. An 'a' gives a struck circle, '+' an upward angle, and any other kind the downward angle
  // that stands for the minimum.
  p.width(1.6);
  if (kind == 'a') {
    p.circle({19.5, 4.5}, 2.8);
    p.line({{16.5, 7.5}, {22.5, 1.5}});
  } else if (kind == '+') {
    p.line({{16.5, 6}, {19.5, 2.5}, {22.5, 6}});
  } else {
    p.line({{16.5, 2.5}, {19.5, 6}, {22.5, 2.5}});
  }
  p.width(2);
}

// The drawings by name.
std::vector<std::pair<std::string, Draw>> drawings() {
  // The list is put together anew on each call. iconSet walks it once, but emblem and the launch
  // picture call it again each time they are drawn, to find one drawing by its exact name. Entries
  // may therefore hold no state that has to survive between calls.
  std::vector<std::pair<std::string, Draw>> d = {
      {"ic_arrow_up", [](Pen& p) { arrow(p, 0); }},
      {"ic_arrow_right", [](Pen& p) { arrow(p, 90); }},
      {"ic_arrow_down", [](Pen& p) { arrow(p, 180); }},
      {"ic_arrow_left", [](Pen& p) { arrow(p, 270); }},
      {"ic_checkmark",
       [](Pen& p) {
         p.line({{4, 12.5}, {9.5, 18}, {20, 6}});
       }},
      // A disc: the route list writes a letter on it.
      {"ic_circle",
       [](Pen& p) {
         p.dot({12, 12}, 10);
       }},
      {"ic_close_x",
       [](Pen& p) {
         p.line({{5, 5}, {19, 19}});
         p.line({{19, 5}, {5, 19}});
       }},
      {"ic_refresh",
       [](Pen& p) {
         // Three quarters of a circle, ending in an arrowhead that turns clockwise.
         p.arc({12, 12}, 7, 45, 315);
         // The arc stops at 315 degrees, at (16.95, 7.05), heading down and to the right. The
         // head's tip (20.2, 10.1) lies ahead on that course and its two other corners on either
         // side of the arc's end; a change of the arc's end means working out all three again.
         p.fillShape({{20.2, 10.1}, {19.3, 3.6}, {13.7, 8.9}});
       }},
      {"ic_plus",
       [](Pen& p) {
         p.line({{12, 4}, {12, 20}});
         p.line({{4, 12}, {20, 12}});
       }},
      {"ic_detail_disclosure",
       [](Pen& p) {
         p.circle({12, 12}, 9);
         chevron(p, 0);
       }},
      {"ic_info",
       [](Pen& p) {
         p.circle({12, 12}, 9);
         p.dot({12, 7.5}, 1.3);
         p.line({{12, 11}, {12, 17}});
       }},
      {"ic_alert",
       [](Pen& p) {
         p.shape({{12, 3}, {22, 20}, {2, 20}});
         p.line({{12, 9}, {12, 14}});
         p.dot({12, 17}, 1.2);
       }},
      {"ic_exclamation_mark",
       [](Pen& p) {
         p.circle({12, 12}, 9);
         p.line({{12, 7}, {12, 13}});
         p.dot({12, 16.5}, 1.2);
       }},
      {"ic_exclamation_mark_multi",
       [](Pen& p) {
         p.color(kRed).dot({12, 12}, 10);
         p.color(kWhite).line({{12, 7}, {12, 13}});
         p.dot({12, 16.5}, 1.3);
       }},
      {"ic_fail",
       [](Pen& p) {
         p.circle({12, 12}, 9);
         p.line({{8.5, 8.5}, {15.5, 15.5}});
         p.line({{15.5, 8.5}, {8.5, 15.5}});
       }},
      {"ic_clock",
       [](Pen& p) {
         p.circle({12, 12}, 9);
         p.line({{12, 7}, {12, 12}, {15.5, 14}});
       }},
      {"ic_calendar",
       [](Pen& p) {
         p.box(Rect(3, 5, 18, 16));
         p.line({{3, 10}, {21, 10}});
         p.line({{8, 3}, {8, 7}});
         p.line({{16, 3}, {16, 7}});
       }},
      {"ic_camera",
       [](Pen& p) {
         p.box(Rect(2, 7, 20, 13));
         p.line({{8, 7}, {9.5, 4}, {14.5, 4}, {16, 7}});
         p.circle({12, 13.5}, 3.5);
       }},
      {"ic_picture",
       [](Pen& p) {
         p.box(Rect(3, 4, 18, 16));
         p.line({{3, 17}, {9, 11}, {14, 16}, {16, 14}, {21, 18}});
         p.dot({16, 9}, 1.6);
       }},
      {"ic_add_photo_multi",
       [](Pen& p) {
         p.box(Rect(2, 5, 16, 14));
         p.line({{2, 16}, {7, 11}, {11, 15}, {13, 13}, {18, 17}});
         // The green badge is drawn over the picture's upper right corner and hides the frame
         // there. It reaches from 12.5 to 23.5 across and from 0.5 down to 11.5, so it stays on
         // the grid.
         p.color(kGreen).dot({18, 6}, 5.5);
         p.color(kWhite).width(1.6).line({{18, 3}, {18, 9}});
         p.line({{15, 6}, {21, 6}});
       }},
      {"ic_map",
       [](Pen& p) {
         p.shape({{2, 6}, {8, 4}, {16, 6}, {22, 4}, {22, 18}, {16, 20}, {8, 18}, {2, 20}});
         p.line({{8, 4}, {8, 18}});
         p.line({{16, 6}, {16, 20}});
       }},
      {"ic_list",
       [](Pen& p) {
         for (double y : {6.0, 12.0, 18.0}) {
           p.dot({4, y}, 1.3);
           p.line({{8, y}, {21, y}});
         }
       }},
      {"ic_drawer",
       [](Pen& p) {
         for (double y : {6.0, 12.0, 18.0})
           p.line({{3, y}, {21, y}});
       }},
      {"ic_settings",
       [](Pen& p) {
         p.circle({12, 12}, 3);
         p.circle({12, 12}, 7);
         // Eight teeth, one every 45 degrees, as short 3-unit strokes from 7.5 to 10 units out.
         // Their round caps reach 11.5, just inside the grid's half width of 12.
         for (int i = 0; i < 8; ++i) {
           double a = i * kPi / 4;
           p.width(3).line({{12 + std::cos(a) * 7.5, 12 + std::sin(a) * 7.5},
                            {12 + std::cos(a) * 10, 12 + std::sin(a) * 10}});
         }
         p.width(2);
       }},
      {"ic_friends",
       [](Pen& p) {
         // Two figures at 0.85 of the size, 8 units apart. Their shoulders are 5.95 units to each
         // side, so the two arcs cross in the middle and read as people standing close together.
         person(p, {8.5, 11}, 0.85);
         person(p, {16.5, 11}, 0.85);
       }},
      {"ic_user_male",
       [](Pen& p) {
         person(p, {12, 10});
       }},
      {"ic_male",
       [](Pen& p) {
         p.circle({10, 14}, 6);
         p.line({{14.5, 9.5}, {20, 4}});
         p.line({{14.5, 4}, {20, 4}, {20, 9.5}});
       }},
      {"ic_female",
       [](Pen& p) {
         p.circle({12, 9}, 6);
         p.line({{12, 15}, {12, 22}});
         p.line({{8.5, 18.5}, {15.5, 18.5}});
       }},
      {"ic_flag",
       [](Pen& p) {
         p.line({{5, 22}, {5, 3}});
         p.shape({{5, 4}, {19, 4}, {16, 8.5}, {19, 13}, {5, 13}});
       }},
      {"ic_mail",
       [](Pen& p) {
         p.box(Rect(2, 5, 20, 14));
         p.line({{2.5, 6}, {12, 13}, {21.5, 6}});
       }},
      {"ic_search",
       [](Pen& p) {
         p.circle({10, 10}, 6.5);
         p.width(2.5).line({{15, 15}, {21, 21}});
       }},
      {"ic_share",
       [](Pen& p) {
         p.line({{8, 9}, {5, 9}, {5, 21}, {19, 21}, {19, 9}, {16, 9}});
         p.line({{12, 15}, {12, 3}});
         p.line({{8, 7}, {12, 3}, {16, 7}});
       }},
      {"ic_trash",
       [](Pen& p) {
         p.line({{3, 6}, {21, 6}});
         p.line({{9, 6}, {9, 3}, {15, 3}, {15, 6}});
         p.shape({{5, 6}, {6.5, 21}, {17.5, 21}, {19, 6}});
         p.line({{10, 10}, {10, 17}});
         p.line({{14, 10}, {14, 17}});
       }},
      {"ic_pencil",
       [](Pen& p) {
         p.shape({{4, 20}, {5, 15}, {16, 4}, {20, 8}, {9, 19}});
         p.line({{13.5, 6.5}, {17.5, 10.5}});
       }},
      {"ic_download",
       [](Pen& p) {
         p.line({{12, 3}, {12, 15}});
         p.line({{7, 10}, {12, 15}, {17, 10}});
         p.line({{3, 16}, {3, 21}, {21, 21}, {21, 16}});
       }},
      {"ic_music",
       [](Pen& p) {
         p.line({{9, 18}, {9, 4}, {19, 2}, {19, 16}});
         p.dot({6.5, 18}, 3);
         p.dot({16.5, 16}, 3);
       }},
      {"ic_music_album",
       [](Pen& p) {
         p.circle({12, 12}, 9);
         p.circle({12, 12}, 2.5);
       }},
      {"ic_music_none",
       [](Pen& p) {
         p.line({{9, 18}, {9, 4}, {19, 2}, {19, 16}});
         p.dot({6.5, 18}, 3);
         p.dot({16.5, 16}, 3);
         p.line({{3, 3}, {21, 21}});
       }},
      {"ic_music_playlist",
       [](Pen& p) {
         p.line({{3, 6}, {14, 6}});
         p.line({{3, 11}, {14, 11}});
         p.line({{3, 16}, {9, 16}});
         p.line({{17, 18}, {17, 8}, {21, 7}});
         p.dot({15, 18}, 2.5);
       }},
      {"ic_music_powersong",
       [](Pen& p) {
         p.fillShape({{14, 2}, {5, 14}, {11, 14}, {9, 22}, {19, 9}, {13, 9}});
       }},
      {"ic_music_stop", [](Pen& p) { p.fillBox(Rect(6, 6, 12, 12), 1.5); }},
      {"ic_music_progress_indicator_blue.png",
       [](Pen& p) {
         p.color(kBlue).dot({12, 12}, 6);
         p.color(kWhite).dot({12, 12}, 2);
       }},
      {"ic_sound_on",
       [](Pen& p) {
         p.fillShape({{3, 9}, {7, 9}, {12, 4}, {12, 20}, {7, 15}, {3, 15}});
         p.arc({12, 12}, 4.5, -45, 45);
         p.arc({12, 12}, 8.5, -45, 45);
       }},
      {"ic_sound_off",
       [](Pen& p) {
         p.fillShape({{3, 9}, {7, 9}, {12, 4}, {12, 20}, {7, 15}, {3, 15}});
         p.line({{15, 9}, {21, 15}});
         p.line({{21, 9}, {15, 15}});
       }},
      {"ic_statistics",
       [](Pen& p) {
         p.line({{3, 21}, {21, 21}});
         p.width(3).line({{6, 18}, {6, 12}});
         p.line({{12, 18}, {12, 5}});
         p.line({{18, 18}, {18, 9}});
         p.width(2);
       }},
      {"ic_routes",
       [](Pen& p) {
         // The curve begins and ends on the rims of the two small rings, about 2.1 units from
         // their centres, so the path does not run into them.
         p.circle({5, 19}, 2);
         p.circle({19, 5}, 2);
         p.curve({6.5, 17.5}, {20, 17}, {4, 7}, {17.5, 6});
       }},
      {"ic_colored_traces",
       [](Pen& p) {
         // Three curves that share their end points, (11, 13) and (17, 8), make one line that
         // changes colour on its way. The round ends cover the joins, each later colour lying on
         // the one before.
         p.color(kGreen).curve({3, 19}, {6, 14}, {8, 13}, {11, 13});
         p.color(kYellow).curve({11, 13}, {14, 13}, {15, 10}, {17, 8});
         p.color(kRed).curve({17, 8}, {18, 7}, {20, 5}, {21, 4});
       }},
      {"ic_values_distance",
       [](Pen& p) {
         p.line({{3, 12}, {21, 12}});
         p.line({{7, 8}, {3, 12}, {7, 16}});
         p.line({{17, 8}, {21, 12}, {17, 16}});
       }},
      {"ic_values_duration", [](Pen& p) { stopwatch(p); }},
      {"ic_values_time",
       [](Pen& p) {
         p.circle({12, 12}, 9);
         p.line({{12, 6.5}, {12, 12}, {16, 12}});
       }},
      {"ic_values_pace",
       [](Pen& p) {
         stopwatch(p);
         p.line({{1, 11}, {3, 11}});
         p.line({{0.5, 15}, {3, 15}});
       }},
      {"ic_values_calories",
       [](Pen& p) {
         Path f;
         f.moveTo({12, 22});
         f.curveTo({5, 22}, {3, 15}, {8, 9});
         f.curveTo({8, 12}, {10, 13}, {11, 13});
         f.curveTo({9, 8}, {12, 4}, {14, 2});
         f.curveTo({14, 7}, {21, 10}, {19, 17});
         f.curveTo({18, 20.5}, {15, 22}, {12, 22});
         f.closeSubpath();
         p.stroke(f);
       }},
      {"ic_values_heartrate", [](Pen& p) { heart(p); }},
      {"ic_values_speed", [](Pen& p) { gauge(p); }},
      {"ic_values_elevation", [](Pen& p) { mountain(p); }},
      {"ic_values_elevation_asc",
       [](Pen& p) {
         // The mountain here is lower than mountain() draws it, with its top at y = 11, so that
         // the arrow has the upper right corner to itself. The descent icon uses the same outline
         // with the arrow reversed.
         p.shape({{2, 21}, {8, 11}, {12, 16}, {15, 12}, {21, 21}});
         p.line({{19, 10}, {19, 2}});
         p.line({{16, 5}, {19, 2}, {22, 5}});
       }},
      {"ic_values_elevation_desc",
       [](Pen& p) {
         p.shape({{2, 21}, {8, 11}, {12, 16}, {15, 12}, {21, 21}});
         p.line({{19, 2}, {19, 10}});
         p.line({{16, 7}, {19, 10}, {22, 7}});
       }},
      {"ic_values_dehydration",
       [](Pen& p) {
         Path d;
         d.moveTo({12, 3});
         d.curveTo({16, 9}, {19, 12}, {19, 15});
         d.curveTo({19, 19}, {16, 21.5}, {12, 21.5});
         d.curveTo({8, 21.5}, {5, 19}, {5, 15});
         d.curveTo({5, 12}, {8, 9}, {12, 3});
         d.closeSubpath();
         p.stroke(d);
       }},
      {"ic_values_more",
       [](Pen& p) {
         for (double x : {5.0, 12.0, 19.0})
           p.dot({x, 12}, 2);
       }},
      {"ic_indoor",
       [](Pen& p) {
         p.shape({{3, 11}, {12, 3}, {21, 11}});
         p.line({{5, 9.5}, {5, 21}, {19, 21}, {19, 9.5}});
         p.shape({{10, 21}, {10, 15}, {14, 15}, {14, 21}});
       }},
      {"ic_outdoor",
       [](Pen& p) {
         sun(p, {16, 7}, 3);
         mountain(p);
       }},
      {"ic_humidity",
       [](Pen& p) {
         Path d;
         d.moveTo({12, 3});
         d.curveTo({16, 9}, {19, 12}, {19, 15});
         d.curveTo({19, 19}, {16, 21.5}, {12, 21.5});
         d.curveTo({8, 21.5}, {5, 19}, {5, 15});
         d.curveTo({5, 12}, {8, 9}, {12, 3});
         d.closeSubpath();
         p.stroke(d);
         p.width(1.2).line({{9, 15}, {15, 15}});
         p.width(2);
       }},
      {"ic_wind",
       [](Pen& p) {
         p.curve({2, 9}, {10, 9}, {14, 9}, {15, 6});
         p.curve({2, 13}, {12, 13}, {19, 13}, {19, 9});
         p.curve({2, 17}, {8, 17}, {13, 17}, {13, 20});
       }},
      {"ic_rating_star",
       [](Pen& p) {
         Path s;
         // Ten corners, 36 degrees apart, alternating between radius 10 and 4.2 and starting at
         // the top: (12, 2.8), then (14.47, 9.4), and so on. The centre is at 12.8, not 12,
         // because the lower points reach down 8.1 units; the star then spans 2.8 to 20.9 and
         // looks centred.
         for (int i = 0; i < 10; ++i) {
           double a = -kPi / 2 + i * kPi / 5, r = i % 2 ? 4.2 : 10;
           Point q{12 + r * std::cos(a), 12.8 + r * std::sin(a)};
           i ? s.lineTo(q) : s.moveTo(q);
         }
         s.closeSubpath();
         p.fill(s);
       }},
      {"ic_auto_pause",
       [](Pen& p) {
         p.circle({12, 12}, 9);
         p.line({{10, 8}, {10, 16}});
         p.line({{14, 8}, {14, 16}});
       }},
      {"ic_countdown",
       [](Pen& p) {
         // Three quarters of the ring, clockwise from the top to nine o'clock. It ends at (3, 12),
         // where the short stroke upwards begins.
         p.arc({12, 12}, 9, -90, 180);
         p.line({{3, 12}, {3, 8}});
         p.line({{12, 8}, {12, 12}, {15, 15}});
       }},
      {"ic_connect_smartwatch",
       [](Pen& p) {
         p.box(Rect(6, 6, 12, 12), 3);
         p.line({{9, 6}, {9.5, 2}, {14.5, 2}, {15, 6}});
         p.line({{9, 18}, {9.5, 22}, {14.5, 22}, {15, 18}});
       }},
      {"ic_live_tracking",
       [](Pen& p) {
         p.dot({12, 12}, 2.5);
         // Waves to both sides: 135 to 225 degrees mirrors -45 to 45. The outer pair sweeps a
         // little less, so its longer radius does not make it much taller than the inner one.
         p.arc({12, 12}, 6, -45, 45);
         p.arc({12, 12}, 6, 135, 225);
         p.arc({12, 12}, 10, -40, 40);
         p.arc({12, 12}, 10, 140, 220);
       }},
      // The clip-on tracker: a pod on its clip, sending.
      {"ic_tarvo",
       [](Pen& p) {
         p.box(Rect(4, 6, 9, 14), 3);
         p.line({{6, 6}, {6, 3}, {11, 3}, {11, 6}});
         p.dot({8.5, 13}, 1.5);
         p.arc({13, 13}, 4, -50, 50);
         p.arc({13, 13}, 7.5, -50, 50);
       }},
      {"ic_live_tracking_small",
       [](Pen& p) {
         p.dot({12, 12}, 3);
         p.arc({12, 12}, 8, -50, 50);
         p.arc({12, 12}, 8, 130, 230);
       }},
      {"ic_other_apps",
       [](Pen& p) {
         for (double x : {4.0, 14.0})
           for (double y : {4.0, 14.0})
             p.box(Rect(x, y, 6, 6), 1.5);
       }},
      {"ic_pace_table",
       [](Pen& p) {
         p.box(Rect(3, 4, 18, 16));
         p.line({{3, 9}, {21, 9}});
         p.line({{3, 14.5}, {21, 14.5}});
         p.line({{10, 4}, {10, 20}});
       }},
      {"ic_partner_accounts",
       [](Pen& p) {
         p.circle({9, 12}, 5.5);
         p.circle({15, 12}, 5.5);
       }},
      {"ic_password",
       [](Pen& p) {
         p.box(Rect(5, 11, 14, 10));
         p.arc({12, 11}, 4.5, 180, 360);
         p.dot({12, 16}, 1.5);
       }},
      {"ic_social_sharing",
       [](Pen& p) {
         p.circle({6, 12}, 2.5);
         p.circle({18, 5}, 2.5);
         p.circle({18, 19}, 2.5);
         p.line({{8.2, 10.8}, {15.8, 6.2}});
         p.line({{8.2, 13.2}, {15.8, 17.8}});
       }},
      {"ic_units",
       [](Pen& p) {
         p.box(Rect(2, 8, 20, 8), 1);
         // Ticks along the ruler, longer at 10 and 18. Comparing doubles for equality holds here
         // because x takes its values from the very same literals. All of them are shorter than
         // the ruler's 8 units, so they hang from its upper edge.
         for (double x : {6.0, 10.0, 14.0, 18.0})
           p.width(1.5).line({{x, 8}, {x, x == 10.0 || x == 18.0 ? 13.0 : 11.0}});
         p.width(2);
       }},
      {"ic_voice_feedback",
       [](Pen& p) {
         p.box(Rect(9, 2, 6, 12), 3);
         p.arc({12, 10}, 7, 0, 180);
         p.line({{12, 17}, {12, 21}});
       }},
      {"ic_toggle",
       [](Pen& p) {
         p.box(Rect(2, 7, 20, 10), 5);
         p.dot({17, 12}, 3);
       }},
      {"ic_workout_basic", [](Pen& p) { stopwatch(p); }},
      {"ic_workout_distance_duration",
       [](Pen& p) {
         p.line({{4, 22}, {4, 3}});
         p.shape({{4, 4}, {12, 4}, {10, 7}, {12, 10}, {4, 10}});
         p.width(1.6).circle({16, 16}, 5.5);
         p.line({{16, 13}, {16, 16}, {18, 17.5}});
         p.width(2);
       }},
      {"ic_workout_goal",
       [](Pen& p) {
         p.circle({12, 12}, 9);
         p.circle({12, 12}, 5);
         p.dot({12, 12}, 1.5);
       }},
      {"ic_workout_interval_training",
       [](Pen& p) {
         p.line({{2, 16},
                 {6, 16},
                 {6, 6},
                 {10, 6},
                 {10, 16},
                 {14, 16},
                 {14, 6},
                 {18, 6},
                 {18, 16},
                 {22, 16}});
       }},
      {"ic_workout_training_plan",
       [](Pen& p) {
         p.box(Rect(3, 5, 18, 16));
         p.line({{3, 10}, {21, 10}});
         p.line({{8, 3}, {8, 7}});
         p.line({{16, 3}, {16, 7}});
         p.line({{8, 15.5}, {11, 18}, {16, 13}});
       }},
      {"ic_trainingplan_default",
       [](Pen& p) {
         p.box(Rect(3, 5, 18, 16));
         p.line({{3, 10}, {21, 10}});
         for (double x : {7.5, 12.0, 16.5})
           for (double y : {14.0, 18.0})
             p.dot({x, y}, 1.1);
       }},
      // Not ticked: an empty ring, so that only a ticked friend shows a check.
      {"ic_invite_check", [](Pen& p) { p.circle({12, 12}, 9); }},
      {"ic_invite_check_multi",
       [](Pen& p) {
         p.color(kGreen).dot({12, 12}, 10);
         p.color(kWhite).line({{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}});
       }},
      {"ic_invite_placeholder",
       [](Pen& p) {
         p.color(kLight).dot({12, 12}, 11);
         p.color(kGrey);
         person(p, {12, 11}, 0.9);
       }},
      // The hint's highlight: a ring around the control, which shows through it. The ring keeps
      // clear of the image's edge, so a control near the screen's edge keeps it whole while it
      // pulses; blue and white, it shows on light screens and on the blue bar alike.
      {"ic_bubble_circle_multi",
       [](Pen& p) {
         // Three layers: a faint white disc that lets the control show, the blue ring covering 6.8
         // to 8.2 units from the centre, and a white ring covering 6.05 to 6.75, just inside the
         // blue one.
         p.color(kWhite.withAlphaComponent(0.2)).dot({12, 12}, 7.5);
         p.color(Color::fromRgbHex(0x36a4e3)).width(1.4).circle({12, 12}, 7.5);
         p.color(kWhite).width(0.7).circle({12, 12}, 6.4);
       }},
      {"ic_map_current_position",
       [](Pen& p) {
         // Drawn from the largest disc to the smallest, since each covers the one before: a
         // translucent halo of 11, a white disc of 6 and a blue one of 4.5, which leaves a white
         // edge 1.5 units wide.
         p.color(Color::rgba(0.12, 0.53, 0.9, 0.2)).dot({12, 12}, 11);
         p.color(kWhite).dot({12, 12}, 6);
         p.color(kBlue).dot({12, 12}, 4.5);
       }},
      {"ic_map_center_trace",
       [](Pen& p) {
         p.circle({12, 12}, 6);
         // The first pair names its type and so fixes the type of the whole list; the plain braces
         // after it convert to it. The same holds for the other loops over braced lists here, so
         // the first entry has to stay spelled out.
         for (auto [a, b] : {std::pair{Point{12, 2}, Point{12, 6}},
                             {Point{12, 18}, Point{12, 22}},
                             {Point{2, 12}, Point{6, 12}},
                             {Point{18, 12}, Point{22, 12}}})
           p.line({a, b});
       }},
      {"ic_map_dont_follow",
       [](Pen& p) {
         p.circle({12, 12}, 6);
         p.line({{12, 2}, {12, 6}});
         p.line({{12, 18}, {12, 22}});
         p.line({{2, 12}, {6, 12}});
         p.line({{18, 12}, {22, 12}});
         p.line({{4, 4}, {20, 20}});
       }},
      {"ic_map_headup",
       [](Pen& p) {
         p.shape({{12, 2}, {19, 21}, {12, 16}, {5, 21}});
       }},
      {"ic_map_marker",
       [](Pen& p) {
         Path m;
         // The same outline as pin draws, but stroked and with a ring in its head, as nothing is
         // written on this one.
         m.moveTo({12, 22});
         m.curveTo({6, 15}, {4, 12}, {4, 9});
         m.addArc({12, 9}, 8, kPi, 2 * kPi, false);
         m.curveTo({20, 12}, {18, 15}, {12, 22});
         m.closeSubpath();
         p.stroke(m);
         p.circle({12, 9}, 2.5);
       }},
      {"ic_map_type",
       [](Pen& p) {
         p.shape({{12, 3}, {22, 8}, {12, 13}, {2, 8}});
         p.line({{2, 12.5}, {12, 17.5}, {22, 12.5}});
         p.line({{2, 17}, {12, 22}, {22, 17}});
       }},
      {"ic_map_pin_active_multi", [](Pen& p) { pin(p, kRedDeep); }},
      {"ic_map_pin_inactive_multi", [](Pen& p) { pin(p, kGreyDeep); }},
      {"ic_map_start_point_multi", [](Pen& p) { ring(p, kGreen, kWhite); }},
      {"ic_map_end_point_multi", [](Pen& p) { ring(p, kRed, kWhite); }},
      // A blue disc with a white edge: the marker's number is drawn on it in white.
      {"ic_map_distance_marker_multi", [](Pen& p) { ring(p, kBlueDeep, kWhite); }},
      {"ic_map_colored_trace_multi",
       [](Pen& p) {
         p.width(3);
         p.color(kGreen).curve({3, 19}, {6, 14}, {8, 13}, {11, 13});
         p.color(kYellow).curve({11, 13}, {14, 13}, {15, 10}, {17, 8});
         p.color(kRed).curve({17, 8}, {18, 7}, {20, 5}, {21, 4});
       }},
      {"ic_overlay",
       [](Pen& p) {
         p.dot({12, 12}, 5);
         p.color(kWhite).dot({12, 12}, 2);
       }},
      {"ic_play_video.png",
       [](Pen& p) {
         // The half-transparent black disc keeps the white triangle readable on any picture
         // beneath. The triangle's centre of weight is at x = (9.5 + 17.5 + 9.5) / 3, about 12.2,
         // so it looks centred although its box is not.
         p.color(Color::rgba(0, 0, 0, 0.5)).dot({12, 12}, 11);
         p.color(kWhite).fillShape({{9.5, 7}, {17.5, 12}, {9.5, 17}});
       }},
      {"notification_icon_close_normal",
       [](Pen& p) {
         p.color(kGrey).dot({12, 12}, 10);
         p.color(kWhite).line({{8.5, 8.5}, {15.5, 15.5}});
         p.line({{15.5, 8.5}, {8.5, 15.5}});
       }},
      {"ic_rabbit",
       [](Pen& p) {
         p.circle({14, 16}, 5.5);
         p.circle({7, 12}, 3);
         Path ear;
         ear.addEllipseInRect(Rect(4, 2, 2.6, 8));
         ear.addEllipseInRect(Rect(8, 2.5, 2.6, 8));
         p.stroke(ear);
         p.dot({20.5, 15}, 1.5);
       }},
      {"ic_turtle",
       [](Pen& p) {
         p.arc({11, 16}, 8, 180, 360);
         p.line({{3, 16}, {19, 16}});
         p.circle({21, 13.5}, 2);
         p.line({{6, 16}, {5.5, 19.5}});
         p.line({{15, 16}, {15.5, 19.5}});
       }},
      {"ic_cheers",
       [](Pen& p) {
         p.shape({{3, 5}, {9, 4}, {10, 11}, {6, 13}});
         p.line({{8, 12}, {9.5, 20}});
         p.line({{7, 20.5}, {12, 19.5}});
         p.shape({{21, 5}, {15, 4}, {14, 11}, {18, 13}});
         p.line({{16, 12}, {14.5, 20}});
         p.line({{17, 20.5}, {12, 19.5}});
       }},
      {"ic_grade",
       [](Pen& p) {
         p.circle({12, 9}, 6);
         p.line({{8.5, 14}, {7, 22}, {10, 20.5}, {12, 22}, {14, 20.5}, {17, 22}, {15.5, 14}});
         p.dot({12, 9}, 2);
       }},
      {"ic_muscle",
       [](Pen& p) {
         p.line({{7, 12}, {17, 12}});
         p.fillBox(Rect(3, 7, 4, 10), 1);
         p.fillBox(Rect(17, 7, 4, 10), 1);
         p.line({{1.5, 12}, {3, 12}});
         p.line({{21, 12}, {22.5, 12}});
       }},
      {"img_volume_control",
       [](Pen& p) {
         p.fillShape({{3, 9}, {7, 9}, {12, 4}, {12, 20}, {7, 15}, {3, 15}});
         p.arc({12, 12}, 5, -45, 45);
       }},
      {"img_gps_point",
       [](Pen& p) {
         p.color(kWhite).dot({12, 12}, 9);
         p.color(kBlue).dot({12, 12}, 7);
       }},
  };
  // Enters one drawing under two names. sizeOf sees the "_big" ending and gives 35 points instead
  // of 24, and the pen scales the same grid to either, so no second drawing is needed.
  auto music = [](const std::string& name, std::function<void(Pen&)> f) {
    return std::vector<std::pair<std::string, Draw>>{{name, f}, {name + "_big", f}};
  };
  for (auto& entry : {music("ic_music_play",
                            [](Pen& p) {
                              p.fillShape({{7, 4}, {20, 12}, {7, 20}});
                            }),
                      music("ic_music_pause",
                            [](Pen& p) {
                              p.fillBox(Rect(6, 4, 4, 16), 1);
                              p.fillBox(Rect(14, 4, 4, 16), 1);
                            }),
                      music("ic_music_forward",
                            [](Pen& p) {
                              p.fillShape({{3, 6}, {12, 12}, {3, 18}});
                              p.fillShape({{12, 6}, {21, 12}, {12, 18}});
                            }),
                      music("ic_music_rewind", [](Pen& p) {
                        p.fillShape({{21, 6}, {12, 12}, {21, 18}});
                        p.fillShape({{12, 6}, {3, 12}, {12, 18}});
                      })}) {
    d.insert(d.end(), entry.begin(), entry.end());
  }
  // Our own mark: a K of two strokes in a rounded square.
  auto kestravon = [](Pen& p) {
    // The tile fills the grid from 1 to 23 and the letter is laid on it in white. It brings its
    // own colours, so the launch picture can draw it without setting one.
    p.color(kBlue).fillBox(Rect(1, 1, 22, 22), 5);
    p.color(kWhite).width(2.6).line({{8, 5.5}, {8, 18.5}});
    p.line({{17, 5.5}, {9, 12}, {17, 18.5}});
  };
  d.push_back({"ic_kestravon", kestravon});
  // The logo is mostly shown tinted one colour: its K is cut out of the tile so it stays.
  d.push_back({"ic_kestravon_logo", [](Pen& p) {
                 p.color(kBlue).fillBox(Rect(1, 1, 22, 22), 5);
                 // In this mode strokes wipe out what lies under them instead of adding colour, so
                 // the letter becomes a hole in the tile and survives a tint. The pen's colour
                 // plays no part here.
                 p.ctx().setBlendMode(platform::graphics::BlendMode::Clear);
                 p.width(2.6).line({{8, 5.5}, {8, 18.5}});
                 p.line({{17, 5.5}, {9, 12}, {17, 18.5}});
                 // The mode belongs to the context, not to the pen, so it is put back; anything
                 // drawn afterwards would otherwise erase.
                 p.ctx().setBlendMode(platform::graphics::BlendMode::Normal);
               }});
  // The other apps as their icons show in a list on the blue promotion screen.
  d.push_back({"ic_kestravon_app_multi", [](Pen& p) {
                 p.color(kWhite).fillBox(Rect(1, 1, 22, 22), 5);
                 p.color(kBlue).width(2.6).line({{8, 5.5}, {8, 18.5}});
                 p.line({{17, 5.5}, {9, 12}, {17, 18.5}});
               }});
  // Rows and the drawer tint their icons one colour: the mark as lines keeps its K.
  d.push_back({"ic_kestravon_icon", [](Pen& p) {
                 p.width(1.8).box(Rect(2, 2, 20, 20), 5);
                 p.width(2.4).line({{8.5, 6.5}, {8.5, 17.5}});
                 p.line({{16, 6.5}, {9.5, 12}, {16, 17.5}});
               }});
  // Averages, maxima and minima: the value's icon with its sign.
  using Base = void (*)(Pen&);
  // A lambda rather than heart itself: heart has a second parameter, and a default value is not
  // part of a function's type, so its address does not fit Base. Naming the pointer type also
  // gives the entries below one common type, which separate lambdas do not have.
  Base hearts = [](Pen& p) { heart(p); };
  for (auto [name, base, kind] :
       {std::tuple{"ic_values_heartrate_avg", hearts, 'a'},
        {"ic_values_heartrate_max", hearts, '+'},
        {"ic_values_heartrate_min", hearts, '-'},
        {"ic_values_speed_avg", Base{[](Pen& p) { gauge(p); }}, 'a'},
        {"ic_values_speed_max", Base{[](Pen& p) { gauge(p); }}, '+'},
        {"ic_values_pace_avg", Base{[](Pen& p) { stopwatch(p); }}, 'a'}}) {
    // The base comes first and the sign on top of it, in the same colour and on the same grid. The
    // captures copy the function pointer and the sign, as the loop's variables are gone by the
    // time the icon is drawn.
    d.push_back({name, [base = base, kind = kind](Pen& p) {
                   base(p);
                   mark(p, kind);
                 }});
  }
  // Statistic icons put together at run time: a base whose middle is free, and
  // the signs on their own, half the base's size, which the icon view centres
  // over it (so a sign never lies on the base's lines, even in one colour).
  for (auto [name, base] : {std::pair{"ic_values_heartrate_overlay", hearts},
                            {"ic_values_speed_overlay", Base{[](Pen& p) { gauge(p, false); }}},
                            {"ic_values_pace_overlay", Base{[](Pen& p) { stopwatch(p, false); }}},
                            {"ic_values_elevation_overlay", Base{[](Pen& p) {
                               // A broad mountain with a notch in its top. Its sides lie far out
                               // and its foot at y = 20, so the space in the middle is free for a
                               // sign, like the empty dials above.
                               p.shape({{1.5, 20}, {8.5, 3.5}, {12, 6.5}, {15.5, 3.5}, {22.5, 20}});
                             }}}})
    d.push_back({name, [base = base](Pen& p) { base(p); }});
  // The signs span the middle of their grid, drawn as heavy as the base's lines
  // once shown at half its size.
  d.push_back({"ic_overlay_avg", [](Pen& p) {
                 // A sign is a 12-point image, so its grid is scaled by 12 / 24 = 0.5 and 3.6
                 // units come out as 1.8 points, close to the 2 points of the 24-point base.
                 p.width(3.6).circle({12, 12}, 4.8);
                 p.line({{6.5, 17.5}, {17.5, 6.5}});
               }});
  d.push_back({"ic_overlay_max", [](Pen& p) {
                 p.width(3.6).line({{6, 15.5}, {12, 8.5}, {18, 15.5}});
               }});
  d.push_back({"ic_overlay_min", [](Pen& p) {
                 p.width(3.6).line({{6, 8.5}, {12, 15.5}, {18, 8.5}});
               }});
  d.push_back({"ic_overlay_asc", [](Pen& p) {
                 p.width(3.6).line({{6.5, 17.5}, {17.5, 6.5}});
                 p.line({{10, 6.5}, {17.5, 6.5}, {17.5, 14}});
               }});
  d.push_back({"ic_overlay_desc", [](Pen& p) {
                 p.width(3.6).line({{6.5, 6.5}, {17.5, 17.5}});
                 p.line({{17.5, 10}, {17.5, 17.5}, {10, 17.5}});
               }});
  // A feeling, weather or surface the session does not have: an empty dashed ring with a dash,
  // light so that it does not read as a choice.
  d.push_back({"ic_annotation_unset_multi", [](Pen& p) {
                 p.color(kGrey).width(1.6);
                 // Twelve dashes of 15 degrees, one every 30. On radius 9 that makes gaps of about
                 // 2.36 units, of which the round caps take 1.6, so roughly 0.76 stays open; a
                 // wider stroke would close the ring.
                 for (int i = 0; i < 12; ++i)
                   p.arc({12, 12}, 9, i * 30.0 + 5, i * 30.0 + 20);
                 p.width(2).line({{9, 12}, {15, 12}});
               }});
  // Five codes in two versions for three kinds give 30 icons, named like "ic_weather_3" and
  // "ic_weather_3_multi". The closures copy code and multi, since both loop variables end before
  // anything is drawn.
  for (int code = 1; code <= 5; ++code) {
    for (bool multi : {false, true}) {
      std::string suffix = std::to_string(code) + (multi ? "_multi" : "");
      d.push_back({"ic_feeling_" + suffix, [=](Pen& p) { face(p, code, multi); }});
      d.push_back({"ic_weather_" + suffix, [=](Pen& p) { weather(p, code, multi); }});
      d.push_back({"ic_surface_" + suffix, [=](Pen& p) { surface(p, code, multi); }});
    }
  }
  // Each closure owns a copy of its code as a string, because flag compares strings. "en" has no
  // test of its own in flag; it is the last branch.
  for (const char* code : {"de", "en", "es", "fr", "it", "ja"})
    d.push_back({std::string("ic_flag_") + code + "_multi",
                 [c = std::string(code)](Pen& p) { flag(p, c); }});
  // One picture for each id from 1 to 78, whether or not sportType has a case for it. The ".png"
  // is part of the name, so a search such as emblem's has to include it.
  for (int id = 1; id <= 78; ++id)
    d.push_back({"sportType" + std::to_string(id) + ".png", [id](Pen& p) { sportType(p, id); }});
  return d;
}

// Sizes in points of the images that are no 24-point icons.
Size sizeOf(const std::string& name) {
  // Looks for pieces anywhere in the name, and the first test that matches decides, so the order
  // of the tests below matters. A new name that happens to contain one of these pieces takes its
  // size too.
  auto has = [&](const char* s) { return name.find(s) != std::string::npos; };
  if (has("_big"))
    return {35, 35};
  // All ".jpg" names that ask here get 160 by 120, even if a later piece fits as well: a name with
  // "img_settings" and ".jpg" would stop at this test. Landscapes, story scenes and emblems give
  // their own sizes and do not ask.
  if (has(".jpg") || has("img_error") || has("img_routes_") || has("img_empty") ||
      has("img_startup") || has("img_friends"))
    return {160, 120};
  if (has("img_settings") || has("img_casio") || has("img_pebble") || has("img_hitoe") ||
      has("img_rudovo") || has("_logo") || has("-logo") || has("img_sharing"))
    return {80, 80};
  if (has("img_ptr_frame"))
    return {30, 30};
  // Tests the start of the name, not any place in it. "ic_overlay_avg" is a sign and gets 12
  // points, while "ic_values_speed_overlay" is a base and falls through to 24.
  if (name.starts_with("ic_overlay_"))  // the statistic signs: half an icon
    return {12, 12};
  // The ordinary icon, where one grid unit is one point. The "sportType" names end here too, as
  // ".png" is not among the pieces tested.
  return {24, 24};
}

// A 24-unit drawing in the middle of a light rounded square.
void tile(Context& c, void (*draw)(Pen&)) {
  // On an 80-point tile the corners have a radius of 10 and the drawing gets the middle 48 points,
  // from 16 to 64. That is a scale of 2, so the usual stroke is 4 points wide. The ground is
  // filled before the pen is made, while the context still measures in points.
  Size s = c.size();
  c.setFillColor(kLight);
  c.fill(Path::withRoundedRect(Rect(Point{0, 0}, s), s.width / 8));
  Pen p(c, Rect(s.width / 5, s.height / 5, s.width * 3 / 5, s.height * 3 / 5), 24);
  draw(p);
}

// A named line drawing in white, large, on a field of colour: the tour's and the
// advantage pages' pictures (the screens cut them round).
Icon emblem(const std::string& name, Size size, Color field, const std::string& drawing) {
  // Returns the icon with a closure that holds copies of the colour and of the drawing's name,
  // because the picture is drawn after this call has ended. The size given here is what the
  // context later reports.
  return {
      name, size, [=](Context& c) {
        c.setFillColor(field);
        c.fillRect(Rect(Point{0, 0}, c.size()));
        // A lighter disc behind the drawing gives the flat field some depth.
        c.setFillColor(Color::rgba(1, 1, 1, 0.14));
        // Sizes follow the shorter side, so wide pictures keep a round disc and an unstretched
        // drawing. At 180 by 180 the disc has a radius of 64.8 and the drawing a side of 75.6,
        // well inside it.
        double r = std::min(c.size().width, c.size().height) * 0.36;
        c.fillEllipseInRect(Rect(c.size().width / 2 - r, c.size().height / 2 - r, 2 * r, 2 * r));
        // Finds the drawing by its full name in a freshly built list. If no name matches, the
        // picture keeps just its field and disc.
        for (auto& [n, draw] : drawings())
          if (n == drawing) {
            double side = std::min(c.size().width, c.size().height) * 0.42;
            Pen p(c, Rect((c.size().width - side) / 2, (c.size().height - side) / 2, side, side),
                  24);
            // Replaces the ink the pen starts with. A drawing that sets colours of its own would
            // keep them, so the ones named in the calls to emblem are those that set none.
            p.color(kWhite);
            draw(p);
          }
      }};
}

// The tour's landscape at dusk, as four layers that slide at their own speeds (the
// wider, the faster), and the launch images in the same sky.
const Color kNight = Color::fromRgbHex(0x0f2440);
const Color kDusk = Color::fromRgbHex(0x2a5d8f);
const Color kGlow = Color::fromRgbHex(0xe8a26a);

// Fills the ground under a jagged line. The peaks are fractions of the picture, with smaller y
// higher up, and the outline is closed along the bottom edge. The list should start at x = 0 and
// end at x = 1, or the sides slope down to the corners.
void ridge(Context& c, const std::vector<Point>& peaks, Color colour) {
  Size s = c.size();
  Path p;
  p.moveTo(Point{0, s.height});
  for (Point q : peaks)
    p.lineTo(Point{q.x * s.width, q.y * s.height});
  p.lineTo(Point{s.width, s.height});
  p.closeSubpath();
  c.setFillColor(colour);
  c.fill(p);
}

// Fills the ground below a wavy edge. Both top and wave are fractions of the height, top being the
// edge's middle level measured from the upper side.
void hills(Context& c, double top, double wave, Color colour) {
  Size s = c.size();
  Path p;
  p.moveTo(Point{0, s.height});
  p.lineTo(Point{0, top * s.height});
  const int humps = 4;
  // Four arches of equal width, in turn above and below the middle level. A cubic curve reaches
  // three quarters of its control points' offset, so with top 0.34 and wave 0.05 on a height of
  // 340 the level is 115.6, the offset 17 and the crest 12.75 above. Neighbouring arches leave and
  // arrive at the same slope, so the edge has no kinks.
  for (int i = 0; i < humps; ++i) {
    double x0 = s.width * i / humps, x1 = s.width * (i + 1) / humps;
    double dip = (i % 2 ? wave : -wave) * s.height;
    p.curveTo(Point{x0 + (x1 - x0) / 3, top * s.height + dip},
              Point{x0 + 2 * (x1 - x0) / 3, top * s.height + dip}, Point{x1, top * s.height});
  }
  p.lineTo(Point{s.width, s.height});
  p.closeSubpath();
  c.setFillColor(colour);
  c.fill(p);
}

// Behind the tracker alert's texts: a deep field, and a light foot where its header sets dark
// text (its bottom fifth).
void trackerField(Context& c) {
  const Size s = c.size();
  c.setFillColor(Color::fromRgbHex(0x1565c0));
  c.fillRect(Rect(0, 0, s.width, s.height));
  c.setFillColor(Color::rgba(1, 1, 1, 0.12));
  // The disc lies at two fifths of the height. On a 120-point picture it is 72 points across and
  // centred at y = 48, behind the devices that the alert pictures then draw.
  const double r = s.height * 0.3;
  c.fillEllipseInRect(Rect(s.width / 2 - r, s.height * 0.4 - r, 2 * r, 2 * r));
  // Layers of light from ever lower edges: a smooth fade, no bands.
  const int steps = 24;
  c.setFillColor(kLight.withAlphaComponent(0.2));
  // Each strip starts a little lower than the one before and runs to the bottom, so they pile up:
  // where k strips overlap the light covers 1 - 0.8^k. With all 24 that is about 99.5 percent, so
  // the solid foot that follows starts without a visible edge.
  for (int i = 0; i < steps; ++i) {
    const double y = s.height * (0.70 + 0.08 * double(i) / steps);
    c.fillRect(Rect(0, y, s.width, s.height - y));
  }
  c.setFillColor(kLight);
  c.fillRect(Rect(0, s.height * 0.78, s.width, s.height * 0.22));
}

// The promotion card's field: deep all the way down under the card's tracker, white texts and
// button, with a soft glow behind the tracker. No light foot: the card is taller or shorter by
// screen, and a band across it would cut through its texts.
void trackerCardField(Context& c) {
  const Size s = c.size();
  // The colour runs from top to bottom and the two flags extend it past both ends, so no strip
  // stays unpainted whatever height the card's picture is drawn at.
  c.drawLinearGradient({{Color::fromRgbHex(0x1565c0), Color::fromRgbHex(0x0d47a1)}, {0, 1}},
                       {0, 0}, {0, s.height},
                       kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation);
  const double r = s.height * 0.3;
  // Even up to 60 percent of the radius and then fading out. Both stops are the same white and
  // differ in their alpha, so the glow thins without turning dark at its rim.
  c.drawRadialGradient({{Color::rgba(1, 1, 1, 0.14), Color::rgba(1, 1, 1, 0)}, {0.6, 1}},
                       {s.width / 2, s.height * 0.4}, 0, {s.width / 2, s.height * 0.4}, r, 0);
}

void addLandscape(std::vector<Icon>& out) {
  // Night at the top, dusk at 55 percent of the height and the warm glow at 80 percent, where the
  // hills of the other pictures begin to cover it. Shared by the sky layer and by the launch
  // pictures, which copy it into their own closures.
  auto sky = [](Context& c) {
    c.drawLinearGradient({{kNight, kDusk, kGlow}, {0, 0.55, 0.8}}, {0, 0}, {0, c.size().height},
                         kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation);
  };
  out.push_back({"img_bg_sky.jpg", {600, 960}, sky});
  // This layer and the two after it paint no ground of their own, so the sky can show through
  // wherever they draw nothing.
  out.push_back({"img_bg_light", {640, 568}, [](Context& c) {
                   Size s = c.size();
                   // The last light over the horizon, and a few clouds.
                   c.drawRadialGradient(
                       {{Color::rgba(1, 0.85, 0.6, 0.55), Color::rgba(1, 0.85, 0.6, 0)}, {0, 1}},
                       {s.width * 0.62, s.height * 0.86}, 0, {s.width * 0.62, s.height * 0.86},
                       s.height * 0.42, 0);
                   c.setFillColor(Color::rgba(1, 1, 1, 0.16));
                   for (auto [x, y, w] :
                        {std::tuple{0.1, 0.16, 0.26}, {0.48, 0.08, 0.2}, {0.76, 0.22, 0.28}}) {
                     // A cloud is two flat ellipses, the second half as wide and set a little
                     // higher. The first is 0.26 · 640 = 166.4 points wide and 0.22 of that, 36.6,
                     // high. Where the two overlap the faint white doubles, which gives the cloud
                     // a brighter core.
                     double cw = w * s.width, ch = cw * 0.22;
                     c.fillEllipseInRect(Rect(x * s.width, y * s.height, cw, ch));
                     c.fillEllipseInRect(Rect(x * s.width + cw * 0.2, y * s.height - ch * 0.45,
                                              cw * 0.5, ch * 1.1));
                   }
                 }});
  out.push_back({"img_bg_back", {720, 400}, [](Context& c) {
                   // The farther range comes first, higher up and in a paler blue; the nearer one
                   // is laid over it, lower and darker. Swapping the calls would hide the near
                   // range's crest behind the far one.
                   ridge(c,
                         {{0, 0.42},
                          {0.1, 0.3},
                          {0.2, 0.38},
                          {0.33, 0.22},
                          {0.45, 0.36},
                          {0.58, 0.26},
                          {0.7, 0.4},
                          {0.82, 0.28},
                          {0.92, 0.36},
                          {1, 0.3}},
                         Color::fromRgbHex(0x4d6b8a));
                   ridge(c,
                         {{0, 0.55},
                          {0.14, 0.44},
                          {0.27, 0.52},
                          {0.4, 0.4},
                          {0.52, 0.5},
                          {0.66, 0.42},
                          {0.8, 0.54},
                          {0.9, 0.46},
                          {1, 0.52}},
                         Color::fromRgbHex(0x2f4a66));
                 }});
  out.push_back({"img_bg_front", {820, 340}, [](Context& c) {
                   hills(c, 0.34, 0.05, Color::fromRgbHex(0x24453a));
                   hills(c, 0.52, 0.06, Color::fromRgbHex(0x16302a));
                 }});
  // The launch picture: the tour's sky, its dark hills along the foot (the start screen's light
  // try-out button lies there) and the mark where the start screen shows its logo (80 points,
  // centred 85 points from the top), so the start-up hands over without a jump.
  auto ground = [sky](Context& c) {
    // Sky first, then two gentle rows of hills at 86 and 91 percent of the height, the darker in
    // front. It is a closure of its own because one launch picture uses it without the mark.
    sky(c);
    hills(c, 0.86, 0.015, Color::fromRgbHex(0x24453a));
    hills(c, 0.91, 0.015, Color::fromRgbHex(0x16302a));
  };
  auto launch = [ground](Context& c) {
    ground(c);
    Size s = c.size();
    double side = 80;
    // Measured in points from the top, not in fractions, so the mark is 80 points large and spans
    // y = 45 to 125 on each of the launch sizes. Across, it is centred: from 120 to 200 on a width
    // of 320.
    Pen p(c, Rect((s.width - side) / 2, 85 - side / 2, side, side), 24);
    for (auto& [n, draw] : drawings())
      if (n == "ic_kestravon")
        draw(p);
  };
  out.push_back({"LaunchImage", {320, 480}, launch});
  for (auto [name, size] : {std::pair{"LaunchImage-568h", Size{320, 568}},
                            {"LaunchImage-800-667h", Size{375, 667}},
                            {"LaunchImage-800-Portrait-736h", Size{414, 736}}})
    out.push_back({name, size, launch});
  // Only the login screens take this one, stretched to taller screens, under their own logo:
  // a mark of its own would stand beside that logo.
  out.push_back({"LaunchImage-700-568h", {320, 568}, ground});
  out.push_back(emblem("img_tour_01.jpg", {180, 180}, kBlue, "sportType1.png"));
  // The promotion card sets its own large tracker over the plain field; the start alert's
  // picture carries the tracker itself.
  out.push_back({"img_tarvo_card_field.jpg", {160, 120}, trackerCardField});
  // The rate dialog's header, its middle band blurred under the thanks.
  out.push_back(
      emblem("img_rating.jpg", {288, 350}, Color::fromRgbHex(0xffcc80), "ic_rating_star"));
  out.push_back(emblem("img_tour_02.jpg", {180, 180}, kOrange, "ic_live_tracking"));
  out.push_back(emblem("img_tour_03.jpg", {180, 180}, kGreen, "ic_statistics"));
  out.push_back(emblem("img_advantage_1.jpg", {240, 180}, kBlue, "ic_friends"));
  out.push_back(
      emblem("img_advantage_2.jpg", {240, 180}, Color::fromRgbHex(0x00897b), "ic_statistics"));
  out.push_back(
      emblem("img_advantage_3.jpg", {240, 180}, Color::fromRgbHex(0x5e35b1), "ic_other_apps"));
}

// The stories' pictures: a sky, a landscape and a silhouette fitting each story's theme,
// drawn in fractions of the picture so that one scene serves every size the screens show.
struct Scene {
  // A reference to the context beside a copy of its size. A scene is made at the start of a
  // drawing function and lives no longer than that call.
  Context& c;
  Size s;
  explicit Scene(Context& ctx) : c(ctx), s(ctx.size()) {}
  // Fractions of the picture to points: at(0.3, 0.27) on 375 by 210 is (112.5, 56.7). Positions go
  // through here, while sizes of figures go through h.
  Point at(double x, double y) const { return Point{x * s.width, y * s.height}; }
  // Lengths of figures follow the height, so they keep their shape at any width.
  double h(double f) const { return f * s.height; }

  void sky(std::initializer_list<Color> colours, std::initializer_list<double> stops) {
    c.drawLinearGradient({colours, stops}, {0, 0}, {0, s.height},
                         kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation);
  }
  void glow(Point centre, double radius, Color colour) {
    // Fades to the same colour with no alpha rather than to a general transparent one, so the hue
    // holds out to the rim. Nothing is painted beyond the radius, which is in points.
    Color clear = colour.withAlphaComponent(0);
    c.drawRadialGradient({{colour, clear}, {0, 1}}, centre, 0, centre, radius, 0);
  }
  void disc(Point centre, double radius, Color colour) {
    c.setFillColor(colour);
    c.fillEllipseInRect(Rect(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius));
  }
  void stars(int count, double below, unsigned seed) {
    for (int i = 0; i < count; ++i) {
      // A small generator whose unsigned arithmetic wraps by rule, so a seed gives the same stars
      // on each drawing. The bits above the lowest eight are used, as low bits repeat quickly in
      // such a generator. Seed 7 becomes 3429651764; shifted and cut to three digits that is 77,
      // so the first star is at x = 0.077.
      seed = seed * 1103515245u + 12345u;
      double x = ((seed >> 8) % 1000) / 1000.0;
      seed = seed * 1103515245u + 12345u;
      double y = ((seed >> 8) % 1000) / 1000.0 * below;
      // Radii of 0.5, 0.85 or 1.2 points, whatever the picture's size. With the three steps of
      // brightness on the next line the sky does not look stamped.
      double r = 0.5 + ((seed >> 4) % 3) * 0.35;
      disc(at(x, y), r, Color::rgba(1, 1, 1, 0.55 + 0.15 * (i % 3)));
    }
  }
  void fill(const std::vector<Point>& outline, Color colour) {
    Path p;
    // The outline needs at least one point, as the front of an empty vector may not be read.
    // Points are in picture coordinates, usually made with at, and the last one is joined to the
    // first.
    p.moveTo(outline.front());
    for (size_t i = 1; i < outline.size(); ++i)
      p.lineTo(outline[i]);
    p.closeSubpath();
    c.setFillColor(colour);
    c.fill(p);
  }
  // Limbs as round-capped strokes in the silhouette's colour.
  void limbs(const std::vector<std::vector<Point>>& lines, double width, Color colour) {
    c.setStrokeColor(colour);
    c.setLineWidth(width);
    c.setLineCap(LineCap::Round);
    c.setLineJoin(LineJoin::Round);
    // Each inner list is one bent limb, stroked separately so that it gets round ends. No list may
    // be empty, for the same reason as in fill.
    for (const auto& l : lines) {
      Path p;
      p.moveTo(l.front());
      for (size_t i = 1; i < l.size(); ++i)
        p.lineTo(l[i]);
      c.stroke(p);
    }
  }
};

// A runner in stride, facing right; (x, y) is the ground under the body, unit the height.
void runner(Scene& sc, Point foot, double unit, Color colour) {
  // Places points relative to the foot in fractions of the figure's height, with dy counted
  // upwards, so it is subtracted. For a height of 42 and a foot at (45, 119.7), the head's centre
  // is at (45 + 5.04, 119.7 - 37.8) = (50.04, 81.9). It overloads the line icon of the same name,
  // which takes a Pen.
  auto q = [&](double dx, double dy) { return Point{foot.x + dx * unit, foot.y - dy * unit}; };
  sc.disc(q(0.12, 0.9), unit * 0.085, colour);
  sc.limbs({{q(0.07, 0.78), q(-0.02, 0.47)},                   // body
            {q(0.05, 0.72), q(0.17, 0.6), q(0.27, 0.68)},      // front arm
            {q(0.05, 0.72), q(-0.08, 0.62), q(-0.15, 0.5)},    // back arm
            {q(-0.02, 0.47), q(0.13, 0.3), q(0.1, 0.05)},      // front leg
            {q(-0.02, 0.47), q(-0.1, 0.26), q(-0.28, 0.18)}},  // back leg
           unit * 0.075, colour);
}

// A storm over the coast, the lighthouse on the cliff and a runner on the coast path.
void adventureScene(Context& c) {
  Scene sc(c);
  // The scene is painted from back to front: sky, clouds, sea, boat, beam, cliff, tower, runner.
  // Most colours are opaque, so moving a step changes what hides what.
  sc.sky({Color::fromRgbHex(0x1c2733), Color::fromRgbHex(0x3f5a66), Color::fromRgbHex(0xc9b48a)},
         {0, 0.55, 0.72});
  // Storm clouds rolling in.
  for (auto [x, y, r] : {std::tuple{0.1, 0.05, 0.22},
                         {0.3, 0.0, 0.26},
                         {0.55, 0.06, 0.24},
                         {0.8, 0.0, 0.28},
                         {0.97, 0.1, 0.2}})
    sc.disc(sc.at(x, y), sc.h(r), Color::rgba(0.08, 0.1, 0.13, 0.55));
  // The sea, with a few light crests.
  sc.fill({sc.at(0, 1), sc.at(0, 0.7), sc.at(1, 0.7), sc.at(1, 1)}, Color::fromRgbHex(0x24454f));
  // Short flat bars whose length follows the width and whose thickness follows the height, 0.012
  // of it, about 2.5 points on a 210-point picture.
  c.setFillColor(Color::rgba(0.85, 0.92, 0.9, 0.35));
  for (auto [x, y, w] :
       {std::tuple{0.55, 0.76, 0.08}, {0.72, 0.82, 0.1}, {0.86, 0.74, 0.06}, {0.62, 0.9, 0.07}})
    c.fillRect(Rect(sc.at(x, y).x, sc.at(x, y).y, sc.s.width * w, sc.h(0.012)));
  // A fishing boat heading home.
  const Color ink = Color::fromRgbHex(0x101820);
  sc.fill({sc.at(0.78, 0.69), sc.at(0.86, 0.69), sc.at(0.845, 0.72), sc.at(0.795, 0.72)}, ink);
  sc.fill({sc.at(0.815, 0.69), sc.at(0.815, 0.6), sc.at(0.845, 0.69)}, ink);
  // The beam of the lighthouse across the storm.
  const Point lamp = sc.at(0.3, 0.27);
  c.saveGState();
  Path beam;
  // The beam is a triangle that widens from the lamp to the right edge, where it spans 12 to 36
  // percent of the height. It comes before the tower, so the lamp room later covers its narrow
  // end.
  beam.moveTo(lamp);
  beam.lineTo(sc.at(1, 0.12));
  beam.lineTo(sc.at(1, 0.36));
  beam.closeSubpath();
  c.setFillColor(Color::rgba(1, 0.93, 0.7, 0.22));
  c.fill(beam);
  c.restoreGState();
  sc.glow(lamp, sc.h(0.16), Color::rgba(1, 0.9, 0.6, 0.8));
  // The cliff and the tower on it.
  sc.fill({sc.at(0, 1), sc.at(0, 0.56), sc.at(0.2, 0.58), sc.at(0.36, 0.6), sc.at(0.44, 0.7),
           sc.at(0.48, 0.84), sc.at(0.52, 1)},
          Color::fromRgbHex(0x1a252d));
  // Half widths of the tower are fractions of the picture's height, so the tower keeps its shape
  // in both the 210- and the 180-point picture. In the lines below at is called for its y alone,
  // and the x given there does not matter.
  const double x = lamp.x, unit = sc.h(1);
  // The walls taper from 0.05 to 0.032 of the height. Their foot at 0.6 is a touch below the
  // cliff's edge, which is at about 0.59 there, so no gap shows under the tower.
  sc.fill({{x - unit * 0.05, sc.at(0, 0.6).y},
           {x - unit * 0.032, sc.at(0, 0.31).y},
           {x + unit * 0.032, sc.at(0, 0.31).y},
           {x + unit * 0.05, sc.at(0, 0.6).y}},
          ink);
  // The lamp room, from 0.24 to 0.30, encloses the lamp's height of 0.27, so the beam and the glow
  // seem to come from it.
  sc.fill({{x - unit * 0.03, sc.at(0, 0.3).y},
           {x - unit * 0.03, sc.at(0, 0.24).y},
           {x + unit * 0.03, sc.at(0, 0.24).y},
           {x + unit * 0.03, sc.at(0, 0.3).y}},
          Color::fromRgbHex(0xffe7a8));
  sc.fill({{x - unit * 0.045, sc.at(0, 0.24).y},
           {x, sc.at(0, 0.17).y},
           {x + unit * 0.045, sc.at(0, 0.24).y}},
          ink);
  // The feet are at 0.57 of the height, which is where the cliff's edge runs at x = 0.12; a change
  // of the cliff's outline has to move the runner as well.
  runner(sc, sc.at(0.12, 0.57), sc.h(0.2), ink);
}

// A dragon in flight, facing left; centre and wingspan in points.
void dragon(Scene& sc, Point centre, double span, Color colour) {
  // Offsets are fractions of the wingspan and dy counts downwards here, unlike in the runner's
  // helper. Raised parts therefore have negative dy.
  auto q = [&](double dx, double dy) { return Point{centre.x + dx * span, centre.y + dy * span}; };
  Path body;
  // One closed outline: along the back from the snout to the tip of the tail at (0.5, -0.12), then
  // along the belly to the snout again. The distance between the two edges is the body's
  // thickness.
  body.moveTo(q(-0.42, -0.02));  // snout
  body.quadCurveTo(q(-0.3, -0.08), q(-0.2, -0.02));
  body.quadCurveTo(q(0.0, 0.04), q(0.2, 0.02));
  body.quadCurveTo(q(0.38, 0.0), q(0.5, -0.12));  // tail up
  body.quadCurveTo(q(0.4, 0.06), q(0.2, 0.07));
  body.quadCurveTo(q(0.0, 0.1), q(-0.2, 0.03));
  body.quadCurveTo(q(-0.3, 0.02), q(-0.42, -0.02));
  body.closeSubpath();
  sc.c.setFillColor(colour);
  sc.c.fill(body);
  // Two wings raised, with ragged trailing edges.
  sc.fill({q(-0.1, 0.0), q(-0.2, -0.3), q(0.05, -0.42), q(0.02, -0.3), q(0.1, -0.3), q(0.06, -0.18),
           q(0.14, -0.16), q(0.08, 0.02)},
          colour);
  sc.fill({q(-0.02, 0.02), q(0.12, -0.22), q(0.3, -0.28), q(0.24, -0.18), q(0.3, -0.14),
           q(0.2, -0.08), q(0.14, 0.04)},
          colour);
}

void fantasyScene(Context& c) {
  Scene sc(c);
  sc.sky({Color::fromRgbHex(0x0d0b2e), Color::fromRgbHex(0x2b1f5c), Color::fromRgbHex(0x6b4a8f)},
         {0, 0.6, 1});
  // Seventy stars in the upper 70 percent of the sky, from a fixed seed. They come before the
  // moon, which then covers those that fall behind it.
  sc.stars(70, 0.7, 7);
  sc.glow(sc.at(0.74, 0.3), sc.h(0.42), Color::rgba(0.85, 0.85, 1, 0.45));
  sc.disc(sc.at(0.74, 0.3), sc.h(0.15), Color::fromRgbHex(0xf1eedc));
  sc.disc(sc.at(0.71, 0.26), sc.h(0.03), Color::rgba(0.8, 0.78, 0.7, 0.5));
  sc.disc(sc.at(0.77, 0.35), sc.h(0.022), Color::rgba(0.8, 0.78, 0.7, 0.5));
  // Placed almost on the moon's centre and much darker than it, so the dragon stands out as a
  // silhouette against the bright disc.
  dragon(sc, sc.at(0.72, 0.34), sc.h(0.36), Color::fromRgbHex(0x140f30));
  const Color hill = Color::fromRgbHex(0x1d1640), ink = Color::fromRgbHex(0x0c0920);
  sc.fill({sc.at(0, 1), sc.at(0, 0.8), sc.at(0.2, 0.74), sc.at(0.45, 0.7), sc.at(0.7, 0.78),
           sc.at(1, 0.72), sc.at(1, 1)},
          hill);
  // A castle on the hill: a keep between two towers with pointed roofs.
  const double base = 0.72, w = sc.s.width, unit = sc.h(0.8);
  // Castle coordinates: x runs from 30 percent of the width and y upwards from the base line, both
  // in units of 0.8 of the picture's height, so the castle does not stretch with the width. On 375
  // by 210 a unit is 168 points, x(0) is 112.5 and y(0.3) is 151.2 - 50.4 = 100.8.
  auto x = [&](double f) { return 0.3 * w + f * unit; };
  auto y = [&](double f) { return base * sc.s.height - f * unit; };
  // The keep's outline, with two raised battlements between 0.3 and 0.33 along its top.
  sc.fill({{x(0.0), y(0)},
           {x(0.0), y(0.3)},
           {x(0.05), y(0.3)},
           {x(0.05), y(0.33)},
           {x(0.09), y(0.33)},
           {x(0.09), y(0.3)},
           {x(0.13), y(0.3)},
           {x(0.13), y(0.33)},
           {x(0.17), y(0.33)},
           {x(0.17), y(0.3)},
           {x(0.22), y(0.3)},
           {x(0.22), y(0)}},
          ink);
  // The towers are 0.1 wide and stand flush against the keep, which spans 0 to 0.22. Their roofs
  // overhang by 0.015 on both sides.
  for (double t : {-0.1, 0.22}) {
    sc.fill({{x(t), y(0)}, {x(t), y(0.42)}, {x(t + 0.1), y(0.42)}, {x(t + 0.1), y(0)}}, ink);
    sc.fill({{x(t - 0.015), y(0.42)}, {x(t + 0.05), y(0.58)}, {x(t + 0.115), y(0.42)}}, ink);
  }
  sc.fill({{x(0.08), y(0.3)}, {x(0.08), y(0.46)}, {x(0.14), y(0.46)}, {x(0.14), y(0.3)}}, ink);
  sc.fill({{x(0.07), y(0.46)}, {x(0.11), y(0.62)}, {x(0.15), y(0.46)}}, ink);
  const Color lit = Color::fromRgbHex(0xffc861);
  // One window in each tower, one in the turret and one in the keep. They are given in castle
  // coordinates by their lower left corner, as y counts upwards there, and have to come after the
  // walls.
  for (auto [fx, fy] : {std::pair{-0.065, 0.3}, {0.255, 0.3}, {0.095, 0.38}, {0.1, 0.16}})
    sc.fill({{x(fx), y(fy)},
             {x(fx), y(fy + 0.05)},
             {x(fx + 0.025), y(fy + 0.05)},
             {x(fx + 0.025), y(fy)}},
            lit);
  // A lake below the hill holds the moon's light.
  sc.fill({sc.at(0, 1), sc.at(0, 0.86), sc.at(1, 0.86), sc.at(1, 1)}, Color::fromRgbHex(0x3b3170));
  c.setFillColor(Color::rgba(0.95, 0.93, 0.85, 0.45));
  // Four bars under the moon, 3 percent of the height apart, that shrink from 16 to 7 percent of
  // the width. Each second one is shifted slightly, which makes the reflection ripple.
  for (int i = 0; i < 4; ++i)
    c.fillRect(Rect(sc.at(0.66 + 0.02 * (i % 2), 0).x, sc.at(0, 0.88 + 0.03 * i).y,
                    sc.s.width * (0.16 - 0.03 * i), sc.h(0.012)));
  sc.fill({sc.at(0, 0.9), sc.at(0, 0.84), sc.at(0.2, 0.82), sc.at(0.4, 0.86), sc.at(0.5, 0.9)},
          ink);
}

void motivationScene(Context& c) {
  Scene sc(c);
  sc.sky({Color::fromRgbHex(0x3b2a6b), Color::fromRgbHex(0xd8576b), Color::fromRgbHex(0xffc46b)},
         {0, 0.5, 0.85});
  // The sun's centre at 0.8 lies below the hills' edge, which is near 0.78 there. The hills are
  // painted after it and hide its lower half, so it seems to rise.
  sc.glow(sc.at(0.62, 0.8), sc.h(0.8), Color::rgba(1, 0.9, 0.55, 0.75));
  sc.disc(sc.at(0.62, 0.8), sc.h(0.2), Color::fromRgbHex(0xfff0c2));
  sc.fill({sc.at(0, 1), sc.at(0, 0.78), sc.at(0.25, 0.72), sc.at(0.5, 0.8), sc.at(0.8, 0.74),
           sc.at(1, 0.8), sc.at(1, 1)},
          Color::fromRgbHex(0x7a3b5e));
  // The crest the runner tops, and the runner against the rising sun.
  const Color ink = Color::fromRgbHex(0x2a1433);
  Path crest;
  // The two curves meet at (0.6, 0.84) with the control points beside the join at the same height,
  // so the top is level and smooth. The runner's foot, at 0.85 under x = 0.6, stands right there.
  crest.moveTo(sc.at(0, 1));
  crest.lineTo(sc.at(0, 0.95));
  crest.curveTo(sc.at(0.3, 0.95), sc.at(0.45, 0.84), sc.at(0.6, 0.84));
  crest.curveTo(sc.at(0.75, 0.84), sc.at(0.85, 0.93), sc.at(1, 0.94));
  crest.lineTo(sc.at(1, 1));
  crest.closeSubpath();
  c.setFillColor(Color::fromRgbHex(0x5a2a4e));
  c.fill(crest);
  runner(sc, sc.at(0.6, 0.85), sc.h(0.36), ink);
}

void travelScene(Context& c) {
  Scene sc(c);
  sc.sky({Color::fromRgbHex(0x1f3b73), Color::fromRgbHex(0x6f7fb8), Color::fromRgbHex(0xf4b183)},
         {0, 0.55, 0.9});
  sc.stars(18, 0.3, 11);
  sc.glow(sc.at(0.2, 0.75), sc.h(0.6), Color::rgba(1, 0.75, 0.55, 0.5));
  // An aeroplane's trail across the sky.
  c.setStrokeColor(Color::rgba(1, 1, 1, 0.55));
  c.setLineWidth(sc.h(0.012));
  c.setLineCap(LineCap::Round);
  Path trail;
  // The trail ends at x = 0.78, which is where the aeroplane's tail begins: on 375 points that is
  // 292.5, and the tail is at 300 - 0.6 · 12.6, about 292.4.
  trail.moveTo(sc.at(0.05, 0.36));
  trail.quadCurveTo(sc.at(0.4, 0.14), sc.at(0.78, 0.12));
  c.stroke(trail);
  Point plane = sc.at(0.8, 0.12);
  const double u = sc.h(0.06);
  sc.fill({{plane.x - u * 0.6, plane.y + u * 0.05},
           {plane.x + u * 0.8, plane.y - u * 0.05},
           {plane.x + u * 0.8, plane.y + u * 0.1},
           {plane.x - u * 0.6, plane.y + u * 0.2}},
          kWhite);
  sc.fill({{plane.x, plane.y + u * 0.05},
           {plane.x - u * 0.35, plane.y + u * 0.7},
           {plane.x - u * 0.15, plane.y + u * 0.7},
           {plane.x + u * 0.35, plane.y + u * 0.05}},
          kWhite);
  // The city: towers of several heights with lit windows, and a bridge over the water.
  const Color far = Color::fromRgbHex(0x3a4a7a), near = Color::fromRgbHex(0x1b2447);
  const double ground = 0.8;
  struct Tower {
    double x, w, top;
  };
  // The far row, paler and without windows. The near row follows and covers parts of it, which
  // gives the city its depth. Both rows stand on the line at 80 percent of the height.
  for (Tower t : {Tower{0.02, 0.06, 0.52},
                  {0.09, 0.05, 0.44},
                  {0.15, 0.08, 0.6},
                  {0.25, 0.05, 0.5},
                  {0.31, 0.07, 0.38},
                  {0.4, 0.05, 0.56}})
    sc.fill(
        {sc.at(t.x, ground), sc.at(t.x, t.top), sc.at(t.x + t.w, t.top), sc.at(t.x + t.w, ground)},
        far);
  for (Tower t : {Tower{0.0, 0.07, 0.62},
                  {0.08, 0.06, 0.56},
                  {0.18, 0.05, 0.46},
                  {0.24, 0.07, 0.66},
                  {0.33, 0.06, 0.58},
                  {0.41, 0.04, 0.7}}) {
    sc.fill(
        {sc.at(t.x, ground), sc.at(t.x, t.top), sc.at(t.x + t.w, t.top), sc.at(t.x + t.w, ground)},
        near);
    // Windows on a fixed grid, lit or dark by a sum of their position, so the picture is the same
    // each time and about two thirds are lit. At (0.092, 0.68) the sum is 303.2; 303 divides by 3
    // and the window stays dark. At (0.092, 0.61) it is 281.4 and the window is lit.
    for (double wy = t.top + 0.05; wy < ground - 0.04; wy += 0.07)
      for (double wx = t.x + 0.012; wx < t.x + t.w - 0.01; wx += 0.018)
        if (static_cast<int>(wx * 997 + wy * 311) % 3)
          sc.fill({sc.at(wx, wy), sc.at(wx + 0.006, wy), sc.at(wx + 0.006, wy + 0.03),
                   sc.at(wx, wy + 0.03)},
                  Color::fromRgbHex(0xffd98a));
  }
  c.setFillColor(Color::fromRgbHex(0x2c3d6e));
  // The water reaches beyond the lower edge of the picture, where the image cuts it off. It comes
  // after the towers and before the bridge, whose pylons stand in it.
  c.fillRect(Rect(sc.at(0, ground).x, sc.at(0, ground).y, sc.s.width, sc.s.height));
  // The bridge: two pylons, hanging cables and the deck.
  const Color steel = Color::fromRgbHex(0x141a35);
  for (double px : {0.6, 0.86})
    sc.fill({sc.at(px - 0.008, 0.84), sc.at(px - 0.008, 0.42), sc.at(px + 0.008, 0.42),
             sc.at(px + 0.008, 0.84)},
            steel);
  c.setStrokeColor(steel);
  c.setLineWidth(sc.h(0.01));
  Path cable;
  cable.moveTo(sc.at(0.47, 0.72));
  // The curves meet at the tops of the pylons, (0.6, 0.42) and (0.86, 0.42). The middle one hangs
  // down to 0.25 · 0.42 + 0.5 · 0.8 + 0.25 · 0.42 = 0.61, so it stays above the deck at 0.72.
  cable.quadCurveTo(sc.at(0.53, 0.56), sc.at(0.6, 0.42));
  cable.quadCurveTo(sc.at(0.73, 0.8), sc.at(0.86, 0.42));
  cable.quadCurveTo(sc.at(0.93, 0.56), sc.at(1.0, 0.7));
  c.stroke(cable);
  sc.fill({sc.at(0.45, 0.72), sc.at(1, 0.72), sc.at(1, 0.75), sc.at(0.45, 0.75)}, steel);
  // Light on the water.
  c.setFillColor(Color::rgba(1, 0.85, 0.6, 0.35));
  for (int i = 0; i < 5; ++i)
    c.fillRect(Rect(sc.at(0.12 + 0.1 * i, 0.85 + 0.025 * (i % 3)).x,
                    sc.at(0, 0.85 + 0.025 * (i % 3)).y, sc.s.width * 0.05, sc.h(0.01)));
}

// Every story of the catalogue the app ships (and the server answers with): its list and
// screen picture, and the alert picture that also leads the session's pictures.
void addStoryPictures(std::vector<Icon>& out) {
  const std::pair<const char*, void (*)(Context&)> stories[] = {
      {"story_run_adventure_1", adventureScene},
      {"story_run_fantasy_1", fantasyScene},
      {"story_run_motivation_1", motivationScene},
      {"story_run_travel_1", travelScene},
  };
  // Enters each scene twice, at two heights, with the same function. That works because the scenes
  // take their measures from the context's size and not from fixed points.
  for (auto [key, scene] : stories) {
    // As wide as the screen: the list and the story's header cut it to their height.
    out.push_back({std::string("img_") + key + ".jpg", {375, 210}, scene});
    // As the pictures strip shows it, 180 points high across the screen.
    out.push_back({std::string("img_") + key + "_alert.jpg", {375, 180}, scene});
  }
}

// Pictures that are no line icons: backgrounds, fields, sliders, the pull-to-refresh
// frames, the default avatars.
void addFills(std::vector<Icon>& out) {
  // Appends to the caller's list. The name and the closure are moved into it, since both were
  // passed by value and are not needed here afterwards.
  auto add = [&](std::string name, Size size, std::function<void(Context&)> draw) {
    out.push_back({std::move(name), size, std::move(draw)});
  };
  // Makes a drawing function rather than drawing at once. The inner closure keeps its own copies
  // of the two colours, as the parameters end with this call.
  auto gradient = [](Color top, Color bottom) {
    return [=](Context& c) {
      c.drawLinearGradient({{top, bottom}, {}}, {0, 0}, {0, c.size().height},
                           kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation);
    };
  };
  add("img_valley_blurred", {320, 568},
      gradient(Color::fromRgbHex(0x6d8f6a), Color::fromRgbHex(0xc9d8c4)));
  // The header of the network alert, as wide as the alert: a cloud struck
  // through on a light field.
  add("img_error_alert.jpg", {270, 120}, [](Context& c) {
    c.setFillColor(kLight);
    c.fillRect(Rect(0, 0, 270, 120));
    // A 72-point square in the middle of the 270 by 120 header, as (270 - 72) / 2 = 99 and (120 -
    // 72) / 2 = 24. A grid unit is 3 points there. The sizes are fixed, so a change of the image's
    // size means changing the numbers here too.
    Pen p(c, Rect(99, 24, 72, 72), 24);
    p.color(kBlue);
    cloud(p, {3, 5}, false);
    p.color(kRed).line({{3, 3}, {21, 21}});
  });
  // A rounded frame made to be stretched by its cap insets.
  add("box_stretch", {20, 20}, [](Context& c) {
    c.setFillColor(kWhite);
    // The half-point inset puts the 1-point outline exactly on the outermost point of the image, 0
    // to 1, instead of losing half of it past the edge.
    c.fill(Path::withRoundedRect(Rect(0.5, 0.5, 19, 19), 4));
    c.setStrokeColor(Color::fromRgbHex(0xccd0d0));
    c.setLineWidth(1);
    c.stroke(Path::withRoundedRect(Rect(0.5, 0.5, 19, 19), 4));
  });
  add("img_shineMask", {60, 60}, [](Context& c) {
    // White that fades in and out again from left to right, with its full strength in the middle;
    // from top to bottom it does not change.
    c.drawLinearGradient(
        {{Color::rgba(1, 1, 1, 0), Color::rgba(1, 1, 1, 1), Color::rgba(1, 1, 1, 0)}, {}}, {0, 0},
        {60, 0}, 0);
  });
  add("music_trackBg.png", {30, 30}, [](Context& c) {
    c.setFillColor(Color::rgba(0, 0, 0, 0.25));
    c.fill(Path::withRoundedRect(Rect(0, 11, 30, 8), 4));
  });
  add("img_input_field", {30, 30}, [](Context& c) {
    c.setFillColor(kWhite);
    // Corners within the 4-point caps the fields stretch it by.
    c.fill(Path::withRoundedRect(Rect(0.5, 0.5, 29, 29), 3.5));
    c.setStrokeColor(Color::fromRgbHex(0xc7c7cc));
    c.setLineWidth(1);
    // Same rectangle as the fill, so the outline sits on its edge. The corners end 0.5 + 3.5 = 4
    // points from the image's side, just within the part that is not stretched.
    c.stroke(Path::withRoundedRect(Rect(0.5, 0.5, 29, 29), 3.5));
  });
  add("img_rangeslider_background", {20, 6}, [](Context& c) {
    c.setFillColor(Color::fromRgbHex(0xd1d1d6));
    c.fill(Path::withRoundedRect(Rect(0, 1, 20, 4), 2));
  });
  add("img_rangeslider_highlight", {20, 6}, [](Context& c) {
    // Same bar as the background in another colour, so that it covers it exactly when one is laid
    // over the other.
    c.setFillColor(kBlue);
    c.fill(Path::withRoundedRect(Rect(0, 1, 20, 4), 2));
  });
  add("img_rangeslider_handle", {28, 28}, [](Context& c) {
    // The faint disc lies one point lower than the white one and is drawn first, so a thin
    // crescent of it shows below as a shadow.
    c.setFillColor(Color::rgba(0, 0, 0, 0.15));
    c.fillEllipseInRect(Rect(1, 2, 26, 26));
    c.setFillColor(kWhite);
    c.fillEllipseInRect(Rect(1, 1, 26, 26));
    c.setStrokeColor(Color::fromRgbHex(0xc7c7cc));
    c.setLineWidth(0.5);
    c.strokeEllipseInRect(Rect(1, 1, 26, 26));
  });
  add("img_transparent_navbar_button", {30, 30}, [](Context& c) {
    c.setFillColor(Color::rgba(0, 0, 0, 0.3));
    c.fill(Path::withRoundedRect(Rect(0, 0, 30, 30), 6));
  });
  add("img_transparent_navbar_back_button", {30, 30}, [](Context& c) {
    c.setFillColor(Color::rgba(0, 0, 0, 0.3));
    c.fill(Path::withRoundedRect(Rect(0, 0, 30, 30), 6));
    // Thirty units on a 30-point image, so a unit is a point here. The arrow reaches from x = 6 to
    // 12 and its stroke to 13.
    Pen p(c, 30);
    // Inside the left cap (15 points) the screens stretch it by.
    p.color(kWhite).line({{12, 8}, {6, 15}, {12, 22}});
  });
  // The two watches the app pairs with: a round sports watch with four buttons and a square
  // one with a strap; generic drawings, not the makers' products.
  add("img_casio", {80, 80}, [](Context& c) {
    tile(c, [](Pen& p) {
      p.circle({12, 12}, 7);
      p.line({{9, 5.5}, {9.5, 2}, {14.5, 2}, {15, 5.5}});
      p.line({{9, 18.5}, {9.5, 22}, {14.5, 22}, {15, 18.5}});
      for (auto [x, y] : {std::pair{4.2, 8.5}, {4.2, 15.5}, {19.8, 8.5}, {19.8, 15.5}})
        p.line({{x, y - 0.6}, {x, y + 0.6}});
      p.line({{12, 8.5}, {12, 12}, {14.5, 13.5}});
    });
  });
  add("img_pebble", {80, 80}, [](Context& c) {
    tile(c, [](Pen& p) {
      p.box(Rect(6.5, 6, 11, 12), 2.5);
      p.box(Rect(8.5, 8.5, 7, 7), 1);
      p.line({{8.5, 6}, {9, 2}, {15, 2}, {15.5, 6}});
      p.line({{8.5, 18}, {9, 22}, {15, 22}, {15.5, 18}});
      p.line({{18.5, 10}, {18.5, 14}});
    });
  });
  // The help's watch face with its four buttons numbered as the list below it.
  add("img_settings_casio_4_buttons", {160, 160}, [](Context& c) {
    c.setFillColor(kLight);
    c.fill(Path::withRoundedRect(Rect(Point{0, 0}, c.size()), c.size().width / 8));
    // A finer grid than usual: 40 units on 160 points, 4 points to the unit, with the dial around
    // (20, 20). The badges need the extra room at the sides.
    Pen p(c, Rect(Point{0, 0}, c.size()), 40);
    p.width(1.6).circle({20, 20}, 11);
    p.line({{15.5, 9.9}, {16.5, 4}, {23.5, 4}, {24.5, 9.9}});
    p.line({{15.5, 30.1}, {16.5, 36}, {23.5, 36}, {24.5, 30.1}});
    p.line({{20, 14}, {20, 20}, {24, 22.5}});
    const Point buttons[] = {{9.2, 14}, {9.2, 26}, {30.8, 14}, {30.8, 26}};
    for (Point b : buttons)
      p.width(2.2).line({{b.x, b.y - 1.2}, {b.x, b.y + 1.2}});
    // Badges beside the buttons, numbered with strokes (the drawing has no fonts).
    const Point badges[] = {{4.2, 14}, {4.2, 26}, {35.8, 14}, {35.8, 26}};
    const double d = 0.9;
    // The order of the badges gives the numbers: upper left, lower left, upper right, lower right.
    // The buttons above are listed in the same order and lie beside them.
    for (int i = 0; i < 4; ++i) {
      Point m = badges[i];
      p.color(kBlue).dot(m, 3.2);
      p.color(kWhite).width(0.8);
      // Coordinates around the middle of the badge, scaled by d. The strokes use -1 to 1 across
      // and -1.5 to 1.5 down, so a digit is 1.8 by 2.7 units and fits in the disc of radius 3.2.
      auto at = [&](double x, double y) { return Point{m.x + x * d, m.y + y * d}; };
      switch (i + 1) {
        case 1:
          p.line({at(-0.5, -1), at(0, -1.5), at(0, 1.5)});
          break;
        case 2:
          p.line({at(-1, -1.5), at(1, -1.5), at(1, 0), at(-1, 0), at(-1, 1.5), at(1, 1.5)});
          break;
        case 3:
          p.line({at(-1, -1.5), at(1, -1.5), at(1, 1.5), at(-1, 1.5)});
          p.line({at(-1, 0), at(1, 0)});
          break;
        default:
          p.line({at(-1, -1.5), at(-1, 0), at(1, 0)});
          p.line({at(1, -1.5), at(1, 1.5)});
      }
      p.color(kInk);
    }
  });
  for (auto [name, color] :
       {std::pair{"img_default_user_male", kBlue}, {"img_default_user_female", kRed}}) {
    add(name, {80, 80}, [c0 = color](Context& c) {
      c.setFillColor(kLight);
      c.fillEllipseInRect(Rect(0, 0, 80, 80));
      c.saveGState();
      // Limits the figure to the round ground. The shoulders are a circle that runs from y = 48 to
      // 104, far below the 80-point image, and would otherwise also stick out beside the disc. The
      // restore ends the clip.
      c.addEllipseInRect(Rect(0, 0, 80, 80));
      c.clip();
      c.setFillColor(c0.withAlphaComponent(0.6));
      c.fillEllipseInRect(Rect(26, 14, 28, 28));
      c.fillEllipseInRect(Rect(12, 48, 56, 56));
      c.restoreGState();
    });
  }
  // The list's type is written out so that the lambdas, each of a type of its own, become plain
  // function pointers, which is also what tile takes. They can therefore capture nothing.
  for (auto [name, draw] : std::initializer_list<std::pair<const char*, void (*)(Pen&)>>{
           {"img_music_default",
            [](Pen& p) {
              p.color(kGrey).line({{9, 18}, {9, 4}, {19, 2}, {19, 16}});
              p.dot({6.5, 18}, 3);
              p.dot({16.5, 16}, 3);
            }},
           {"img_route_default",
            [](Pen& p) {
              p.color(kGrey).curve({3, 20}, {22, 18}, {2, 6}, {21, 4});
            }},
           {"img_trainingplan_noactive",
            [](Pen& p) {
              p.color(kGrey).box(Rect(3, 5, 18, 16));
              p.line({{3, 10}, {21, 10}});
            }},
           {"img_sharing_mail",
            [](Pen& p) {
              p.box(Rect(2, 5, 20, 14));
              p.line({{2.5, 6}, {12, 13}, {21.5, 6}});
            }},
           {"img_sharing_message", [](Pen& p) {
              p.box(Rect(2, 4, 20, 13), 5);
              p.shape({{7, 17}, {6, 21}, {11, 17}});
            }}}) {
    add(name, {80, 80}, [d = draw](Context& c) { tile(c, d); });
  }
  for (auto [name, draw] : std::
           initializer_list<std::pair<const char*, void (*)(Pen&)>>{{"img_friends",
                                                                     [](Pen& p) {
                                                                       person(p, {8.5, 11}, 0.85);
                                                                       person(p, {16.5, 11}, 0.85);
                                                                     }},
                                                                    {"img_empty_session_list",
                                                                     [](Pen& p) {
                                                                       p.color(kGrey);
                                                                       for (double y :
                                                                            {6.0, 12.0, 18.0}) {
                                                                         p.dot({4, y}, 1.3);
                                                                         p.line({{8, y}, {20, y}});
                                                                       }
                                                                     }},
                                                                    {"img_error_internet_"
                                                                     "connection",
                                                                     [](Pen& p) {
                                                                       cloud(p, {3, 5}, false);
                                                                       p.color(kRed).line(
                                                                           {{3, 3}, {21, 21}});
                                                                     }},
                                                                    {"img_error_routes",
                                                                     [](Pen& p) {
                                                                       p.curve({4, 20}, {20, 18},
                                                                               {4, 8}, {20, 4});
                                                                       p.color(kRed).line(
                                                                           {{14, 14}, {20, 20}});
                                                                       p.line({{20, 14}, {14, 20}});
                                                                     }},
                                                                    {"img_error_search",
                                                                     [](Pen& p) {
                                                                       p.circle({10, 10}, 6.5);
                                                                       p.width(2.5).line(
                                                                           {{15, 15}, {21, 21}});
                                                                       p.color(kRed).width(2).line(
                                                                           {{7.5, 7.5},
                                                                            {12.5, 12.5}});
                                                                       p.line({{12.5, 7.5},
                                                                               {7.5, 12.5}});
                                                                     }},
                                                                    {"img_routes_completed",
                                                                     [](Pen& p) {
                                                                       p.curve({3, 20}, {18, 18},
                                                                               {3, 8}, {16, 5});
                                                                       p.color(kGreen).line(
                                                                           {{14, 17},
                                                                            {17, 20},
                                                                            {22, 14}});
                                                                     }},
                                                                    {"img_routes_created",
                                                                     [](Pen& p) {
                                                                       p.curve({3, 20}, {18, 18},
                                                                               {3, 8}, {16, 5});
                                                                       p.color(kBlue).line(
                                                                           {{18, 13}, {18, 21}});
                                                                       p.line({{14, 17}, {22, 17}});
                                                                     }},
                                                                    {"img_routes_flagged",
                                                                     [](Pen& p) {
                                                                       p.curve({3, 20}, {18, 18},
                                                                               {3, 8}, {16, 5});
                                                                       p.color(kOrange).line(
                                                                           {{16, 22}, {16, 12}});
                                                                       p.shape({{16, 12},
                                                                                {22, 12},
                                                                                {20, 14.5},
                                                                                {22, 17},
                                                                                {16, 17}});
                                                                     }},
                                                                    {"img_startup_badge",
                                                                     [](Pen& p) {
                                                                       p.color(kOrange).circle(
                                                                           {12, 9}, 6);
                                                                       p.line({{8.5, 14},
                                                                               {7, 22},
                                                                               {10, 20.5},
                                                                               {12, 22},
                                                                               {14, 20.5},
                                                                               {17, 22},
                                                                               {15.5, 14}});
                                                                       p.dot({12, 9}, 2);
                                                                     }},
                                                                    {"img_routes_notloggedin",
                                                                     [](Pen& p) {
                                                                       p.curve({3, 20}, {18, 18},
                                                                               {3, 8}, {16, 5});
                                                                       p.color(kGrey).box(
                                                                           Rect(14, 15, 8, 7), 1.5);
                                                                       p.arc({18, 15}, 2.5, 180,
                                                                             360);
                                                                     }}}) {
    add(name, {160, 120}, [d = draw](Context& c) {
      // A pale card with the drawing in an 80-point square in its middle, (160 - 80) / 2 = 40 from
      // the left and 20 from the top, so a grid unit is 3.33 points.
      c.setFillColor(kLight);
      c.fill(Path::withRoundedRect(Rect(0, 0, 160, 120), 12));
      Pen p(c, Rect(40, 20, 80, 80), 24);
      d(p);
    });
  }
  // Pull to refresh: a ring that draws itself, turns, and closes into a check.
  auto spinner = [](double from, double to, double check) {
    return [=](Context& c) {
      // A grid of 30 on a 30-point frame, so the numbers are points. From and to are the ends of
      // the ring in degrees, and check is how much of the tick is drawn, from 0 for none to 1 for
      // all.
      Pen p(c, 30);
      p.color(kGrey).width(2.5).arc({15, 15}, 11, from, to);
      if (check > 0) {
        p.color(kGreen);
        Point a{9, 15.5}, b{13.5, 20}, e{21, 10.5};
        double t = std::min(check, 1.0);
        // The first half of t draws the short leg and the second half the long one. At t = 0.25
        // the pen has got half way down the first leg, to (11.25, 17.75); at t = 0.75 the first
        // leg is whole and the second ends half way, at (17.25, 15.25).
        Point m{a.x + (b.x - a.x) * std::min(1.0, 2 * t), a.y + (b.y - a.y) * std::min(1.0, 2 * t)};
        if (t <= 0.5)
          p.line({a, m});
        else
          p.line({a, b, {b.x + (e.x - b.x) * (2 * t - 1), b.y + (e.y - b.y) * (2 * t - 1)}});
      }
    };
  };
  // The ring grows clockwise from the top by 14.4 degrees a frame and reaches 288 degrees at frame
  // 20. That is the length the turning frames have, so the two sequences join without a jump.
  for (int i = 1; i <= 20; ++i)
    add("img_ptr_frame_start_" + std::to_string(i), {30, 30},
        spinner(-90, -90 + 360.0 * i / 20 * 0.8, 0));
  for (int i = 1; i <= 47; ++i) {
    // A full turn in 47 steps of about 7.7 degrees. Frame 47 starts at 270 degrees, the same place
    // as -90, so it matches the last growing frame and leads on to the closing ones.
    double start = -90 + 360.0 * i / 47;
    add("img_ptr_frame_" + std::to_string(i), {30, 30}, spinner(start, start + 288, 0));
  }
  // The first 14 frames close the ring from 288 to 360 degrees; the tick then starts at frame 15.
  // Its short leg is done at frame 28, where t is 14 / 28 = 0.5, and the long one at frame 42.
  for (int i = 1; i <= 42; ++i)
    add("img_ptr_frame_end_" + std::to_string(i), {30, 30},
        spinner(-90, -90 + 288 + 72.0 * std::min(1.0, i / 14.0), std::max(0.0, (i - 14) / 28.0)));
  // The five everyday activity levels of the profile: a figure from lying down to running.
  for (auto [name, figure] : std::initializer_list<std::pair<const char*, void (*)(Pen&)>>{
           {"Login_activity_level_lying",
            [](Pen& p) {
              p.color(kGrey).line({{2, 19}, {22, 19}});
              p.line({{3, 19}, {3, 22}});
              p.line({{21, 19}, {21, 22}});
              p.color(kBlue).dot({5, 14}, 2.5);
              p.line({{8, 15}, {19, 15}});
              p.line({{12, 15}, {16, 13}});
            }},
           {"Login_activity_level_sitting",
            [](Pen& p) {
              p.color(kGrey).line({{5, 9}, {5, 21}});
              p.line({{5, 15}, {13, 15}, {13, 21}});
              p.color(kBlue).dot({9, 4}, 2.5);
              p.line({{8, 8}, {8, 13}, {15, 13}, {17, 21}});
              p.line({{8, 9}, {12, 12}, {16, 11}});
            }},
           {"Login_activity_level_standing",
            [](Pen& p) {
              p.color(kBlue).dot({12, 3.5}, 2.5);
              p.line({{12, 7}, {12, 14}});
              p.line({{9, 21}, {12, 14}, {15, 21}});
              p.line({{8, 13}, {12, 9}, {16, 13}});
            }},
           {"Login_activity_level_walking",
            [](Pen& p) {
              p.color(kBlue).dot({12.5, 3.5}, 2.5);
              p.line({{12, 7}, {11, 14}});
              p.line({{8, 21}, {11, 14}, {14, 17}, {15, 21}});
              p.line({{8, 12}, {11.5, 9}, {15, 12}, {16, 14}});
            }},
           {"Login_activity_level_running",
            [](Pen& p) {
              p.color(kBlue).dot({15, 3.5}, 2.5);
              p.line({{13.5, 7}, {10, 13}});
              p.line({{3, 15}, {6, 17}, {10, 13}, {15, 16}, {13, 21}});
              p.line({{7, 11}, {9, 8}, {13, 8}, {16, 11}, {19, 9}});
            }},
       }) {
    // A 50-point disc with the figure in the 32 points in its middle, so the strokes are 2 · 32 /
    // 24, about 2.7 points wide.
    add(name, {50, 50}, [figure](Context& c) {
      c.setFillColor(kLight);
      c.fillEllipseInRect(Rect(0, 0, 50, 50));
      Pen p(c, Rect(9, 9, 32, 32), 24);
      figure(p);
    });
  }
  addLandscape(out);
  addStoryPictures(out);
}

// Pictures of other services, devices and scenes ------------------------------------------

using platform::graphics::BlendMode;

const Color kSlate = Color::fromRgbHex(0x455a64);
const Color kStrap = Color::fromRgbHex(0x90a4ae);

// A drawing on a 24-unit grid fitted into area, leaving the context as it was.
void within(Context& c, const Rect& area, const std::function<void(Pen&)>& draw) {
  // The way to use a pen in part of a picture: the saved state takes back the pen's transform,
  // colours and widths, so the caller can go on in its own coordinates. The state in force at the
  // start, such as a blend mode or a clip, still applies to the drawing.
  c.saveGState();
  Pen p(c, area, 24);
  draw(p);
  c.restoreGState();
}

// Generic glyphs for other services, never their own marks.
void peopleGlyph(Pen& p) {
  person(p, {8.5, 11}, 0.85);
  person(p, {16.5, 11}, 0.85);
}
void chatGlyph(Pen& p) {
  p.box(Rect(3, 3.5, 18, 13.5), 4);
  p.line({{8, 17}, {7, 21}, {12.5, 17}});
  p.line({{7.5, 8.5}, {16.5, 8.5}});
  p.line({{7.5, 12}, {13.5, 12}});
}
void plusOneGlyph(Pen& p) {
  p.line({{8, 7}, {8, 17}});
  p.line({{3, 12}, {13, 12}});
  p.line({{16, 8}, {19, 5.5}, {19, 19}});
}
// Two bubbles of a conversation; the back one stops short of the front one.
void conversationGlyph(Pen& p) {
  Context& c = p.context();
  const Rect front(2, 3, 13, 9.5);
  p.box(front, 3.5);
  p.line({{5.5, 12.5}, {5, 16}, {9, 12.5}});
  c.saveGState();
  // An area larger than the grid with the front bubble, widened by 2 units on each side, as a
  // second shape inside it. Under the even-odd rule what lies in both is left out, so the clip
  // allows drawing everywhere except around the front bubble.
  Path outside = Path::withRect(Rect(-2, -2, 28, 28));
  outside.addRoundedRect(front.insetBy(-2, -2), 5, 5);
  c.addPath(outside);
  c.eoClip();
  // The back bubble would cross the front one; the clip stops it 2 units before the front's
  // outline, or 1 unit clear of its stroke. The restore then lifts the clip for what follows.
  p.box(Rect(8.5, 9, 13, 9.5), 3.5);
  p.line({{18.5, 18.5}, {19, 22}, {15, 18.5}});
  c.restoreGState();
}
void foodGlyph(Pen& p) {
  p.line({{4.5, 3}, {4.5, 8}});
  p.line({{9.5, 3}, {9.5, 8}});
  p.curve({4.5, 8}, {4.5, 11.5}, {9.5, 11.5}, {9.5, 8});
  p.line({{7, 3}, {7, 21}});
  Path knife;
  knife.moveTo({17, 21});
  knife.lineTo({17, 3});
  knife.curveTo({20.5, 5}, {20.5, 11}, {17, 13});
  p.stroke(knife);
}
void idCardGlyph(Pen& p) {
  p.box(Rect(2, 5, 20, 14), 2.5);
  p.circle({8, 10}, 2);
  p.arc({8, 17}, 3.6, 200, 340);
  p.line({{13, 10}, {19, 10}});
  p.line({{13, 14}, {17, 14}});
}
void headphonesGlyph(Pen& p) {
  p.arc({12, 13}, 8.5, 180, 360);
  p.fillBox(Rect(2.5, 12.5, 4.5, 8), 1.8);
  p.fillBox(Rect(17, 12.5, 4.5, 8), 1.8);
  // The story's path runs between the ear cups.
  p.width(1.6).curve({10.5, 21}, {14, 18.5}, {10, 16}, {13.5, 13});
  p.width(2);
}

// A rounded tile of a fitting colour with the glyph cut out of it: it reads as itself on any
// background and still does when a screen tints it one colour.
void serviceTile(Context& c, const Rect& r, const Color& field, void (*glyph)(Pen&)) {
  c.setFillColor(field);
  c.fill(Path::withRoundedRect(r, r.width() * 0.22));
  c.saveGState();
  // The glyph is wiped out of the tile rather than painted on it. The mode is set outside within,
  // whose own saved state carries it along, and ends with the restore below.
  c.setBlendMode(platform::graphics::BlendMode::Clear);
  // Keeps 18 percent free on each side: on 80 points the glyph gets 51.2, a little over 2 points
  // to the unit. The glyph is a plain function that is called on a pen already set to 2.2.
  within(c, r.insetBy(r.width() * 0.18, r.height() * 0.18), [glyph](Pen& p) {
    p.width(2.2);
    glyph(p);
  });
  c.restoreGState();
}

// A small filled heart centred at c, h units high.
void smallHeart(Pen& p, Point at, double h, const Color& colour) {
  Context& c = p.context();
  c.saveGState();
  // Moves to the target, scales, then shifts the heart's own middle, about (12, 12.5), to the
  // origin. For h = 3.6 the scale is about 0.21, and as the outline is some 15.8 units high the
  // heart comes out about 3.3 high, slightly less than h.
  c.translateCTM(at.x, at.y);
  c.scaleCTM(h / 17, h / 17);
  c.translateCTM(-12, -12.5);
  p.color(colour);
  heart(p, true);
  c.restoreGState();
}

// A chest strap with its pod and a radio wave per radio it sends on.
void chestStrap(Pen& p, const Color& pod, std::initializer_list<Color> radios) {
  // The pod goes over the strap and the heart over the pod, so the order has to stay.
  p.color(kStrap).width(3).curve({1.5, 10}, {6, 17.5}, {18, 17.5}, {22.5, 10});
  p.color(pod).fillBox(Rect(6.5, 10.5, 11, 7.5), 3.5);
  smallHeart(p, {12, 14.2}, 3.6, kWhite);
  double r = 3.5;
  // One wave for each colour given, the first at radius 3.5 and each further one 3 units out, all
  // opening upwards. With two radios the outer wave tops out at y = 10 - 6.5 = 3.5.
  for (const Color& wave : radios) {
    p.color(wave).width(1.6).arc({12, 10}, r, 225, 315);
    r += 3;
  }
  p.width(2).color(kInk);
}

// The clip-on tracker, filled: its body on a clip, its display and what it sends.
void tracker(Pen& p, const Color& body, const Color& detail) {
  p.color(body).fillBox(Rect(3.5, 7, 10, 15), 3.5);
  // The clip is stroked in the body's colour, which the fill before it has set, so the two read as
  // one piece.
  p.width(2).line({{6, 7}, {6, 3}, {11, 3}, {11, 7}});
  p.color(detail).fillBox(Rect(6, 10.5, 5, 5.5), 1.2);
  p.dot({8.5, 19}, 0.9);
  p.color(body).width(1.6).arc({13.5, 14.5}, 3.5, -45, 45);
  p.arc({13.5, 14.5}, 6.5, -45, 45);
  p.width(2);
}

// Devices stand on a white plate with a light edge, so they read on a white card and on the
// coloured pictures behind them alike.
void devicePlate(Context& c, const std::function<void(Pen&)>& draw) {
  const Size s = c.size();
  c.setFillColor(kWhite);
  c.fillEllipseInRect(Rect(1, 1, s.width - 2, s.height - 2));
  c.setStrokeColor(Color::fromRgbHex(0xd6d6d6));
  c.setLineWidth(1);
  c.strokeEllipseInRect(Rect(1.5, 1.5, s.width - 3, s.height - 3));
  // The drawing gets the middle 70 percent, 56 points of 80. That is about the largest square that
  // fits in the round plate, so parts in the far corners of the grid would come close to its edge.
  within(c, Rect(s.width * 0.15, s.height * 0.15, s.width * 0.7, s.height * 0.7), draw);
}

// Figures for the scenes, on a 24-unit grid.
void cheeringFigure(Pen& p) {
  p.dot({12, 4}, 2.4);
  p.line({{12, 8.5}, {12, 14.5}});
  p.line({{6.5, 3.5}, {9, 8.5}, {12, 9}, {15, 8.5}, {17.5, 3.5}});
  p.line({{12, 14.5}, {9, 21}});
  p.line({{12, 14.5}, {15, 21}});
}

void gradient(Context& c, std::vector<Color> colours, std::vector<double> stops) {
  // Each colour belongs to the stop at the same place in the other list, so both lists need the
  // same length. They are taken by value and handed on.
  c.drawLinearGradient({std::move(colours), std::move(stops)}, {0, 0}, {0, c.size().height},
                       kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation);
}

// The story pages: a night over the hills, dark where the page's white texts lie (its middle)
// and with the page's subject on the ground below them, within the middle of its width that a
// phone's screen shows of it.
void storyNight(Context& c, const std::function<void(Context&)>& subject) {
  // Sky, stars, ridge and hills come first and the page's subject last, on top of them. The
  // subject gets the context in plain points, and the closures that use this place their parts for
  // a picture of 160 by 120, which is what sizeOf gives their names.
  const Size s = c.size();
  gradient(c, {kNight, Color::fromRgbHex(0x1b3556), Color::fromRgbHex(0x3d3362)}, {0, 0.55, 0.8});
  c.setFillColor(Color::rgba(1, 1, 1, 0.55));
  for (auto [x, y, r] : {std::tuple{0.31, 0.08, 0.5},
                         {0.38, 0.3, 0.4},
                         {0.45, 0.16, 0.6},
                         {0.52, 0.36, 0.4},
                         {0.58, 0.06, 0.5},
                         {0.66, 0.24, 0.6},
                         {0.72, 0.12, 0.4},
                         {0.2, 0.2, 0.5},
                         {0.85, 0.3, 0.5}})
    c.fillEllipseInRect(Rect(x * s.width - r, y * s.height - r, 2 * r, 2 * r));
  ridge(c,
        {{0, 0.74}, {0.2, 0.66}, {0.36, 0.72}, {0.5, 0.64}, {0.66, 0.71}, {0.82, 0.65}, {1, 0.7}},
        Color::fromRgbHex(0x1f2c4a));
  hills(c, 0.86, 0.025, Color::fromRgbHex(0x0b1424));
  subject(c);
}

const Color kStoryGlow = Color::fromRgbHex(0xf0b07a);

// The runner on a 24-unit grid fitted into area, in bold strokes.
void runnerIn(Context& c, const Rect& area, const Color& colour, double weight = 2.6) {
  // The weight is in grid units and so shrinks with the area: 2.8 units in a 13-point area are
  // about 1.5 points. Small figures therefore get a greater weight. The call inside picks the
  // overload of runner that takes a Pen.
  within(c, area, [&](Pen& p) {
    p.color(colour).width(weight);
    runner(p);
  });
}

void addArtwork(std::vector<Icon>& out) {
  auto add = [&](std::string name, Size size, std::function<void(Context&)> draw) {
    out.push_back({std::move(name), size, std::move(draw)});
  };
  // Shortcut for a drawing that fills its whole image. It copies the function pointer, so the
  // lambdas passed to it may capture nothing, and it takes the size from the name.
  auto icon = [&](const char* name, void (*draw)(Pen&)) {
    add(name, sizeOf(name), [draw](Context& c) {
      Pen p(c);
      draw(p);
    });
  };
  // Single-colour icons the screens tint (often white in a circle of the service's colour).
  icon("ic_facebook", peopleGlyph);
  icon("ic_twitter", chatGlyph);
  icon("ic_gplus", plusOneGlyph);
  icon("ic_storyrunning", headphonesGlyph);
  // The story tour tints it white over its pictures.
  icon("ic_storyrunning_logo", [](Pen& p) {
    // Set before the glyph, which takes over the width for its last curve, so the band over the
    // head is what becomes heavier.
    p.width(2.4);
    headphonesGlyph(p);
  });
  // The app's mark as a watch shows it: one colour, no fill.
  icon("kestravon-pebble-icon", [](Pen& p) {
    p.box(Rect(2, 2, 20, 20), 5);
    p.width(2.4).line({{8.5, 6.5}, {8.5, 17.5}});
    p.line({{16, 6.5}, {9.5, 12}, {16, 17.5}});
  });

  // Other services' rows and buttons: tiles of our own.
  for (auto [name, field, glyph] :
       std::initializer_list<std::tuple<const char*, Color, void (*)(Pen&)>>{
           {"img_settings_facebook", Color::fromRgbHex(0x3f51b5), peopleGlyph},
           {"img_settings_twitter", Color::fromRgbHex(0x29a3e0), chatGlyph},
           {"myfitnesspal-logo", kGreen, foodGlyph},
           {"img_rudovo_d", Color::fromRgbHex(0xcc0033), idCardGlyph}}) {
    add(name, sizeOf(name), [field = field, glyph = glyph](Context& c) {
      serviceTile(c, Rect(Point{0, 0}, c.size()), field, glyph);
    });
  }
  add("img_sharing_whatsapp", sizeOf("img_sharing_whatsapp"),
      [](Context& c) { tile(c, conversationGlyph); });
  // The login button's background: its left 50 points stay as drawn, the rest stretches, and
  // the button is 40 points high, half the picture: the mark is drawn twice as tall so that
  // it shows upright.
  add("img_rudovo_button", sizeOf("img_rudovo_button"), [](Context& c) {
    const Size s = c.size();
    c.setFillColor(Color::fromRgbHex(0xcc0033));
    c.fillRect(Rect(Point{0, 0}, s));
    c.setFillColor(Color::rgba(0, 0, 0, 0.15));
    // The dividing line is at x = 45, inside the 50 points on the left that are not stretched, so
    // it keeps its width of one point.
    c.fillRect(Rect(45, 0, 1, s.height));
    c.saveGState();
    // Doubles heights alone. The mark's area, y = 9 to 31 in these coordinates, covers 18 to 62 of
    // the picture's 80 points, so it is centred; shown at half the height it gets its proper shape
    // back. The saved state ends the doubling.
    c.scaleCTM(1, 2);
    within(c, Rect(9, 9, 26, 22), [](Pen& p) {
      p.color(kWhite).width(2);
      idCardGlyph(p);
    });
    c.restoreGState();
  });

  // Heart rate gear: ours in blue, others' in slate; a wave per radio (orange for ANT+,
  // blue for Bluetooth).
  add("img_settings_btle", sizeOf("img_settings_btle"), [](Context& c) {
    devicePlate(c, [](Pen& p) { chestStrap(p, kBlue, {kBlue, kOrange}); });
  });
  add("img_settings_ant_plus", sizeOf("img_settings_ant_plus"), [](Context& c) {
    devicePlate(c, [](Pen& p) { chestStrap(p, kSlate, {kOrange, kOrange}); });
  });
  add("img_settings_bluetooth", sizeOf("img_settings_bluetooth"), [](Context& c) {
    devicePlate(c, [](Pen& p) { chestStrap(p, kSlate, {kBlue, kBlue}); });
  });
  // The receiver that plugs into the phone's audio jack, and the heart it listens to.
  add("img_settings_receiver", sizeOf("img_settings_receiver"), [](Context& c) {
    devicePlate(c, [](Pen& p) {
      // The plug is drawn before the housing, which covers its upper end. The two dark lines are
      // the rings on its shaft.
      p.color(kGrey).width(2.2).line({{11, 13}, {11, 21.5}});
      p.color(kSlate).width(1).line({{10, 16.5}, {12, 16.5}});
      p.line({{10, 19}, {12, 19}});
      p.color(kBlue).fillBox(Rect(7.5, 2.5, 7, 11), 2.5);
      p.color(kWhite).dot({11, 6.5}, 1.1);
      p.color(kBlue).width(1.6).arc({11, 8}, 5.5, -40, 40);
      p.arc({11, 8}, 8.5, -40, 40);
      p.arc({11, 8}, 5.5, 140, 220);
      p.arc({11, 8}, 8.5, 140, 220);
      smallHeart(p, {19, 18}, 5, kRed);
    });
  });
  // A shirt with the transmitter on its chest and the pulse it picks up.
  add("img_hitoe", sizeOf("img_hitoe"), [](Context& c) {
    devicePlate(c, [](Pen& p) {
      Path shirt;
      shirt.addLines({{8, 3},
                      {3, 6},
                      {1.5, 11},
                      {5, 12},
                      {6, 10},
                      {6, 21.5},
                      {18, 21.5},
                      {18, 10},
                      {19, 12},
                      {22.5, 11},
                      {21, 6},
                      {16, 3}});
      // Closes the shirt with the neckline, from the right shoulder back to (8, 3). The control
      // points at y = 6 make it dip to 5.25. The same path is then filled and outlined.
      shirt.curveTo({14.5, 6}, {9.5, 6}, {8, 3});
      shirt.closeSubpath();
      p.color(Color::fromRgbHex(0xbbdefb)).fill(shirt);
      p.color(kSlate).width(1.2).stroke(shirt);
      p.fillBox(Rect(9.8, 8.5, 4.4, 3.2), 1);
      p.color(kRed).width(1.4).line(
          {{7, 16}, {9.5, 16}, {10.8, 13.5}, {12.4, 18.5}, {13.7, 16}, {17, 16}});
    });
  });

  // The tracker, large and light for the blue promotion card.
  add("img_tarvo_device", {180, 180}, [](Context& c) {
    within(c, Rect(25, 25, 130, 130),
           [](Pen& p) { tracker(p, kWhite, Color::fromRgbHex(0x64b5f6)); });
  });
  // The tracker's alerts: the tracker bound to somebody, and the tracker and the companion app.
  add("img_tarvo_bound.jpg", sizeOf("img_tarvo_bound.jpg"), [](Context& c) {
    trackerField(c);
    const Color light = Color::fromRgbHex(0x90caf9);
    // Within the middle 120 points that the header's width shows of it.
    within(c, Rect(40, 22, 36, 36), [&](Pen& p) { tracker(p, kWhite, light); });
    within(c, Rect(70, 32, 16, 16), [](Pen& p) {
      // Two links that overlap between x = 10 and 14, so they read as a chain. They stand between
      // the tracker on the left and the person on the right.
      p.color(kWhite).width(2.6).box(Rect(1, 8, 13, 8), 4);
      p.box(Rect(10, 8, 13, 8), 4);
    });
    within(c, Rect(86, 22, 36, 36), [](Pen& p) {
      p.color(kWhite).width(2.2);
      person(p, {12, 10});
    });
  });
  add("img_tarvo_start_with_tarvo.jpg", sizeOf("img_tarvo_start_with_tarvo.jpg"), [](Context& c) {
    trackerField(c);
    within(c, Rect(58, 16, 44, 44),
           [](Pen& p) { tracker(p, kWhite, Color::fromRgbHex(0x90caf9)); });
  });
  add("img_tarvo_activate_in_lumeo.jpg", sizeOf("img_tarvo_activate_in_lumeo.jpg"), [](Context& c) {
    trackerField(c);
    const Color light = Color::fromRgbHex(0x90caf9);
    within(c, Rect(38, 22, 36, 36), [&](Pen& p) { tracker(p, kWhite, light); });
    c.setFillColor(Color::rgba(1, 1, 1, 0.7));
    for (double x : {71.0, 76.0, 81.0})
      c.fillEllipseInRect(Rect(x, 38.8, 2.4, 2.4));
    within(c, Rect(82, 20, 40, 40), [](Pen& p) {
      p.color(kWhite).fillBox(Rect(6.5, 1.5, 11, 21), 2.5);
      // The tick has the same blue as the field behind, so it looks cut out of the white
      // telephone.
      p.color(Color::fromRgbHex(0x1565c0)).width(2.2).line({{9, 12.5}, {11.2, 15}, {15, 9.5}});
      p.width(1).line({{10.5, 20.3}, {13.5, 20.3}});
    });
  });

  // Scenes. Running red: a warm evening behind the heart rate card's white texts.
  add("img_emotion_running_red.jpg", sizeOf("img_emotion_running_red.jpg"), [](Context& c) {
    const Size s = c.size();
    gradient(
        c, {Color::fromRgbHex(0xd84343), Color::fromRgbHex(0xb3261e), Color::fromRgbHex(0x7a1414)},
        {0, 0.5, 1});
    c.setFillColor(Color::rgba(1, 0.75, 0.5, 0.22));
    // A faint disc of 52 points whose lower part the hills drawn next cover, like a sun about to
    // set.
    c.fillEllipseInRect(Rect(s.width * 0.62 - 26, s.height * 0.62 - 26, 52, 52));
    hills(c, 0.8, 0.03, Color::fromRgbHex(0x5c0e0e));
    runnerIn(c, Rect(s.width * 0.2, s.height * 0.52, 34, 34), Color::fromRgbHex(0x4a0b0b), 3);
  });
  // Happy: a bright day and somebody cheering, blurred behind the receiver's question.
  add("img_emotion_happy.jpg", sizeOf("img_emotion_happy.jpg"), [](Context& c) {
    const Size s = c.size();
    gradient(c, {Color::fromRgbHex(0x81d4fa), Color::fromRgbHex(0xfff3c4)}, {0, 0.75});
    c.setFillColor(Color::fromRgbHex(0xffe082));
    c.fillEllipseInRect(Rect(s.width * 0.7, s.height * 0.12, 30, 30));
    hills(c, 0.66, 0.05, Color::fromRgbHex(0xaed581));
    hills(c, 0.8, 0.04, Color::fromRgbHex(0x7cb342));
    within(c, Rect(s.width * 0.5 - 20, s.height * 0.42, 40, 40), [](Pen& p) {
      p.color(Color::fromRgbHex(0x33691e)).width(2.8);
      cheeringFigure(p);
    });
  });

  // The story tour, a page each: the way ahead, the runner in the light, the intervals, the
  // clock behind the runner, the sound.
  const double mid = 80;  // the middle of the 160-point width
  add("img_storyrunning_info_1.jpg", sizeOf("img_storyrunning_info_1.jpg"), [=](Context& c) {
    storyNight(c, [=](Context& c) {
      // A crescent: the moon's disc without the part another disc covers.
      c.saveGState();
      // The same even-odd clip as in conversationGlyph: the whole picture less a disc. That disc
      // is shifted by 2.5 to the right and 1.5 up from the moon, so what is left of the moon is a
      // crescent open to the upper right.
      Path shade = Path::withRect(Rect(Point{0, 0}, c.size()));
      shade.addEllipseInRect(Rect(mid + 16.5, 32.5, 9, 9));
      c.addPath(shade);
      c.eoClip();
      c.setFillColor(Color::rgba(1, 0.85, 0.7, 0.85));
      c.fillEllipseInRect(Rect(mid + 14, 34, 9, 9));
      c.restoreGState();
      // The way winds from the viewer's feet to the hills.
      Path way;
      // One closed outline, up the left side and down the right. It is 28 points wide at the
      // picture's lower edge, from 62 to 90, and runs to a point at (84, 79), which makes the path
      // recede.
      way.moveTo({mid - 18, 120});
      way.curveTo({mid - 10, 106}, {mid + 16, 100}, {mid + 2, 88});
      way.curveTo({mid - 6, 83}, {mid + 1, 80}, {mid + 4, 79});
      way.curveTo({mid + 6, 81}, {mid + 1, 84}, {mid + 8, 88});
      way.curveTo({mid + 26, 100}, {mid + 8, 108}, {mid + 10, 120});
      way.closeSubpath();
      c.setFillColor(kStoryGlow.withAlphaComponent(0.45));
      c.fill(way);
      runnerIn(c, Rect(mid - 2, 84, 13, 13), kStoryGlow, 2.8);
    });
  });
  add("img_storyrunning_info_2.jpg", sizeOf("img_storyrunning_info_2.jpg"), [=](Context& c) {
    storyNight(c, [=](Context& c) {
      Path beam;
      // The light widens from 6 points at the top to 48 at y = 100. The flat ellipse painted after
      // it is also 48 wide and centred on that line, so it looks like the pool the light throws on
      // the ground.
      beam.moveTo({mid - 3, 0});
      beam.lineTo({mid + 3, 0});
      beam.lineTo({mid + 24, 100});
      beam.lineTo({mid - 24, 100});
      beam.closeSubpath();
      c.setFillColor(Color::rgba(1, 0.95, 0.85, 0.07));
      c.fill(beam);
      c.setFillColor(kStoryGlow.withAlphaComponent(0.35));
      c.fillEllipseInRect(Rect(mid - 24, 96, 48, 8));
      runnerIn(c, Rect(mid - 13, 74, 26, 26), kStoryGlow, 2.6);
    });
  });
  add("img_storyrunning_info_3.jpg", sizeOf("img_storyrunning_info_3.jpg"), [=](Context& c) {
    storyNight(c, [=](Context& c) {
      c.setFillColor(kStoryGlow.withAlphaComponent(0.5));
      int i = 0;
      // Eight bars, 9 points apart, alternately 26 and 14 points high. Their tops differ so that
      // both kinds stand on the same line: 76 + 26 and 88 + 14 are both 102.
      for (double x = mid - 34; x < mid + 34; x += 9, ++i)
        c.fill(Path::withRoundedRect(Rect(x, i % 2 ? 88 : 76, 7, i % 2 ? 14 : 26), 1.5));
      runnerIn(c, Rect(mid - 11, 78, 22, 22), kStoryGlow, 2.6);
    });
  });
  add("img_storyrunning_info_4.jpg", sizeOf("img_storyrunning_info_4.jpg"), [=](Context& c) {
    storyNight(c, [=](Context& c) {
      within(c, Rect(mid - 22, 72, 44, 44), [](Pen& p) {
        p.color(kStoryGlow.withAlphaComponent(0.5)).width(1.4);
        // The dial without its hand, so that the middle is free for the runner drawn next on top
        // of it.
        stopwatch(p, false);
      });
      runnerIn(c, Rect(mid - 10, 84, 20, 20), kStoryGlow, 2.6);
      c.setFillColor(kStoryGlow.withAlphaComponent(0.5));
      // Three streaks of different length that all end at x = 68, just behind the runner, whose
      // area starts at 70. Half their thickness is the corner radius, which makes their ends
      // round.
      for (auto [y, w] : {std::pair{90.0, 8.0}, {94.0, 12.0}, {98.0, 7.0}})
        c.fill(Path::withRoundedRect(Rect(mid - 12 - w, y, w, 1.2), 0.6));
    });
  });
  add("img_storyrunning_info_5.jpg", sizeOf("img_storyrunning_info_5.jpg"), [=](Context& c) {
    storyNight(c, [=](Context& c) {
      within(c, Rect(mid - 18, 70, 36, 36), [](Pen& p) {
        // The headphones' shapes are drawn here again instead of through headphonesGlyph, because
        // sound bars take the place of the curve between the cups.
        p.color(kStoryGlow).width(2.2).arc({12, 13}, 8.5, 180, 360);
        p.fillBox(Rect(2.5, 12.5, 4.5, 8), 1.8);
        p.fillBox(Rect(17, 12.5, 4.5, 8), 1.8);
        p.width(1.2);
        int i = 0;
        // Five bars at 9, 10.5, 12, 13.5 and 15, tall and short in turn around y = 17. The limit
        // is a shade above 15 so that the last bar is sure to be included.
        for (double x = 9; x <= 15.01; x += 1.5, ++i) {
          const double h = i % 2 ? 2.5 : 4.5;
          p.line({{x, 17 - h}, {x, 17 + h}});
        }
      });
      c.setStrokeColor(kStoryGlow.withAlphaComponent(0.4));
      c.setLineWidth(1.2);
      for (double r : {22.0, 28.0}) {
        Path right, left;
        // These angles are in radians: half a radian, about 29 degrees, to each side of straight
        // right, and the same around kPi for the left. Each side has its own path, so no line
        // connects the two.
        right.addArc({mid, 90}, r, -0.5, 0.5, false);
        left.addArc({mid, 90}, r, kPi - 0.5, kPi + 0.5, false);
        c.stroke(right);
        c.stroke(left);
      }
    });
  });
}

}  // namespace

std::vector<Icon> iconSet() {
  // Gathers the whole set in a fixed order: the named line drawings, then the fills with the
  // landscapes and story pictures, then the artwork. The result is a new list on each call, owned
  // by the caller.
  std::vector<Icon> out;
  for (auto& [name, draw] : drawings()) {
    // The closure keeps its own copy of the drawing, because the list it comes from is a temporary
    // that ends with the loop. Each time the icon is drawn a new pen fits the 24-unit grid to the
    // image, starting in black with 2-unit round strokes.
    out.push_back({name, sizeOf(name), [d = draw](Context& c) {
                     Pen p(c);
                     d(p);
                   }});
  }
  addFills(out);
  addArtwork(out);
  return out;
}

}  // namespace kv::icons
