/*
 * Checks small app utilities: size classes and launch images, link and file names, age, shuffling
 * and image scaling. The cases are independent apart from the shared main screen, whose size one
 * test changes and restores. Randomness and dates are passed in as arguments where the result
 * depends on them.
 */
#include "src/framework/helpers/tools.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "platform/foundation/calendar.h"
#include "platform/ui/screen.h"

namespace {

using platform::Value;

TEST(ToolsTest, SizeClassesByScreenHeight) {
  auto& screen = platform::ui::Screen::mainScreen();
  // The main screen is shared, so its size is kept here and put back after the loop.
  auto before = screen.bounds().size;
  struct Case {
    double height;
    int sizeClass;
    const char* launchImage;
  } cases[] = {{480, 0, "LaunchImage"},
               {568, 1, "LaunchImage-568h"},
               {667, 2, "LaunchImage-800-667h"},
               {736, 3, "LaunchImage-800-Portrait-736h"},
               {1024, 3, "LaunchImage-800-Portrait-736h"}};
  for (auto c : cases) {
    screen.setSize({320, c.height});
    EXPECT_EQ(Tools::deviceSizeClass(), c.sizeClass) << c.height;
    EXPECT_EQ(Tools::launchImageName(c.sizeClass), c.launchImage);
    // True from 568 upwards, not for that height alone; 1024 passes as well and shares size class
    // 3 with 736.
    EXPECT_EQ(Tools::isIphone5(), c.height >= 568);
  }
  screen.setSize(before);
}

TEST(ToolsTest, NamesAndRatingLink) {
  EXPECT_EQ(Tools::imageNameForSportType(1), "sportType1.png");
  // The number goes into the name without a range check, sign included.
  EXPECT_EQ(Tools::imageNameForSportType(-1), "sportType-1.png");
  auto plain = Tools::rateAppURLStringWithUTMContent(std::nullopt);
  auto withContent = Tools::rateAppURLStringWithUTMContent("drawer");
  EXPECT_EQ(plain.rfind("https://", 0), 0u) << plain;
  EXPECT_NE(plain.find("/apps/rate/iphone/kestravon/"), std::string::npos);
  auto count = [](const std::string& s) {
    return std::count(s.begin(), s.end(), '=');
  };
  EXPECT_EQ(count(plain), 3);
  EXPECT_EQ(count(withContent), 4);
  EXPECT_NE(withContent.find("utm_content=drawer"), std::string::npos);
  EXPECT_NE(plain.find("utm_source=" + Tools::systemAppName()), std::string::npos);
}

TEST(ToolsTest, AgeTurnsOnTheBirthday) {
  auto calendar = platform::Calendar::current();
  // Noon keeps the dates well away from midnight, so a small shift in time cannot move them to a
  // neighbouring day.
  auto at = [&](int y, int m, int d) {
    platform::DateComponents c;
    c.year = y;
    c.month = m;
    c.day = d;
    c.hour = 12;
    return *calendar.dateFromComponents(c);
  };
  EXPECT_EQ(Tools::ageFromBirthday(at(1990, 6, 15), at(2020, 6, 14)), 29);
  EXPECT_EQ(Tools::ageFromBirthday(at(1990, 6, 15), at(2020, 6, 15)), 30);
  // Day 20 is past 15 but May comes before June, so comparing the day alone would wrongly give 30.
  EXPECT_EQ(Tools::ageFromBirthday(at(1990, 6, 15), at(2020, 5, 20)), 29);
}

// Every order of three comes up about equally often.
TEST(ToolsTest, ShuffleIsUnbiased) {
  EXPECT_TRUE(Tools::shuffleArray({}).empty());
  EXPECT_EQ(Tools::shuffleArray({Value(7)}), (platform::Array{Value(7)}));
  // A fixed seed gives the same counts on each run with the same library.
  std::mt19937 random(42);
  std::map<std::string, int> seen;
  const int rounds = 60000;
  for (int i = 0; i < rounds; ++i) {
    auto s = Tools::shuffleArray({Value("a"), Value("b"), Value("c")}, random);
    seen[s[0].stringValue() + s[1].stringValue() + s[2].stringValue()]++;
  }
  ASSERT_EQ(seen.size(), 6u);
  // Each order is due 10000 times, give or take 500. A shuffle that swaps every place with any of
  // the three would reach an order in 4 or 5 of 27 ways, about 8889 or 11111 times, and fail.
  for (auto& [order, n] : seen)
    EXPECT_NEAR(n, rounds / 6, rounds / 6 * 0.05) << order;
}

TEST(ToolsTest, ResizeStretches) {
  auto image = platform::graphics::Image::withBitmap(platform::graphics::Bitmap(10, 5, 0xff00ff00), 1);
  auto resized = Tools::resizeImage(*image, {20, 20});
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->size(), (platform::graphics::Size{20, 20}));
  // The width grows by 2 and the height by 4, so proportions are not kept. Pixel 39 exists only if
  // the bitmap is at least 40 on a side, two pixels per point.
  EXPECT_EQ(resized->bitmap().pixel(39, 39), 0xff00ff00u);
  EXPECT_FALSE(Tools::resizeImage(*image, {0, 20}));
}

}  // namespace
