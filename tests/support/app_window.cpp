/*
 * Runs the app on its own Xvfb display, drives it with xdotool and follows it through a text trace
 * file that the app writes. readTrace turns new trace lines into screens, rest, busy and still
 * marks, and lists of controls. Clicks, drags, scrolls and keys call sent just before their events
 * go out, and the waiting methods then poll until a mark is newer than that input. A step is
 * therefore input, wait, then a look at controls or pixels. waitForWindow has to succeed first,
 * because input and grabs need the window id it finds.
 */
#include "tests/support/app_window.h"

// gtest before Xlib: Xlib defines None.
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"

namespace kv::test {
namespace {

// Part of the kept trace's file name, so two windows opened by one test do not overwrite each
// other's copy.
int tracesKept = 0;

// Rounds to whole pixels, halves away from zero: 12.5 gives "13" and -12.5 gives "-13".
std::string number(double v) {
  return std::to_string(static_cast<long>(v + (v < 0 ? -0.5 : 0.5)));
}

// Four bytes must be there from at on. Each goes through uint8_t first, since a negative char
// would fill the upper bits with ones.
uint32_t bigEndian32(const std::string& bytes, size_t at) {
  return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
         (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

// The mask 0x00ff0000 gives 16; a mask of 0 gives 0 instead of looping for ever.
int lowestBit(uint32_t mask) {
  int shift = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// An xwd dump of a true-colour window (Xvfb's 24-bit depth in 32-bit pixels).
std::optional<WindowGrab> parseXwd(const std::string& bytes) {
  // 100 bytes are 25 fields of four bytes, so the highest field read below, 19, lies inside.
  if (bytes.size() < 100)
    return std::nullopt;
  auto field = [&](int i) { return bigEndian32(bytes, static_cast<size_t>(i) * 4); };
  const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5),
                 byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12),
                 red = field(14), green = field(15), blue = field(16), colors = field(19);
  // Field 1 is the dump's file version and format 2 is ZPixmap, whole pixels one after another;
  // the loop below can read nothing else.
  if (field(1) != 7 || format != 2 || bitsPerPixel != 32 || width == 0 || height == 0)
    return std::nullopt;
  // The colour table, 12 bytes an entry, stands between header and pixels even for true colour: a
  // 100-byte header with 256 entries puts the first pixel at 100 + 3072 = 3172.
  const size_t start = size_t(headerSize) + size_t(colors) * 12;
  if (bytes.size() < start + size_t(bytesPerLine) * height)
    return std::nullopt;
  WindowGrab grab;
  grab.width = static_cast<int>(width);
  grab.height = static_cast<int>(height);
  grab.pixels.resize(size_t(width) * height);
  auto channel = [](uint32_t pixel, uint32_t mask) {
    return mask ? ((pixel & mask) >> lowestBit(mask)) & 0xff : 0;
  };
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Rows are bytesPerLine apart, which may be more than width * 4 when they are padded.
      size_t at = start + size_t(y) * bytesPerLine + size_t(x) * 4;
      uint32_t b0 = uint8_t(bytes[at]), b1 = uint8_t(bytes[at + 1]), b2 = uint8_t(bytes[at + 2]),
               b3 = uint8_t(bytes[at + 3]);
      // Order 0 means least significant byte first: the bytes 33 22 11 00 become 0x00112233.
      uint32_t pixel = byteOrder == 0 ? (b3 << 24 | b2 << 16 | b1 << 8 | b0)
                                      : (b0 << 24 | b1 << 16 | b2 << 8 | b3);
      grab.pixels[size_t(y) * width + x] =
          channel(pixel, red) << 16 | channel(pixel, green) << 8 | channel(pixel, blue);
    }
  }
  return grab;
}

// Code points: xdotool types one key for each.
long codePoints(const std::string& text) {
  // UTF-8 continuation bytes look like 10xxxxxx and are left out, so the two bytes c3 a9 count as
  // one key.
  return std::count_if(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; });
}

