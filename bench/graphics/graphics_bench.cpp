/*
 * Times two costly drawing jobs in memory: a map trace whose colour changes along the line, and a
 * tinted box blur. Both work on generated, repeatable input, a curve from sines and cosines and a
 * bitmap from integer arithmetic, so runs can be compared. The trace creates a new image context
 * in every iteration, while the blur reads one source bitmap throughout.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/graphics/box_blur.h"
#include "platform/graphics/context.h"

namespace platform::graphics {
namespace {

// The curve stays within x 75 to 675 and y 67 to 1267, which is twice the size of the canvas in
// points; BM_ColoredTrace halves it when drawing.
std::vector<Point> tracePoints(int n) {
  std::vector<Point> pts;
  pts.reserve(n);
  for (int i = 0; i < n; ++i) {
    double t = i / double(n);
    pts.push_back({375 + 300 * std::sin(t * 13) * std::cos(t * 3),
                   667 + 600 * std::sin(t * 7 + 1) * std::cos(t * 2)});
  }
  return pts;
}

// The coloured map trace: a faint outline of the whole line, then every segment
// clipped to its stroke outline and filled with a two-stop gradient along it.
void BM_ColoredTrace(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto pts = tracePoints(n);
  std::vector<Color> colors;
  for (int i = 0; i < n; ++i)
    colors.push_back(Color::hsba(i / double(n), 1, 1));
  const double width = 6;
  for (auto _ : state) {
    auto ctx = Context::createImageContext(Size{375, 667}, 2, false);
    Path path;
    path.addLines(pts);
    StrokeStyle outline;
    outline.width = 1.6 * width;
    outline.cap = LineCap::Round;
    outline.miterLimit = 0;
    ctx->saveGState();
    ctx->setFillColor(Color::white(0, 0.2));
    // The outline is stroked at double size and then halved: 1.6 * 6 = 9.6 becomes 4.8 points,
    // which leaves 0.9 visible on each side of the 3-point segments.
    ctx->fill(path.strokedOutline(outline).transformed(AffineTransform::makeScale(0.5, 0.5)));
    ctx->restoreGState();
    ctx->setLineWidth(width / 2);
    ctx->setLineCap(LineCap::Round);
    ctx->setMiterLimit(0);
    for (int i = 0; i + 1 < n; ++i) {
      Point a{pts[i].x / 2, pts[i].y / 2}, b{pts[i + 1].x / 2, pts[i + 1].y / 2};
      // A clip can only shrink within a graphics state, so each segment saves and restores it;
      // otherwise the next segment would be cut to the overlap with this one.
      ctx->saveGState();
      ctx->moveToPoint(a);
      ctx->addLineToPoint(b);
      ctx->replacePathWithStrokedPath();
      ctx->clip();
      // The two flags carry the end colours past a and b, where the round caps lie inside the clip
      // but outside the gradient's span.
      ctx->drawLinearGradient({{colors[i], colors[i + 1]}, {0, 1}}, a, b,
                              kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation);
      ctx->restoreGState();
    }
    benchmark::DoNotOptimize(ctx->bitmap().data());
  }
  // n points make n - 1 segments, 4999 for the registered argument.
  state.SetItemsProcessed(state.iterations() * (n - 1));
}
BENCHMARK(BM_ColoredTrace)->Arg(5000)->Unit(benchmark::kMillisecond);

Bitmap snapshot(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.setPixel(x, y, argb(255, (x * 7) & 0xff, (y * 3) & 0xff, ((x ^ y) * 5) & 0xff));
  return b;
}

// Box blur of a screen snapshot: 3 passes, at full size and at the 1/10 scale that
// the blur view takes its snapshots at.
void BM_BoxBlur(benchmark::State& state) {
  Bitmap src = snapshot(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  int k = static_cast<int>(state.range(2));
  Color tint = Color::white(1, 0.3);
  for (auto _ : state) {
    Bitmap out = boxBlur(src, k, 3, &tint);
    benchmark::DoNotOptimize(out.data());
  }
  // Items are source pixels, which makes the different sizes comparable per pixel.
  state.SetItemsProcessed(state.iterations() * src.width() * src.height());
}
BENCHMARK(BM_BoxBlur)
    ->Args({320, 568, 5})
    ->Args({320, 568, 41})
    ->Args({32, 56, 5})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform::graphics
