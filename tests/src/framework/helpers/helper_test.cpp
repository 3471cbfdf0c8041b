/*
 * Checks a mixed set of helper functions: text checks and encodings, paths, sorting, device
 * answers, call stack names and colour mixing. Tests in one program share the main bundle, default
 * time zone, user defaults and current device. A test that replaces the bundle, zone or device
 * therefore resets it as its last step, and an early exit before that step would affect later
 * tests. The call stack test relies on the probe functions defined ahead of it having frames of
 * their own.
 */
#include "src/framework/helpers/helper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/text.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/user_defaults.h"
#include "tests/support/temp_dir.h"

// Exported names (not in an anonymous namespace) so the stack can name them.
namespace kv_callstack_probe {

struct CallStackProbe {
  // Position 0 is the helper itself, so position 1 names whoever called it. Inlining this function
  // would remove its frame and shift the answer to the test body.
  __attribute__((noinline)) static std::string caller() {
    std::string name = VXHelper::classNameInCallStackOnPosition(1);
    name += "";  // keeps this frame: no tail call
    return name;
  }
};

// For a free function the innermost namespace takes the place of the class in the result.
__attribute__((noinline)) std::string freeCaller() {
  std::string name = VXHelper::classNameInCallStackOnPosition(1);
  name += "";
  return name;
}

}  // namespace kv_callstack_probe

// With neither class nor namespace, only the function name is left between the brackets.
__attribute__((noinline)) std::string globalCaller() {
  std::string name = VXHelper::classNameInCallStackOnPosition(1);
  name += "";
  return name;
}

