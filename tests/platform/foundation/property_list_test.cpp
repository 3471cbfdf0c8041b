/*
 * Checks that values survive being written as XML or binary property lists and read back, and that
 * unsuitable values and damaged bytes are reported as errors. Parameterized tests run the same
 * round trip once per format, while the plain tests cover exact XML text, stored fixtures, an
 * external converter and failure cases. everyKind() supplies the shared sample that several of
 * them write, compare or damage. Results are checked for success before they are dereferenced.
 */
#include "platform/foundation/property_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "platform/foundation/file_manager.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// Builds one dictionary with the supported kinds and their awkward values. 9007199254740993 is
// 2^53 + 1, which a double would round to 9007199254740992, so a detour through floating point
// shows up. The date 900000000 lies 78307200 seconds before the start of 2001, the zero point of
// binary property list dates, and so needs a negative offset. Both dates are whole seconds,
// because XML could not return a fraction and the equality checks would fail.
Value everyKind() {
  return Value::dictionary({
      {"string", "Grüße <&> \"quoted\""},
      {"empty", ""},
      {"int", 42},
      {"negative", -42},
      {"int64", 9007199254740993LL},
      {"min", std::numeric_limits<std::int64_t>::min()},
      {"real", 0.1},
      {"tiny", 1e-300},
      {"true", true},
      {"false", false},
      {"date", Date(1433161800.0)},
      {"before2001", Date(900000000.0)},
      {"data", Data{0, 1, 2, 255}},
      {"emptyData", Data{}},
      {"array", Value::array({1, "two", Value::dictionary({{"nested", true}})})},
      {"emptyArray", Array{}},
      {"emptyDict", Dictionary{}},
  });
}

// The parameter is the format to write, so each TEST_P below runs once for XML and once for
// binary.
class PropertyListTest : public testing::TestWithParam<PropertyListFormat> {};

TEST_P(PropertyListTest, EveryKindRoundTrips) {
  Value original = everyKind();
  EXPECT_TRUE(PropertyListSerialization::propertyListIsValid(original));
  auto data = PropertyListSerialization::dataWithPropertyList(original, GetParam());
  ASSERT_TRUE(data.ok()) << data.error().localizedDescription();
  PropertyListFormat format{};
  // The reader is not told the format. It works it out from the bytes and reports it through the
  // pointer, which is then compared with the format that was written.
  auto back = PropertyListSerialization::propertyListWithData(*data, &format);
  ASSERT_TRUE(back.ok()) << back.error().localizedDescription();
  EXPECT_EQ(format, GetParam());
  EXPECT_EQ(*back, original) << back->debugDescription();
  // The kinds are checked apart from equality, so that a number or boolean coming back as another
  // kind is noticed even if the two would compare equal.
  EXPECT_TRUE((*back)["int"].isInteger());
  EXPECT_TRUE((*back)["real"].isReal());
  EXPECT_TRUE((*back)["true"].isBool());
}

TEST_P(PropertyListTest, BinaryKeepsFractionsOfSecondsAndXmlWholeSeconds) {
  Value original = Value::array({Date(1433161800.25), Date(900000000.75)});
  auto data = PropertyListSerialization::dataWithPropertyList(original, GetParam());
  ASSERT_TRUE(data.ok());
  auto back = PropertyListSerialization::propertyListWithData(*data);
  ASSERT_TRUE(back.ok());
  // XML dates have no fraction, so 0.25 or 0.75 of a second is lost and the result may be off by
  // less than one second. Binary stores a double, where only tiny rounding from the change of
  // reference date is allowed for.
  double tolerance = GetParam() == PropertyListFormat::Binary ? 1e-6 : 1.0;
  EXPECT_NEAR((*back)[0].asDate().secondsSince1970, 1433161800.25, tolerance);
  EXPECT_NEAR((*back)[1].asDate().secondsSince1970, 900000000.75, tolerance);
}

TEST_P(PropertyListTest, UnsignedAboveTheSignedRangeKeepsItsBits) {
  // This is 2^64 - 6, too large for a signed 64-bit integer; the same bits read as signed are -6.
  // The check reads the value back as unsigned, so it is the bits that must survive.
  Value big(std::numeric_limits<std::uint64_t>::max() - 5);
  auto data = PropertyListSerialization::dataWithPropertyList(Value::array({big}), GetParam());
  ASSERT_TRUE(data.ok());
  auto back = PropertyListSerialization::propertyListWithData(*data);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ((*back)[0].unsignedLongLongValue(), std::numeric_limits<std::uint64_t>::max() - 5);
}

// Also covers the TEST_P that follows, since the test framework combines tests and instantiations
// when the program starts, whatever their order in the source.
INSTANTIATE_TEST_SUITE_P(Formats,
                         PropertyListTest,
                         testing::Values(PropertyListFormat::XML, PropertyListFormat::Binary));