// Compares whole words, so "Map" is not found in a line that only has "MapController".
bool mentions(const std::string& screens, const std::string& className) {
  std::istringstream words(screens);
  for (std::string word; words >> word;)
    if (word == className)
      return true;
  return false;
}

}  // namespace

// Pictures of different size always differ. The area is clipped to the picture, so one lying
// wholly outside it counts as unchanged.
bool WindowGrab::differsIn(const WindowGrab& other, int x, int y, int w, int h) const {
  if (other.width != width || other.height != height)
    return true;
  for (int row = std::max(0, y); row < std::min(height, y + h); ++row)
    for (int col = std::max(0, x); col < std::min(width, x + w); ++col)
      if (at(col, row) != other.at(col, row))
        return true;
  return false;
}

AppWindow::AppWindow(const std::filesystem::path& home,
                     std::vector<std::string> args,
                     std::vector<std::string> env) {
  // The trace lies beside the home folder: /tmp/a gives /tmp/a-screens.txt. A file left from an
  // earlier run is removed, as its marks would be read as this run's.
  trace_ = home.parent_path() / (home.filename().string() + "-screens.txt");
  std::filesystem::remove(trace_);
  args.insert(args.begin(), {"--home", home.string()});
  env.push_back("KV_SCREEN_TRACE=" + trace_.string());
  // Xvfb picks a free display and writes its number to the descriptor given.
  xserver_ = std::make_unique<BackgroundProcess>();
  std::string number;
  if (xserver_->start({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1280x24", "-nolisten",
                       "tcp", "-noreset"},
                      {}, {}, &number) &&
      !number.empty())
    display_ = ":" + number;
  env.push_back("DISPLAY=" + display_);
  env.push_back("WAYLAND_DISPLAY=");
  process_ = std::make_unique<AppProcess>(std::move(args), std::move(env));
}

AppWindow::~AppWindow() {
  std::error_code ignored;
  // The app ends before its trace is copied, so the copy is complete, and before the X server it
  // is a client of.
  process_.reset();
  xserver_.reset();
  // KV_KEEP_WINDOW_TRACES=<folder> keeps the app's trace there for reading a red run.
  if (const char* keep = std::getenv("KV_KEEP_WINDOW_TRACES"); keep && *keep) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "app";
    std::filesystem::copy_file(
        trace_,
        std::filesystem::path(keep) /
            (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++tracesKept) + ".txt"),
        std::filesystem::copy_options::overwrite_existing, ignored);
  }
  std::filesystem::remove(trace_, ignored);
}

std::string AppWindow::unavailableReason() {
  if (!programExists("Xvfb"))
    return "needs Xvfb";
  if (!programExists("xdotool"))
    return "needs xdotool";
  return {};
}

