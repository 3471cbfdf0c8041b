/*
 * Reads GPX text or a GPX file into one track of locations in time order. readGpxFile loads a
 * regular file within the size bound and parseGpx copies given text; both hand it to a GpxReader,
 * whose read() parses the XML, collects the point elements, reads each one, settles their times,
 * drops those that go back in time and finally derives missing speeds and courses. The order
 * matters: motion is computed from steps between kept points, so it comes last. Failures carry the
 * source's name and, where one is known, the line and point number.
 */
#include "platform/location/gpx.h"

#include <GeographicLib/Geodesic.hpp>
#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/foundation/log.h"
#include "platform/foundation/text.h"

namespace platform {
namespace {

// Local name of an element, without its namespace prefix.
std::string_view localName(const pugi::xml_node& node) {
  // The result of "gpxtpx:speed" is "speed". The view points into the parsed document and is valid
  // only as long as that is.
  std::string_view name = node.name();
  auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view trimmed(std::string_view s) {
  // isspace is undefined for negative values, which bytes above 127 are where char is signed,
  // hence the casts.
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
    s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
    s.remove_suffix(1);
  return s;
}

// The whole text must be one finite number, so "12.5m", "" and "1e999" are refused. from_chars
// ignores the locale but takes no leading plus sign, so that is removed first; it does accept
// "inf" and "nan", which isfinite then rejects.
std::optional<double> parseNumber(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Reads exactly count digits, with no sign or space allowed. Text that is too short fails before
// any access, and out is written only on success.
bool parseDigits(std::string_view s, size_t pos, size_t count, int& out) {
  if (pos + count > s.size())
    return false;
  int v = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9')
      return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day falls at the year's end and month lengths follow
  // one formula. For 2000-03-01: era 5, year of era 0, day 0, thus 5 * 146097 - 719468 = 11017
  // days.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted by 399 to round down to the
  // right 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::string megabytes(std::uint64_t bytes) {
  // Rounds up: 1048577 bytes, one more than a whole megabyte, shows as "2 MB".
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

// bytes: the file's size, none when it grew past the bound while it was read.
Error tooLarge(const std::string& source, std::optional<std::uint64_t> bytes) {
  return Error(kGpxErrorDomain, kGpxErrorTooLarge,
               source + ": is " +
                   (bytes ? megabytes(*bytes) : "more than " + megabytes(kGpxMaxFileBytes)) +
                   "; a GPX file may have at most " + megabytes(kGpxMaxFileBytes));
}

// Reader for a single document; call read() once, since parsing in place overwrites xml_. The
// parsed nodes refer to that buffer, so it must stay unchanged until read() returns. The source
// name is made printable once, for use in every message.
class GpxReader {
 public:
  // Parses its own copy of the text in place, so a file is held once.
  GpxReader(std::string xml, std::string_view sourceName)
      : xml_(std::move(xml)), source_(text::printableText(sourceName)) {}

  Result<GpxTrack> read() {
    // Besides memory, this bound protects the line index: offsets are kept in 32 bits, so
    // kGpxMaxFileBytes must stay below 4 GiB.
    if (xml_.size() > kGpxMaxFileBytes)
      return tooLarge(source_, xml_.size());
    // Line numbers come from the text as it was: parsing in place writes into it.
    for (size_t i = xml_.find('\n'); i != std::string::npos; i = xml_.find('\n', i + 1))
      newlines_.push_back(static_cast<std::uint32_t>(i));
    // Owns the nodes collected below, which are only handles into it; they may not be used after
    // read() ends.
    pugi::xml_document doc;
    auto parsed = doc.load_buffer_inplace(xml_.data(), xml_.size(), pugi::parse_default);
    if (!parsed) {
      return Error(kGpxErrorDomain, kGpxErrorMalformed,
                   source_ + ": line " + std::to_string(lineAt(parsed.offset)) +
                       ": not well-formed XML (" + parsed.description() + ")");
    }
    pugi::xml_node root = doc.document_element();
    if (localName(root) != "gpx") {
      return Error(
          kGpxErrorDomain, kGpxErrorMalformed,
          source_ + ": not a GPX document (root element <" + printable(root.name()) + ">)");
    }
    GpxTrack track;
    std::vector<pugi::xml_node> nodes;
    // Returns false on the first point beyond the limit, so the collection stops there instead of
    // growing with the file.
    auto add = [&nodes](const pugi::xml_node& pt) {
      nodes.push_back(pt);
      return nodes.size() <= kGpxMaxPoints;
    };
    // The points of all tracks and segments are joined into one list in document order. The name
    // is the first non-empty one among the tracks visited.
    for (auto trk : root.children()) {
      if (localName(trk) != "trk")
        continue;
      if (track.name.empty())
        track.name = childText(trk, "name");
      for (auto seg : trk.children()) {
        if (localName(seg) != "trkseg")
          continue;
        for (auto pt : seg.children())
          if (localName(pt) == "trkpt" && !add(pt))
            return tooManyPoints();
      }
    }
    // Routes are only a fallback for a file without any track point. A name already taken from an
    // empty track is kept.
    if (nodes.empty()) {
      for (auto rte : root.children()) {
        if (localName(rte) != "rte")
          continue;
        if (track.name.empty())
          track.name = childText(rte, "name");
        for (auto pt : rte.children())
          if (localName(pt) == "rtept" && !add(pt))
            return tooManyPoints();
      }
    }
    if (nodes.empty())
      return Error(kGpxErrorDomain, kGpxErrorNoPoints, source_ + ": no track points");

    track.points.reserve(nodes.size());
    // readPoint raises this when it reads a time; comparing it with the number of points shows
    // whether times are complete.
    size_t withTime = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
      auto point = readPoint(nodes[i], i, withTime);
      if (!point)
        return point.error();
      track.points.push_back(*point);
    }
    // Times must be on all points or on none, as a mixture cannot be put in order. The loop only
    // looks for the first point without one, so that the error can name its line.
    if (withTime != 0 && withTime != nodes.size()) {
      for (size_t i = 0; i < nodes.size(); ++i) {
        if (!hasChild(nodes[i], "time"))
          return pointError(nodes[i], i, "has no time while other points have one");
      }
    }
    track.timed = withTime != 0;
    // Points without times get 0, 1, 2 and so on as seconds, so the ordering and motion steps
    // below work unchanged. Derived speed is then the distance per step: points 12 m apart yield
    // 12 m/s.
    if (!track.timed) {
      for (size_t i = 0; i < track.points.size(); ++i)
        track.points[i].timestamp = Date(static_cast<double>(i));
    }
    // A fix out of order is a receiver's glitch: it goes, the rest of the track stays. One log
    // line names the first and counts them, however many there are.
    std::vector<Location> inOrder;
    inOrder.reserve(track.points.size());
    std::optional<size_t> firstDropped;
    std::optional<size_t> lastKept;
    for (size_t i = 0; i < track.points.size(); ++i) {
      // Compares with the last kept point, not the last one read. For times 10, 20, 5, 15, 25 both
      // 5 and 15 are dropped and 25 stays. Equal times are not out of order and are kept.
      if (!inOrder.empty() && track.points[i].timestamp < inOrder.back().timestamp) {
        if (!firstDropped)
          firstDropped = i;
        ++track.droppedPoints;
        continue;
      }
      // Gaps are measured between kept points. In the example of 10, 20 and 25 the longest is 10
      // s, recorded at the point that ends it, with its number counted from 1 in the file
      // including dropped points. Of equal gaps the first is kept.
      if (lastKept) {
        const double step =
            track.points[i].timestamp.timeIntervalSince(track.points[*lastKept].timestamp);
        if (!track.longestGap || step > track.longestGap->seconds)
          track.longestGap = GpxTrack::Gap{step, i + 1, lineAt(nodes[i].offset_debug())};
      }
      lastKept = i;
      inOrder.push_back(track.points[i]);
    }
    if (firstDropped) {
      logWarning(source_ + ": line " + std::to_string(lineAt(nodes[*firstDropped].offset_debug())) +
                 ": point " + std::to_string(*firstDropped + 1) +
                 ": time goes back before the previous point's; " +
                 (track.droppedPoints == 1 ? std::string("the point is left out")
                                           : "it and " + std::to_string(track.droppedPoints - 1) +
                                                 " more such points are left out"));
    }
    // From here the times never decrease, which deriveMotion and offsetOf rely on for steps that
    // are not negative.
    track.points = std::move(inOrder);
    deriveMotion(track.points);
    return track;
  }

 private:
  // Values the file states itself. An empty optional means not stated, which is different from a
  // stated 0 such as the speed of a receiver at rest.
  struct Explicit {
    std::optional<double> speed, course, horizontal, vertical;
  };

  Error tooManyPoints() const {
    return Error(kGpxErrorDomain, kGpxErrorTooLarge,
                 source_ + ": has more than " + std::to_string(kGpxMaxPoints) +
                     " points; a track may have at most " + std::to_string(kGpxMaxPoints));
  }

  // Turns one point element into a Location. A missing attribute reads as empty text and so fails
  // like a malformed one. Any bad value fails the whole file rather than being replaced by a
  // default.
  Result<Location> readPoint(const pugi::xml_node& node, size_t index, size_t& withTime) {
    auto lat = parseNumber(node.attribute("lat").value());
    auto lon = parseNumber(node.attribute("lon").value());
    if (!lat || *lat < -90 || *lat > 90)
      return pointError(node, index,
                        "bad latitude \"" + shortened(node.attribute("lat").value()) + "\"");
    if (!lon || *lon < -180 || *lon > 180)
      return pointError(node, index,
                        "bad longitude \"" + shortened(node.attribute("lon").value()) + "\"");
    Location l;
    l.coordinate = {*lat, *lon};
    l.horizontalAccuracy = kGpxDefaultHorizontalAccuracy;
    l.verticalAccuracy = -1;
    // The children may come in any order, so these are only collected in the loop and weighed
    // against each other after it.
    std::optional<double> hdop, vdop;
    Explicit given;
    for (auto child : node.children()) {
      std::string_view name = localName(child);
      if (name == "ele") {
        auto ele = number(child);
        if (!ele)
          return pointError(child, index, "bad elevation \"" + text(child) + "\"");
        // An elevation also sets the vertical accuracy; without one it stays at -1, which marks
        // the altitude as unknown.
        l.altitude = *ele;
        l.verticalAccuracy = kGpxDefaultVerticalAccuracy;
      } else if (name == "time") {
        auto time = parseGpxTime(child.child_value());
        if (!time)
          return pointError(child, index, "bad time \"" + text(child) + "\"");
        l.timestamp = *time;
        ++withTime;
      } else if (name == "hdop" || name == "vdop" || name == "speed" || name == "course") {
        auto v = number(child);
        // Negative values are refused because -1 stands for "unknown" in speed and course. The
        // chained conditional below picks the optional to write, so a repeated element overwrites
        // the earlier value.
        if (!v || *v < 0)
          return pointError(child, index, "bad " + printable(name) + " \"" + text(child) + "\"");
        (name == "hdop"    ? hdop
         : name == "vdop"  ? vdop
         : name == "speed" ? given.speed
                           : given.course) = *v;
      } else if (name == "extensions") {
        if (auto bad = readExtensions(child, given); !bad.empty())
          return pointError(node, index, bad);
      }
    }
    // An accuracy stated in the extensions wins, then the dilution of precision scaled to metres,
    // then the default set above.
    if (given.horizontal)
      l.horizontalAccuracy = *given.horizontal;
    else if (hdop)
      l.horizontalAccuracy = *hdop * kGpxMetersPerDop;
    if (given.vertical)
      l.verticalAccuracy = *given.vertical;
    else if (vdop && l.verticalAccuracy > 0)
      l.verticalAccuracy = *vdop * kGpxMetersPerDop;
    l.speed = given.speed.value_or(-1);
    // Brings a course into the range from 0 to below 360: 360 becomes 0 and 725 becomes 5.
    l.course = given.course ? std::fmod(*given.course, 360.0) : -1;
    return l;
  }

  // Reads the extension values we know, at any depth and in any namespace (Garmin's
  // TrackPointExtension nests them). Returns a message on a bad value. The walk keeps no
  // stack of its own: a file may nest elements as deep as it likes.
  std::string readExtensions(const pugi::xml_node& extensions, Explicit& given) {
    // Depth-first walk that relies on parent and sibling links. An element with a known name is
    // read as a value and not entered; other elements with children are descended into. The result
    // is empty when all values are good.
    pugi::xml_node node = extensions.first_child();
    while (node) {
      // Stays null for elements whose name is not known and for nodes that are not elements, such
      // as comments.
      std::optional<double>* slot = nullptr;
      const std::string_view name = localName(node);
      if (node.type() == pugi::node_element) {
        if (name == "speed")
          slot = &given.speed;
        else if (name == "course")
          slot = &given.course;
        else if (name == "horizontalAccuracy" || name == "hAcc")
          slot = &given.horizontal;
        else if (name == "verticalAccuracy" || name == "vAcc")
          slot = &given.vertical;
      }
      if (slot) {
        auto v = number(node);
        if (!v || *v < 0)
          return "bad " + printable(name) + " \"" + text(node) + "\"";
        *slot = *v;
      } else if (node.type() == pugi::node_element && node.first_child()) {
        node = node.first_child();
        continue;
      }
      // On to the next sibling, climbing out of the subtrees that have ended.
      while (node != extensions && !node.next_sibling())
        node = node.parent();
      if (node == extensions)
        break;
      node = node.next_sibling();
    }
    return {};
  }

  // Speed and course of points that carry none: from the step since the
  // previous point, as a receiver derives them.
  static void deriveMotion(std::vector<Location>& points) {
    const auto& geodesic = GeographicLib::Geodesic::WGS84();
    // Records what the file gave before any derived value is written, so that stated speeds and
    // courses are left alone.
    std::vector<bool> hadSpeed(points.size()), hadCourse(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      hadSpeed[i] = points[i].speed >= 0;
      hadCourse[i] = points[i].course >= 0;
    }
    // Starts at the second point: the first has no predecessor and keeps -1 where nothing was
    // stated.
    for (size_t i = 1; i < points.size(); ++i) {
      Location& to = points[i];
      const Location& from = points[i - 1];
      if (hadSpeed[i] && hadCourse[i])
        continue;
      double metres = 0, azimuthFrom = 0, azimuthTo = 0;
      geodesic.Inverse(from.coordinate.latitude, from.coordinate.longitude, to.coordinate.latitude,
                       to.coordinate.longitude, metres, azimuthFrom, azimuthTo);
      // Two points at the same time give no speed and two at the same place give no course; those
      // stay at -1, which also avoids a division by zero. A step of 50 m in 10 s gives 5 m/s.
      double seconds = to.timestamp.timeIntervalSince(from.timestamp);
      if (!hadSpeed[i] && seconds > 0)
        to.speed = metres / seconds;
      // Uses the azimuth at the arrival point, the direction of travel there. It may be negative,
      // so 360 is added before the remainder: -90 becomes 270, and 90 stays 90.
      if (!hadCourse[i] && metres > 0)
        to.course = std::fmod(azimuthTo + 360.0, 360.0);
    }
  }

  // The first child of that name decides, even if its text is empty.
  static std::string childText(const pugi::xml_node& node, std::string_view name) {
    for (auto child : node.children())
      if (localName(child) == name)
        return std::string(trimmed(child.child_value()));
    return {};
  }

  static bool hasChild(const pugi::xml_node& node, std::string_view name) {
    for (auto child : node.children())
      if (localName(child) == name)
        return true;
    return false;
  }

  static std::optional<double> number(const pugi::xml_node& node) {
    return parseNumber(node.child_value());
  }

  // The file's own text as a message shows it: printable, and cut after 40 bytes.
  static std::string shortened(std::string_view raw) {
    raw = trimmed(raw);
    return raw.size() > 40 ? printable(text::truncatedUTF8(raw, 40)) + "..." : printable(raw);
  }
  static std::string printable(std::string_view raw) { return text::printableText(raw); }

  static std::string text(const pugi::xml_node& node) { return shortened(node.child_value()); }

  size_t lineAt(ptrdiff_t offset) const {
    const auto at = static_cast<std::uint32_t>(
        std::clamp<ptrdiff_t>(offset, 0, static_cast<ptrdiff_t>(xml_.size())));
    return 1 + static_cast<size_t>(std::lower_bound(newlines_.begin(), newlines_.end(), at) -
                                   newlines_.begin());
  }

  Error pointError(const pugi::xml_node& node, size_t index, const std::string& problem) const {
    return Error(kGpxErrorDomain, kGpxErrorBadPoint,
                 source_ + ": line " + std::to_string(lineAt(node.offset_debug())) + ": point " +
                     std::to_string(index + 1) + ": " + problem);
  }

  std::string xml_;
  std::string source_;
  std::vector<std::uint32_t> newlines_;  // offsets of the text's line ends
};

}  // namespace

// Seconds from the track's first point to this one; 0 for an index past the end or an empty track.
double GpxTrack::offsetOf(size_t index) const {
  if (points.empty() || index >= points.size())
    return 0;
  return points[index].timestamp.timeIntervalSince(points.front().timestamp);
}

// Reads a date and time with optional fraction and zone into seconds since 1970; a time without a
// zone is taken as UTC. "1970-01-02T01:00:00+01:00" gives 86400 + 3600 - 3600 = 86400. Anything
// that does not fit gives nullopt.
std::optional<Date> parseGpxTime(std::string_view s) {
  s = trimmed(s);
  int year, month, day, hour, minute, second;
  // The length test stands before the first index into the text, so every fixed position up to 18
  // exists when it is looked at.
  if (!parseDigits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !parseDigits(s, 5, 2, month) ||
      s[7] != '-' || !parseDigits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
      !parseDigits(s, 11, 2, hour) || s[13] != ':' || !parseDigits(s, 14, 2, minute) ||
      s[16] != ':' || !parseDigits(s, 17, 2, second))
    return std::nullopt;
  // A second of 60 is allowed for leap seconds; the sum below carries it into the next minute, so
  // 23:59:60 equals midnight of the next day.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  size_t pos = 19;
  double fraction = 0;
  if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
    size_t start = ++pos;
    // Each digit weighs a tenth of the one before, so ".25" adds 0.2 and 0.05. Any number of
    // digits is accepted, but at least one must follow the separator.
    double scale = 0.1;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      fraction += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start)
      return std::nullopt;
  }
  int offsetSeconds = 0;
  if (pos < s.size()) {
    if (s[pos] == 'Z' || s[pos] == 'z') {
      ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
      int sign = s[pos] == '-' ? -1 : 1;
      int oh, om = 0;
      // The minutes and the colon are optional, so "+02", "+0200" and "+02:00" all mean two hours.
      if (!parseDigits(s, pos + 1, 2, oh))
        return std::nullopt;
      pos += 3;
      if (pos < s.size() && s[pos] == ':')
        ++pos;
      if (pos < s.size()) {
        if (!parseDigits(s, pos, 2, om))
          return std::nullopt;
        pos += 2;
      }
      if (oh > 23 || om > 59)
        return std::nullopt;
      // A positive offset means local time is ahead of UTC, which is why the sum below subtracts
      // it.
      offsetSeconds = sign * (oh * 3600 + om * 60);
    }
  }
  // Leftover characters make the time invalid; they are not silently ignored.
  if (pos != s.size())
    return std::nullopt;
  double seconds = static_cast<double>(daysFromCivil(year, month, day)) * 86400.0 + hour * 3600 +
                   minute * 60 + second - offsetSeconds + fraction;
  return Date(seconds);
}

Result<GpxTrack> parseGpx(std::string_view xml, std::string_view sourceName) {
  // Checked before the text is copied for the reader, so an oversized input costs no second
  // buffer.
  if (xml.size() > kGpxMaxFileBytes)
    return tooLarge(text::printableText(sourceName), xml.size());
  return GpxReader(std::string(xml), sourceName).read();
}

Result<GpxTrack> readGpxFile(const std::filesystem::path& path) {
  const std::string shown = text::printableText(path.string());
  auto unreadable = [&shown](const std::string& why) {
    return Error(kGpxErrorDomain, kGpxErrorUnreadable, shown + ": " + why);
  };
  // Opened without waiting (a pipe would block) and checked on the open file itself, so
  // what is read is what was checked.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return unreadable(std::string("cannot open GPX file: ") + std::strerror(errno));
  // Closes the descriptor on every way out of the function, including the early error returns
  // below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return unreadable(std::string("cannot open GPX file: ") + std::strerror(errno));
  if (S_ISDIR(info.st_mode))
    return unreadable("is a folder, not a GPX file");
  if (!S_ISREG(info.st_mode))
    return unreadable("is not a regular file (a device, pipe or socket), not a GPX file");
  // Refuses a file that is already too large before a buffer of its size is allocated.
  if (static_cast<std::uint64_t>(info.st_size) > kGpxMaxFileBytes)
    return tooLarge(shown, static_cast<std::uint64_t>(info.st_size));
  // The file may grow while it is read: never more than the bound and one byte.
  std::string xml(static_cast<size_t>(info.st_size), '\0');
  size_t got = 0;
  for (;;) {
    // A full buffer does not prove the end of the file, so it is enlarged and read again until
    // read returns 0. A file of 10000 bytes fills its buffer, which grows to 20000, and the next
    // read finds the end. Growth stops at one byte past the bound; if that byte gets filled, the
    // file is too large. An empty file starts here with 4096 bytes.
    if (got == xml.size()) {
      if (xml.size() > kGpxMaxFileBytes)
        return tooLarge(shown, std::nullopt);
      xml.resize(std::min<size_t>(std::max<size_t>(xml.size() * 2, 4096), kGpxMaxFileBytes + 1));
    }
    const ssize_t n = ::read(fd, xml.data() + got, xml.size() - got);
    // A signal interrupted the call before any data came; the read is simply repeated.
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return unreadable(std::string("read failed: ") + std::strerror(errno));
    if (n == 0)
      break;
    got += static_cast<size_t>(n);
  }
  // Cuts off the unused part of the buffer, whose zero bytes would otherwise reach the XML parser.
  xml.resize(got);
  // Messages about the content name only the file, while those about opening and reading it show
  // the full path.
  return GpxReader(std::move(xml), path.filename().string()).read();
}

}  // namespace platform