TEST_P(PropertyListTest, RealsAndLongDataReadBackExactly) {
  const double reals[] = {0.1,     1e-300, 1.797e308, -2.5, 3.0, 1797277647.1304746,
                          -0.0,    std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  // The bytes follow i * 7 cut to eight bits, so index 37 gives 259 and is stored as 3. A hundred
  // bytes need 136 base64 characters in XML, far more than the other samples.
  Data bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7);
  for (double d : reals) {
    SCOPED_TRACE(d);
    Value original = Value::dictionary({{"r", d}, {"bytes", bytes}});
    auto data = PropertyListSerialization::dataWithPropertyList(original, GetParam());
    ASSERT_TRUE(data.ok());
    auto back = PropertyListSerialization::propertyListWithData(*data);
    ASSERT_TRUE(back.ok()) << back.error().localizedDescription();
    // A whole number such as 3.0 must come back as a real and not turn into an integer.
    EXPECT_TRUE((*back)["r"].isReal());
    EXPECT_EQ((*back)["r"].doubleValue(), d);
    // -0.0 and 0.0 compare equal, so the line above would not notice a lost minus sign.
    EXPECT_EQ(std::signbit((*back)["r"].doubleValue()), std::signbit(d));
    EXPECT_EQ((*back)["bytes"].asData(), bytes);
  }
  // NaN is kept out of the loop because it is not equal even to itself, so the equality check
  // there would fail on a correct result.
  auto nan = PropertyListSerialization::dataWithPropertyList(
      Value::array({std::numeric_limits<double>::quiet_NaN()}), GetParam());
  ASSERT_TRUE(nan.ok());
  auto back = PropertyListSerialization::propertyListWithData(*nan);
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(std::isnan((*back)[0].doubleValue()));
}