// Drains on every round so that the app cannot block on a full pipe. The condition is asked even
// after the app has ended, so what it wrote just before quitting still counts, and at least once
// whatever the timeout.
bool AppWindow::waitUntil(const std::function<bool()>& condition, std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    bool running = process_->drain();
    if (condition())
      return true;
    if (!running || Clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool AppWindow::waitForWindow(std::chrono::seconds timeout) {
  const std::string pid = std::to_string(process_->pid());
  return waitUntil(
      [&] {
        // The search fails until the app has a visible window, which just means another round. If
        // several ids come back, the first is kept.
        auto found =
            runProcess({"xdotool", "search", "--onlyvisible", "--pid", pid}, {}, displayEnv());
        std::istringstream ids(found.output);
        std::string id;
        if (found.exitStatus != 0 || !(ids >> id))
          return false;
        window_ = id;
        return true;
      },
      timeout);
}

bool AppWindow::waitForScreen(const std::string& className, std::chrono::seconds timeout) {
  return waitUntil([&] { return mentions(screens(), className); }, timeout);
}

// A trace without a screen line yet also counts as gone, so wait for the screen to appear before
// waiting for it to go.
bool AppWindow::waitForScreenGone(const std::string& className, std::chrono::seconds timeout) {
  return waitUntil([&] { return !mentions(screens(), className); }, timeout);
}

std::string AppWindow::screens() {
  readTrace();
  return screenLines_.empty() ? std::string() : screenLines_.back();
}

std::vector<std::string> AppWindow::screenHistory() {
  readTrace();
  return screenLines_;
}

// Takes only the bytes added since the last call, so it is cheap to call in every poll. Lines are
// acted on strictly in file order, because control lines belong to the rest or busy line before
// them.
void AppWindow::readTrace() {
  std::ifstream in(trace_, std::ios::binary);
  if (!in)
    return;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::uintmax_t>(std::streamoff(in.tellg()));
  if (size <= traceRead_)
    return;
  in.seekg(static_cast<std::streamoff>(traceRead_));
  std::string chunk(size - traceRead_, '\0');
  in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  chunk.resize(static_cast<size_t>(in.gcount()));
  // Advances by what was really read, so a short read is made up for by the next call.
  traceRead_ += chunk.size();
  partial_ += chunk;
  size_t start = 0;
  for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = partial_.substr(start, end - start);
    auto head = [&](const char* word) { return line.rfind(word, 0) == 0; };
    // "rest 12 5 3 8 0.4" means 12 frames, sequence number 5, 3 inputs taken, 8 wake-ups and
    // something due in 0.4 s. A busy line, or a rest without the last number, gets due = -1.
    if (head("rest ") || head("busy ")) {
      Mark mark;
      std::istringstream fields(line.substr(5));
      fields >> mark.frames >> mark.seq >> mark.inputs >> mark.wakeUps;
      if (!head("rest ") || !(fields >> mark.due))
        mark.due = -1;
      mark.line = line;
      (head("rest ") ? lastRest_ : lastBusy_) = mark;
      ++(head("rest ") ? restLines_ : busyLines_);
      // Opens a block: the control lines that follow are gathered in block_ until end-controls. A
      // block still open when the next one starts is dropped.
      blockHead_ = mark;
      blockRest_ = head("rest ");
      block_.clear();
    } else if (head("still ")) {
      Mark mark;
      std::istringstream fields(line.substr(6));
      fields >> mark.frames >> mark.seq >> mark.inputs >> mark.wakeUps;
      mark.line = line;
      lastStill_ = mark;
    } else if (head("control ")) {
      ControlInfo c;
      std::istringstream fields(line.substr(8));
      // Bit 0: takes input; bit 1: selected.
      int state = 1;
      fields >> c.kind >> c.x >> c.y >> c.width >> c.height >> state;
      c.enabled = (state & 1) != 0;
      c.selected = (state & 2) != 0;
      // The label is the rest of the line, so it may contain spaces.
      std::getline(fields >> std::ws, c.label);
      block_.push_back(std::move(c));
    } else if (line == "end-controls") {
      if (blockHead_) {
        // Published only once the block is complete, so callers do not see half a list. This has
        // to be a copy, since block_ is moved into newest_ below.
        controls_ = block_;
        controlsSeq_ = blockHead_->seq;
        // The last two complete blocks are kept because settledAfterInput compares them.
        previous_ = std::move(newest_);
        newest_ = Block{*blockHead_, blockRest_, std::move(block_)};
      }
      blockHead_.reset();
      block_.clear();
    } else {
      screenLines_.push_back(line);
    }
  }
  // Drops the lines handled; a last line without its newline stays in partial_ until the rest of
  // it arrives.
  partial_.erase(0, start);
}

// Both tests are needed. With seqAtInput_ 7 and inputsSent_ 3, a mark with number 8 but only 2
// inputs was written before the app took the third, and is refused.
bool AppWindow::newerThanInput(const std::optional<Mark>& mark) const {
  return mark && mark->seq > seqAtInput_ && mark->inputs >= inputsSent_;
}

// A mark is known as soon as its first line is read, its controls only at end-controls. Comparing
// the numbers refuses an older list while the new one is still being written.
bool AppWindow::controlsAfterInput() const {
  const std::optional<Mark>& newest =
      !lastBusy_ || (lastRest_ && lastRest_->seq > lastBusy_->seq) ? lastRest_ : lastBusy_;
  return newerThanInput(newest) && controlsSeq_ == newest->seq;
}

// Call it before the events go out: if the app's answer were already in the trace, it would be
// counted as old and the next wait would miss it.
void AppWindow::sent(long inputs) {
  readTrace();
  seqAtInput_ = std::max(lastRest_ ? lastRest_->seq : 0, lastBusy_ ? lastBusy_->seq : 0);
  inputsSent_ += inputs;
}

// Passes ok through, so a wait can be wrapped in it; a failure prints the state that explains it.
bool AppWindow::waited(bool ok, const std::string& what) {
  if (!ok)
    std::cerr << "AppWindow: gave up waiting for " << what << "\n" << report() << std::endl;
  return ok;
}

// dueBy belongs to one wait and is set at most once. A rest with 0.4 s due, if that is within
// kComingIn, holds the wait for 0.4 s plus kComingInMargin; with due at -1 the answer is true at
// once.
bool AppWindow::nothingComingIn(std::optional<Clock::time_point>& dueBy) const {
  // Only the first rest after the input with something due soon is waited out: a blinking
  // caret or a replay is due soon at every rest.
  if (!dueBy && lastRest_ && lastRest_->due >= 0 &&
      lastRest_->due <= std::chrono::duration<double>(kComingIn).count())
    dueBy = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(lastRest_->due) + kComingInMargin);
  return !dueBy || Clock::now() >= *dueBy;
}