namespace {

TEST(VXHelperTest, EmailPattern) {
  // Single-character and purely numeric domain labels are accepted.
  for (const char* valid :
       {"anna@example.com", "Anna.Berg@Example.COM", "a+b_c!#$%&'*/=?^`{|}~-@x.io",
        "first.last@sub.domain-1.at", "x@a.b", "x@1.2"}) {
    EXPECT_TRUE(VXHelper::isEmailValid(std::string(valid))) << valid;
  }
  // The whole text must match, so a trailing space fails. Dots may not lead, trail or double in
  // the local part, the domain needs at least two labels, and a label may not start or end with a
  // hyphen.
  for (const char* invalid :
       {"", "anna", "anna..berg@example.com", "anna@example", "anna@-example.com",
        "anna@example-.com", "an na@example.com", ".anna@example.com", "anna.@example.com",
        "anna@example.com.", "anna@@example.com", "anna@exa_mple.com", "anna@example.com "}) {
    EXPECT_FALSE(VXHelper::isEmailValid(std::string(invalid))) << invalid;
  }
  EXPECT_FALSE(VXHelper::isEmailValid(std::nullopt));
}

// The login and registration forms check whatever was typed or pasted.
TEST(VXHelperTest, EmailCheckTakesTextOfAnyLength) {
  // A matcher that recurses for each character could exhaust the stack on input of this size.
  const std::string local(40000, 'a');
  EXPECT_TRUE(VXHelper::isEmailValid(local + "@example.com"));  // 40,012 characters
  std::string dotted;
  for (int i = 0; i < 20000; ++i)
    dotted += "a.";
  EXPECT_TRUE(VXHelper::isEmailValid(dotted + "a@example.com"));
  // Without the final "a" the local part ends in a dot, which shows up only after 40,000
  // characters have matched.
  EXPECT_FALSE(VXHelper::isEmailValid(dotted + "@example.com"));
  std::string labels;
  for (int i = 0; i < 20000; ++i)
    labels += "a-b.";
  EXPECT_TRUE(VXHelper::isEmailValid("x@" + labels + "c"));
  EXPECT_FALSE(VXHelper::isEmailValid("x@" + labels + "c-"));
  // A long run of hyphens can never form a label, so this must end in a plain failure however many
  // ways there are to split it.
  EXPECT_FALSE(VXHelper::isEmailValid(local + "@" + std::string(40000, '-')));
  // Case is folded as text, not byte by byte: the Kelvin sign is a capital K.
  EXPECT_TRUE(VXHelper::isEmailValid("\u212A@example.com"));
}

TEST(VXHelperTest, Paths) {
  const std::string documents = platform::documentsDirectory();
  EXPECT_EQ(VXHelper::getDocumentDirectoryPath(), documents);
  EXPECT_EQ(VXHelper::getImageDirectory(), documents + "/images");
  EXPECT_EQ(VXHelper::getImagePathForFileName("a.jpg"), documents + "/images/a.jpg");
  const std::string a = VXHelper::pathForTemporaryFileWithPrefix("upload");
  const std::string b = VXHelper::pathForTemporaryFileWithPrefix("upload");
  EXPECT_NE(a, b);
  const std::string name = a.substr(a.rfind('/') + 1);
  EXPECT_EQ(name.rfind("upload-", 0), 0u);
  // Seven characters for "upload-" and 36 for the unique part, the length of a UUID in text form.
  EXPECT_EQ(name.size(), 7u + 36u);
}

TEST(VXHelperTest, RemoteUrlPlaceholdersAndWebsiteForms) {
  kv::test::TempDir dir;
  {
    // The inner block closes the stream, so the property list is complete on disk before the
    // bundle is opened.
    std::ofstream info(dir / "Info.plist");
    info << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.kestravon.app</string>
<key>baseBundleIdentifier</key><string>com.kestravon.pro</string>
<key>CFBundleShortVersionString</key><string>5.4.1</string>
</dict></plist>)";
  }
  platform::Bundle::setMainBundle(platform::Bundle::bundleWithPath(dir.path().string()));
  // baseBundleIdentifier takes precedence over CFBundleIdentifier, and dots become underscores.
  EXPECT_EQ(VXHelper::bundleIdentifierInWebsiteFormat(), "com_kestravon_pro");
  EXPECT_EQ(VXHelper::appVersionInWebsiteFormat(), "5_4_1");
  EXPECT_EQ(VXHelper::processRemoteUrls("https://img.test/plan.png"), "https://img.test/plan.png");
  // Every occurrence of a placeholder is replaced, not just the first.
  EXPECT_EQ(VXHelper::processRemoteUrls("/{platform}/{app_key}/{platform}-{app_key}"),
            "/iphone/com_kestravon_pro/iphone-com_kestravon_pro");
  platform::Bundle::setMainBundle(nullptr);
}

TEST(VXHelperTest, SizeTexts) {
  // The unit is chosen before rounding: 1048575 is one byte short of a megabyte and so reads 1024
  // KB. KB shows no decimals, MB and GB one, TB two. Negative counts stay in bytes.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1048575, "1024 KB"},
      {1048576, "1.0 MB"},
      {1073741824, "1.0 GB"},
      {1099511627776LL, "1.00 TB"},
      {-5, "-5 B"},
  };
  for (const auto& [bytes, text] : cases)
    EXPECT_EQ(VXHelper::stringForNumberOfBytes(bytes), text);
}

TEST(VXHelperTest, Age) {
  // Age depends on calendar days, so the zone is fixed to keep both births and today on the
  // intended dates.
  platform::TimeZone::setDefault(platform::TimeZone::gmt());
  platform::ScopedVirtualClock clock(1700000000.0);  // 2023-11-14
  // Born 1990-11-15 (one day after today's month and day) and 1990-11-14.
  EXPECT_EQ(VXHelper::age(platform::Date(658627200.0)), 32);
  // The birthday itself already counts: 2023 - 1990 = 33.
  EXPECT_EQ(VXHelper::age(platform::Date(658540800.0)), 33);
  platform::TimeZone::setDefault(std::nullopt);
}