TEST(PropertyList, XmlIsLaidOutAsApplesWithATabPerLevel) {
  Value value = Value::dictionary({
      {"a<b", "x&y>"},
      {"data", Data{0, 1, 2, 3}},
      {"date", Date(1433161800.0)},
      {"empty", Array{}},
      {"list", Value::array({-1, Value::dictionary({{"t", true}})})},
  });
  auto data = PropertyListSerialization::dataWithPropertyList(value);
  ASSERT_TRUE(data.ok());
  // Compares the whole text, so any change in spacing, escaping or key order fails. The top-level
  // dictionary is not indented inside plist, and each deeper level adds one tab. Base64 text sits
  // at the same depth as its data tag: bytes 0, 1, 2, 3 become AAECAw==. An empty array collapses
  // to a single tag, and no format argument means XML.
  EXPECT_EQ(std::string(data->begin(), data->end()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>a&lt;b</key>\n"
            "\t<string>x&amp;y&gt;</string>\n"
            "\t<key>data</key>\n"
            "\t<data>\n"
            "\tAAECAw==\n"
            "\t</data>\n"
            "\t<key>date</key>\n"
            "\t<date>2015-06-01T12:30:00Z</date>\n"
            "\t<key>empty</key>\n"
            "\t<array/>\n"
            "\t<key>list</key>\n"
            "\t<array>\n"
            "\t\t<integer>-1</integer>\n"
            "\t\t<dict>\n"
            "\t\t\t<key>t</key>\n"
            "\t\t\t<true/>\n"
            "\t\t</dict>\n"
            "\t</array>\n"
            "</dict>\n"
            "</plist>\n");
}

TEST(PropertyList, ReadsFixturesWrittenByAnotherTool) {
  auto dir = kv::test::testDataDir() / "foundation";
  auto xml = PropertyListSerialization::propertyListWithContentsOfFile(dir / "all_kinds.plist");
  PropertyListFormat format{};
  auto bin =
      PropertyListSerialization::propertyListWithContentsOfFile(dir / "all_kinds.bplist", &format);
  ASSERT_TRUE(xml.ok()) << xml.error().localizedDescription();
  ASSERT_TRUE(bin.ok()) << bin.error().localizedDescription();
  EXPECT_EQ(format, PropertyListFormat::Binary);
  // Both fixtures hold the same content, so the two readers must agree. The checks below then
  // compare the values with constants, which would catch a mistake that both readers share.
  EXPECT_EQ(*xml, *bin);
  const Value& v = *bin;
  EXPECT_EQ(v["string"].asString(), "Grüße <&> \"quoted\"");
  EXPECT_EQ(v["negative"].integerValue(), -42);
  EXPECT_EQ(v["large"].integerValue(), 9007199254740993LL);
  EXPECT_DOUBLE_EQ(v["real"].doubleValue(), 0.1);
  EXPECT_EQ(v["data"].asData(), (Data{0, 1, 2, 255}));
  EXPECT_DOUBLE_EQ(v["date"].asDate().secondsSince1970, 1433161800.0);
  EXPECT_TRUE(v["true"].isBool() && v["true"].boolValue());
  EXPECT_TRUE(v["false"].isBool() && !v["false"].boolValue());
  EXPECT_TRUE(v["array"][2]["nested"].boolValue());
}

TEST(PropertyList, OurXmlConvertsToBinaryWithPlistutil) {
  // A non-zero status from the shell means that the tool is not on the path, and the test is
  // skipped instead of failed.
  if (std::system("command -v plistutil >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no plistutil";
  kv::test::TempDir dir;
  std::string xml = (dir / "ours.plist").string(), bin = (dir / "theirs.bplist").string();
  ASSERT_TRUE(PropertyListSerialization::writePropertyListToFile(everyKind(), xml));
  std::string command = "plistutil -i '" + xml + "' -f bin -o '" + bin + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto back = PropertyListSerialization::propertyListWithContentsOfFile(bin);
  ASSERT_TRUE(back.ok()) << back.error().localizedDescription();
  // XML keeps whole seconds; every other value is exact.
  EXPECT_EQ(*back, everyKind());
}

TEST(PropertyList, ValuesWithoutPlistFormFailAndLeaveTheFile) {
  kv::test::TempDir dir;
  std::string path = (dir / "settings.plist").string();
  Value good = Value::dictionary({{"kept", 1}});
  // Stores a good file first, so that each failed write below has something it could wrongly
  // overwrite.
  ASSERT_TRUE(PropertyListSerialization::writePropertyListToFile(good, path));

  struct Bad : Object {};
  // One array wrapped 600 more times gives 601 nested levels, which is deeper than the writer
  // accepts.
  Value tooDeep = Value::array({1});
  for (int i = 0; i < 600; ++i)
    tooDeep = Value::array({tooDeep});
  // Covers a null at the top and inside a dictionary, an object of a class with no property list
  // form, a date too far in the future and the deep nesting. One bad value anywhere makes the
  // whole tree invalid.
  const Value bad[] = {
      Value(),
      Value::dictionary({{"null", Value()}}),
      Value::array({1, Value(std::make_shared<Bad>())}),
      Value::dictionary({{"date", Date::distantFuture()}}),
      tooDeep,
  };
  for (const auto& value : bad) {
    SCOPED_TRACE(value.debugDescription());
    EXPECT_FALSE(PropertyListSerialization::propertyListIsValid(value));
    Status status = PropertyListSerialization::writePropertyListToFile(value, path);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().domain, kCocoaErrorDomain);
    EXPECT_EQ(status.error().code, kPropertyListWriteInvalidError);
    // Reads the file back after each refusal, which shows that the earlier content is still whole
    // and was not truncated by the attempt.
    auto stored = PropertyListSerialization::propertyListWithContentsOfFile(path);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(*stored, good);
  }
  // A single directory entry means that the failed writes left no temporary files beside the
  // target.
  EXPECT_EQ(FileManager::defaultManager().contentsOfDirectoryAtPath(dir.path().string())->size(),
            1u);
}

TEST(PropertyList, DamagedInputGivesAnError) {
  auto xml = PropertyListSerialization::dataWithPropertyList(everyKind());
  auto bin =
      PropertyListSerialization::dataWithPropertyList(everyKind(), PropertyListFormat::Binary);
  ASSERT_TRUE(xml.ok() && bin.ok());
  // Keeps the first bytes of the data. The count must not exceed the size, or the end iterator
  // would point past the buffer.
  auto cut = [](const Data& d, size_t keep) { return Data(d.begin(), d.begin() + keep); };
  // Removing ten bytes from the binary form damages its 32-byte trailer, and keeping twelve leaves
  // little beyond the eight-byte header. Half of the XML leaves elements unclosed. The last two
  // are plain text and JSON, which are no property lists at all.
  const Data damaged[] = {
      Data{},
      cut(*bin, bin->size() - 10),
      cut(*bin, 12),
      cut(*xml, xml->size() / 2),
      Data{'h', 'e', 'l', 'l', 'o'},
      Data{'{', '"', 'a', '"', ':', '1', '}'},
  };
  for (const auto& data : damaged) {
    auto result = PropertyListSerialization::propertyListWithData(data);
    ASSERT_FALSE(result.ok()) << data.size();
    EXPECT_EQ(result.error().code, kPropertyListReadCorruptError);
    EXPECT_FALSE(result.error().localizedDescription().empty());
  }
  auto missing = PropertyListSerialization::propertyListWithContentsOfFile("/nonexistent/x.plist");
  ASSERT_FALSE(missing.ok());
  // A missing file has its own code, so callers can tell it apart from a file that exists but
  // cannot be parsed.
  EXPECT_EQ(missing.error().code, kFileNoSuchFileError);
}

}  // namespace
}  // namespace platform