bool AppWindow::waitForRest(std::chrono::seconds timeout) {
  // Lives outside the condition so that all polls of this wait share one due time.
  std::optional<Clock::time_point> dueBy;
  return waited(waitUntil(
                    [&] {
                      readTrace();
                      return newerThanInput(lastRest_) && nothingComingIn(dueBy);
                    },
                    timeout),
                "rest after input " + std::to_string(inputsSent_));
}

bool AppWindow::waitForRestOrLoop(std::chrono::seconds timeout) {
  std::optional<Clock::time_point> dueBy;
  // A screen that comes to rest does so within kLoopAfter: a slide, a fade or a hint coming in
  // over the page ends sooner, and its controls stand still while it fades in.
  const auto loopsBy = Clock::now() + kLoopAfter;
  return waited(
      waitUntil(
          [&] {
            readTrace();
            // Judges the newest complete block, not the newest mark, so the controls compared
            // belong to the same moment.
            if (!newest_ || !newerThanInput(newest_->mark))
              return false;
            return newest_->rest ? nothingComingIn(dueBy)
                                 : Clock::now() >= loopsBy && settledAfterInput(std::nullopt);
          },
          timeout),
      "rest, or controls holding still while busy, after input " + std::to_string(inputsSent_));
}

// A rest after the input settles it. While the app is busy, two complete blocks, both newer than
// the input, have to agree: on the given control, or without one on all controls but labels.
bool AppWindow::settledAfterInput(const std::optional<ControlInfo>& control) const {
  if (!newest_ || !newerThanInput(newest_->mark))
    return false;
  if (newest_->rest)
    return true;
  if (!previous_ || !newerThanInput(previous_->mark))
    return false;
  // A list or a picker wheel gliding to its rest moves what lies inside a control that stands.
  auto gliding = [](const Block& block) {
    const auto& line = block.mark.line;
    // Only the part before "; drawn:" counts; without that marker find gives npos and substr
    // returns the whole line.
    return line.substr(0, line.find("; drawn:")).find("ScrollView") != std::string::npos;
  };
  if (gliding(*newest_) || gliding(*previous_))
    return false;
  // selected is not compared, so a change of selection alone does not count as movement.
  auto same = [](const ControlInfo& a, const ControlInfo& b) {
    return a.kind == b.kind && a.label == b.label && a.x == b.x && a.y == b.y &&
           a.width == b.width && a.height == b.height && a.enabled == b.enabled;
  };
  if (control)
    return std::any_of(previous_->controls.begin(), previous_->controls.end(),
                       [&](const ControlInfo& c) { return same(c, *control); });
  // Labels show values that tick while a session runs; the controls themselves hold still.
  auto noLabels = [](const std::vector<ControlInfo>& all) {
    std::vector<ControlInfo> kept;
    std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
                 [](const ControlInfo& c) { return c.kind != "label"; });
    return kept;
  };
  const auto before = noLabels(previous_->controls), now = noLabels(newest_->controls);
  // With both ends given, equal also fails when a control was added or removed; the order counts
  // too.
  return std::equal(before.begin(), before.end(), now.begin(), now.end(), same);
}