TEST(VXHelperTest, UniqueIdentifierIsStoredOnce) {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  // Removes any stored identifier, so the two calls below compete to create the first one.
  defaults->removeObjectForKey(VXHelper::kUniqueIdentifierKey);
  std::string first, second;
  // Both threads may find nothing stored, yet they must end up with the same identifier.
  std::thread t([&] { first = VXHelper::uniqueIdentifier(); });
  second = VXHelper::uniqueIdentifier();
  t.join();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(first, platform::text::uppercased(first));
  // Survives a restart: read back from the file.
  platform::UserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(VXHelper::uniqueIdentifier(), first);
}

TEST(VXHelperTest, Sha1Vectors) {
  EXPECT_EQ(VXHelper::sha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(VXHelper::sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // At 56 bytes, the input leaves no room in its 64-byte block for the padding and length, so a
  // second block is hashed.
  EXPECT_EQ(VXHelper::sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(VXHelperTest, SameStringArrays) {
  const std::vector<std::string> a{"x", "y"}, b{"x", "y"}, c{"y", "x"}, d{"x"}, e, f;
  EXPECT_TRUE(VXHelper::isSameStringArray(&a, &a));
  EXPECT_TRUE(VXHelper::isSameStringArray(nullptr, nullptr));
  EXPECT_FALSE(VXHelper::isSameStringArray(&a, nullptr));
  EXPECT_TRUE(VXHelper::isSameStringArray(&a, &b));
  EXPECT_FALSE(VXHelper::isSameStringArray(&a, &c));
  EXPECT_FALSE(VXHelper::isSameStringArray(&a, &d));
  // Two separate empty arrays are equal, as are two null pointers, but null never equals an
  // existing array.
  EXPECT_TRUE(VXHelper::isSameStringArray(&e, &f));
}

TEST(VXHelperTest, SortsByKeyPath) {
  using platform::Value;
  // The third entry has no "p", so the path p.d finds nothing there. It sorts first when ascending
  // and last when descending.
  platform::Array items{Value::dictionary({{"p", Value::dictionary({{"d", 3}})}, {"n", "c"}}),
                        Value::dictionary({{"p", Value::dictionary({{"d", 1.5}})}, {"n", "a"}}),
                        Value::dictionary({{"n", "none"}}),
                        Value::dictionary({{"p", Value::dictionary({{"d", 2}})}, {"n", "b"}})};
  auto names = [](const platform::Array& a) {
    std::string s;
    for (const auto& v : a)
      s += v["n"].stringValue() + " ";
    return s;
  };
  EXPECT_EQ(names(VXHelper::sortedArrayWithArray(items, "p.d", true)), "none a b c ");
  EXPECT_EQ(names(VXHelper::sortedArrayWithArray(items, "p.d", false)), "c b a none ");
  // Sorted by name, "none" is ordinary text and comes after "c".
  EXPECT_EQ(names(VXHelper::sortedArrayWithArray(items, "n", true)), "a b c none ");
}

TEST(VXHelperTest, DeviceAnswers) {
  auto device = platform::Device::currentDevice();
  const auto saved = device->info();
  auto info = saved;
  info.modelIdentifier = "iPhone1,2";
  info.systemVersion = "8.1";
  info.screenScale = 3;
  device->setInfo(info);
  EXPECT_TRUE(VXHelper::runningOnSlowDevice());
  EXPECT_FALSE(VXHelper::isRetinaDisplay());  // exactly 2.0 only
  // The dot is not kept as a decimal point: 8.1 gives 81, and 7.0.3 gives 70 with its third part
  // dropped.
  EXPECT_EQ(VXHelper::iOSVersionAsFloat(), 81.0f);
  info.systemVersion = "7.0.3";
  info.screenScale = 2;
  info.modelIdentifier = "iPhone7,2";
  device->setInfo(info);
  EXPECT_EQ(VXHelper::iOSVersionAsFloat(), 70.0f);
  EXPECT_TRUE(VXHelper::isRetinaDisplay());
  EXPECT_FALSE(VXHelper::runningOnSlowDevice());
  device->setInfo(saved);
}

TEST(VXHelperTest, CallStackLines) {
  // A position beyond the end of the stack gives an empty string, not an error.
  EXPECT_EQ(VXHelper::classNameInCallStackOnPosition(100000), "");
  EXPECT_EQ(VXHelper::classNameInCallStackOnPosition(0),
            "[VXHelper classNameInCallStackOnPosition]");
  EXPECT_EQ(kv_callstack_probe::CallStackProbe::caller(), "[CallStackProbe caller]");
  EXPECT_EQ(kv_callstack_probe::freeCaller(), "[kv_callstack_probe freeCaller]");
  EXPECT_EQ(globalCaller(), "[globalCaller]");
}

TEST(VXHelperTest, UrlEncode) {
  // A space becomes %20 rather than a plus sign, and the slash is encoded too, so this suits
  // single components, not whole URLs.
  EXPECT_EQ(VXHelper::urlencode("a b&c/d"), "a%20b%26c%2Fd");
}

}  // namespace

namespace {

using platform::graphics::Color;

void expectRgba(const Color& c, double r, double g, double b, double a) {
  double cr, cg, cb, ca;
  // ASSERT leaves only this helper, which must return void for it. It keeps the unset components
  // from being compared when the conversion fails.
  ASSERT_TRUE(c.getRed(&cr, &cg, &cb, &ca));
  EXPECT_NEAR(cr, r, 1e-9);
  EXPECT_NEAR(cg, g, 1e-9);
  EXPECT_NEAR(cb, b, 1e-9);
  EXPECT_NEAR(ca, a, 1e-9);
}

TEST(VXHelperColors, MixingClampsTheIntensityAndKeepsTheFirstSpace) {
  Color red = Color::rgba(1, 0, 0, 1), blue = Color::rgba(0, 0, 1, 0.5);
  // Each component, alpha included, is mixed linearly: alpha is 1 * 0.75 + 0.5 * 0.25 = 0.875.
  // Intensities of -1 and 2 act as 0 and 1.
  expectRgba(VXHelper::interpolatedColorBetween(red, blue, 0.25), 0.75, 0, 0.25, 0.875);
  expectRgba(VXHelper::interpolatedColorBetween(red, blue, -1), 1, 0, 0, 1);
  expectRgba(VXHelper::interpolatedColorBetween(red, blue, 2), 0, 0, 1, 0.5);
  // Both colours are greys, so no conversion to RGBA takes place and the result can still be read
  // as white and alpha.
  Color mixedGrey = VXHelper::interpolatedColorBetween(Color::white(0), Color::white(1, 0), 0.5);
  EXPECT_EQ(mixedGrey.space(), Color::white(0).space());
  double w, a;
  ASSERT_TRUE(mixedGrey.getWhite(&w, &a));
  EXPECT_DOUBLE_EQ(w, 0.5);
  EXPECT_DOUBLE_EQ(a, 0.5);
}

TEST(VXHelperColors, DifferentSpacesMixAsEightBitRgba) {
  // White 0.5 reads back as 128/255 through the one-pixel bitmap.
  Color grey = VXHelper::colorConvertedToRGBA(Color::white(0.5, 0.25));
  // Alpha skips the 8-bit step: 0.25 comes back exactly, where rounding to 64/255 would give about
  // 0.251.
  expectRgba(grey, 128 / 255.0, 128 / 255.0, 128 / 255.0, 0.25);
  Color mixed = VXHelper::interpolatedColorBetween(Color::white(1), Color::rgba(0, 0, 0), 0.5);
  // Only the inputs are reduced to 8 bits, not the mix: 0.5 is no multiple of 1/255.
  expectRgba(mixed, 0.5, 0.5, 0.5, 1);
}

}  // namespace