// The newest complete list, which can be older than the last input; waitForControl is the call
// that rules this out.
std::vector<ControlInfo> AppWindow::controls() {
  readTrace();
  return controls_;
}

// An empty kind matches any kind, and the first match in trace order wins. It does not read the
// trace, so repeated calls see the same list.
std::optional<ControlInfo> AppWindow::find(const std::string& label,
                                           const std::string& kind) const {
  for (const auto& c : controls_)
    if (c.label == label && (kind.empty() || c.kind == kind))
      return c;
  return std::nullopt;
}

std::optional<ControlInfo> AppWindow::control(const std::string& label, const std::string& kind) {
  readTrace();
  return find(label, kind);
}

bool AppWindow::waitForControl(const std::string& label,
                               const std::string& kind,
                               std::chrono::seconds timeout) {
  std::optional<Clock::time_point> dueBy;
  return waited(waitUntil(
                    [&] {
                      readTrace();
                      if (!controlsAfterInput())
                        return false;
                      auto c = find(label, kind);
                      // settledAfterInput is true only with newest_ set, so the dereference after
                      // it is valid.
                      return c && settledAfterInput(c) &&
                             (!newest_->rest || nothingComingIn(dueBy));
                    },
                    timeout),
                "control '" + label + "'" + (kind.empty() ? "" : " (" + kind + ")") +
                    " after input " + std::to_string(inputsSent_));
}

bool AppWindow::clickControl(const std::string& label, const std::string& kind) {
  if (!waitForControl(label, kind))
    return false;
  // find looks at the very list waitForControl has just accepted, so c holds a value.
  auto c = find(label, kind);
  click(c->centerX(), c->centerY());
  return true;
}

bool AppWindow::dragOn(const std::string& label, double dx, double dy, const std::string& kind) {
  if (!waitForControl(label, kind))
    return false;
  auto c = find(label, kind);
  // dx and dy are offsets from the control's centre, where the button goes down.
  drag(c->centerX(), c->centerY(), c->centerX() + dx, c->centerY() + dy);
  return true;
}

bool AppWindow::scrollOn(const std::string& label, int clicks, const std::string& kind) {
  if (!waitForControl(label, kind))
    return false;
  auto c = find(label, kind);
  scroll(c->centerX(), c->centerY(), clicks);
  return true;
}

// The count comes from a still mark written after the last input; nullopt means that none came in
// time.
std::optional<long> AppWindow::wakeUpsWhileStill(std::chrono::seconds timeout) {
  const bool ok = waitUntil(
      [&] {
        readTrace();
        return newerThanInput(lastStill_);
      },
      timeout);
  if (!waited(ok, "2 s at rest after input " + std::to_string(inputsSent_)))
    return std::nullopt;
  return lastStill_->wakeUps;
}

// 0 until the first rest has been read.
long AppWindow::restFrames() {
  readTrace();
  return lastRest_ ? lastRest_->frames : 0;
}

long AppWindow::restWakeUps() {
  readTrace();
  return lastRest_ ? lastRest_->wakeUps : 0;
}

long AppWindow::restLines() {
  readTrace();
  return restLines_;
}

long AppWindow::busyLines() {
  readTrace();
  return busyLines_;
}

std::string AppWindow::report() {
  readTrace();
  std::ostringstream out;
  out << "  screens: " << (screenLines_.empty() ? "(none)" : screenLines_.back()) << "\n"
      << "  last rest: " << (lastRest_ ? lastRest_->line : "(none)") << "\n"
      << "  last busy: " << (lastBusy_ ? lastBusy_->line : "(none)") << "\n"
      << "  last still: " << (lastStill_ ? lastStill_->line : "(none)") << "\n"
      << "  inputs sent: " << inputsSent_ << ", newest line then: " << seqAtInput_ << "\n"
      << "  controls as of line " << controlsSeq_ << ":";
  size_t shown = 0;
  for (const auto& c : controls_) {
    if (++shown > 80) {
      out << " ...";
      break;
    }
    out << "\n    " << c.kind << " '" << c.label << "' " << c.x << ',' << c.y << ' ' << c.width
        << 'x' << c.height << (c.enabled ? "" : " disabled") << (c.selected ? " selected" : "");
  }
  return out.str();
}

void AppWindow::xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  runProcess(args, {}, displayEnv());
  // runProcess keeps this thread until xdotool ends, and a long text or drag takes a while, so
  // what the app printed meanwhile is read now.
  process_->drain();
}

// Pointer moves go without xdotool's --sync: the X server takes a move and the button after it
// in the order sent, and --sync waits for the pointer to leave where it was, which it never does
// when it already stands at the target (a second click on one control waited 15 s for nothing).
// A click has no delay after it either: the step waits for the app's rest instead.
void AppWindow::click(double x, double y) {
  sent(1);
  xdotool({"mousemove", "--window", window_, number(x), number(y), "click", "--delay", "0", "1"});
}

void AppWindow::drag(double fromX, double fromY, double toX, double toY, int steps) {
  // A whole drag is one input, whereas scrolling counts each wheel click and typing each code
  // point. newerThanInput compares this sum with the app's own count, so a sum too high makes the
  // waits time out.
  sent(1);
  std::vector<std::string> args{"mousemove",   "--window",  window_, number(fromX),
                                number(fromY), "mousedown", "1"};
  // With no steps the loop would be skipped and the button released where it was pressed.
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    // Four steps from 100 to 200 stop at 125, 150, 175 and 200, so the last one lands exactly on
    // the target.
    double t = double(i) / steps;
    args.insert(args.end(), {"sleep", "0.02", "mousemove", "--window", window_,
                             number(fromX + (toX - fromX) * t), number(fromY + (toY - fromY) * t)});
  }
  args.insert(args.end(), {"sleep", "0.05", "mouseup", "1"});
  xdotool(std::move(args));
}

void AppWindow::scroll(double x, double y, int clicks) {
  // Nothing is sent for 0, so nothing may be counted either.
  if (clicks == 0)
    return;
  sent(std::abs(clicks));
  // X reports the wheel as buttons, 4 for up and 5 for down, so positive clicks scroll up.
  xdotool({"mousemove", "--window", window_, number(x), number(y), "click", "--repeat",
           std::to_string(std::abs(clicks)), "--delay", "30", clicks > 0 ? "4" : "5"});
}

void AppWindow::scrollSideways(double x, double y, int clicks) {
  if (clicks == 0)
    return;
  sent(std::abs(clicks));
  // Buttons 6 and 7 are the wheel's left and right, so positive clicks go right.
  xdotool({"mousemove", "--window", window_, number(x), number(y), "click", "--repeat",
           std::to_string(std::abs(clicks)), "--delay", "30", clicks > 0 ? "7" : "6"});
}

// A busy mark is enough here: the app has taken the input, even if it is still drawing.
bool AppWindow::waitForInputsTaken() {
  return waited(waitUntil([&] {
                  readTrace();
                  return newerThanInput(lastRest_) || newerThanInput(lastBusy_);
                }),
                "the app to take input " + std::to_string(inputsSent_));
}

// Keys pressed before the app took the click that focuses a field would go nowhere: the field
// starts taking text only once it has the focus.
void AppWindow::type(const std::string& text) {
  waitForInputsTaken();
  xdotool({"windowfocus", "--sync", window_});
  // Counted only after the wait above, which would otherwise wait for keys not yet sent.
  sent(codePoints(text));
  xdotool({"type", "--delay", "30", text});
}

void AppWindow::key(const std::string& keys) {
  waitForInputsTaken();
  xdotool({"windowfocus", "--sync", window_});
  std::istringstream combos(keys);
  sent(std::distance(std::istream_iterator<std::string>(combos),
                     std::istream_iterator<std::string>()));
  xdotool({"key", "--delay", "30", keys});
}

void AppWindow::close() {
  // What a window manager's close button sends: WM_DELETE_WINDOW.
  Display* display = XOpenDisplay(display_.c_str());
  if (!display)
    return;
  // xdotool prints window ids in decimal.
  Window window = std::strtoul(window_.c_str(), nullptr, 10);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // The window may already be gone (the app quit by itself): Xlib's default handler would end
  // the test program on the BadWindow that answers then.
  auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XSendEvent(display, window, False, NoEventMask, &event);
  // Waits until the server has handled the event, so that a BadWindow arrives while the quiet
  // handler is still set.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
}

// After the rest, two grabs in a row have to be equal. A failed or one-colour grab empties last,
// so the comparison starts again from the next picture.
std::optional<WindowGrab> AppWindow::grabAtRest() {
  if (!waitForRest())
    return std::nullopt;
  std::optional<WindowGrab> last, still;
  const bool ok = waitUntil([&] {
    auto now = grab();
    // A window of one colour has not been drawn yet.
    if (now && std::all_of(now->pixels.begin(), now->pixels.end(),
                           [&](std::uint32_t p) { return p == now->pixels.front(); }))
      now.reset();
    if (now && last && !now->differsIn(*last, 0, 0, now->width, now->height)) {
      still = std::move(now);
      return true;
    }
    last = std::move(now);
    return false;
  });
  waited(ok, "a still picture at rest");
  return still;
}

// Also works for a screen that keeps animating: it then takes two equal grabs while the app is
// busy. Should the app come to rest meanwhile, grabAtRest takes over.
std::optional<WindowGrab> AppWindow::waitForStillWindow() {
  if (!waitForRestOrLoop())
    return std::nullopt;
  if (newerThanInput(lastRest_))
    return grabAtRest();
  std::optional<WindowGrab> last, still;
  const bool ok = waitUntil([&] {
    readTrace();
    if (newerThanInput(lastRest_))
      return static_cast<bool>(still = grabAtRest());
    auto now = grab();
    if (now && std::all_of(now->pixels.begin(), now->pixels.end(),
                           [&](std::uint32_t p) { return p == now->pixels.front(); }))
      now.reset();
    if (now && last && !now->differsIn(*last, 0, 0, now->width, now->height)) {
      still = std::move(now);
      return true;
    }
    last = std::move(now);
    return false;
  });
  waited(ok, "a still picture while the app loops");
  return still;
}

// Compares only the given area, so movement elsewhere does not matter. It does not look at the
// trace, so an area that has not begun to change counts as still.
bool AppWindow::waitForStillArea(int x, int y, int width, int height) {
  std::optional<WindowGrab> last;
  return waitUntil([&] {
    auto now = grab();
    const bool still = now && last && !now->differsIn(*last, x, y, width, height);
    last = std::move(now);
    return still;
  });
}

// nullopt when xwd fails or when parseXwd does not accept the dump.
std::optional<WindowGrab> AppWindow::grab() {
  auto dump = runProcess({"xwd", "-silent", "-id", window_}, {}, displayEnv());
  process_->drain();
  if (dump.exitStatus != 0)
    return std::nullopt;
  return parseXwd(dump.output);
}

int AppWindow::waitForExit(std::chrono::seconds timeout) {
  // The condition never holds, so waitUntil ends by the app's exit or by the timeout. A pid still
  // above 0 tells that it was the timeout; otherwise wait returns the status drain has stored.
  if (!waitUntil([] { return false; }, timeout) && process_->pid() > 0)
    return -1;
  return process_->wait();
}

}  // namespace kv::test
