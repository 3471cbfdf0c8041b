/*
 * Builds the session detail cells, fills them from VXSessionDetailData objects or plain setters,
 * and checks the texts, fonts, icons, separators and frames that come out. Nib cells come from
 * cellFromNib, which depends on the fixture having registered the nibs in SetUp, and their outlets
 * are weak pointers locked at the moment of reading. The reuse tests follow the life of a list
 * cell: fill, prepareForReuse, fill again, with state checked between the steps. detailCardsSample
 * puts the same cells together on one card, which feeds both the picture comparison in two
 * languages and the settling test.
 */
#include <gtest/gtest.h>

#include "platform/ui/view_controller.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/screens/sessiondetail/vx_session_detail_style.h"
#include "tests/src/screens/sessiondetail/sessiondetail_fixture.h"
#include "tests/support/idle_probe.h"

using platform::graphics::Image;
using platform::graphics::Rect;

namespace kv::test {
namespace {

class RowsAndCellsTest : public SessionDetailTest {};

// Probes the text just before the split, at the split and at both ends, so a boundary that is off
// by one character shows up as a wrong font.
TEST_F(RowsAndCellsTest, ValueTextSplitsAtTheFirstSpace) {
  auto sheet = sessionDetailStyleSheet();
  ASSERT_TRUE(sheet);
  const auto valueFont = sheet->sessionDetailTopValueFont();
  const auto unitFont = sheet->sessionDetailTopUnitFont();
  ASSERT_TRUE(valueFont && unitFont);
  // The two fonts must differ, or the comparisons below would pass even if no split took place.
  ASSERT_NE(valueFont->font(), unitFont->font());
  struct Case {
    const char* text;
    size_t space;  // npos: no split
  };
  // The number is the index of the first space. In "12.34 km" characters 0 to 4 are the value and
  // the unit starts at 5. "1 234 m" splits at 1, so "234 m" all takes the unit font even though it
  // holds digits and a second space.
  const Case cases[] = {{"12.34 km", 5},
                        {"1 234 m", 1},
                        {"5:12 min/km", 4},
                        {"42", std::string::npos},
                        {"", std::string::npos}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    platform::ui::Label label;
    setValueWithUnitText(label, c.text, valueFont, unitFont);
    // Without a space, or with an empty text, the label gets plain text in the value font and no
    // attributed text at all.
    if (c.space == std::string::npos) {
      EXPECT_FALSE(label.attributedText());
      EXPECT_EQ(label.text(), c.text);
      EXPECT_EQ(label.font(), valueFont->font());
      continue;
    }
    ASSERT_TRUE(label.attributedText());
    const auto& text = *label.attributedText();
    EXPECT_EQ(text.string(), c.text);
    EXPECT_EQ(text.attributesAt(0).font, valueFont->font());
    // With one character before the space, as in "1 234 m", this is the same position as the line
    // above; in "12.34 km" it is index 4, the last digit.
    EXPECT_EQ(text.attributesAt(c.space - 1).font, valueFont->font());
    EXPECT_EQ(text.attributesAt(c.space).font, unitFont->font());  // the space is the unit's
    EXPECT_EQ(text.attributesAt(text.length() - 1).font, unitFont->font());
  }
}

// Each factory fills a different subset of the properties. The checks look at what stays unset as
// well as at what is set, because a cell takes a missing image name to mean that there is no icon.
TEST_F(RowsAndCellsTest, InitialisersSetOnlyTheirProperties) {
  auto full = VXSessionDetailData::initWithDescriptionString("Distance", "5.00 km",
                                                             "ic_values_distance", "ic_weather_1");
  EXPECT_EQ(full->descriptionString, "Distance");
  EXPECT_EQ(full->valueString, "5.00 km");
  EXPECT_EQ(full->descriptionImageName, "ic_values_distance");
  EXPECT_EQ(full->valueImageName, "ic_weather_1");
  // The two factories that take one image name differ in which property receives it: this one
  // fills the description image, the next one the value image.
  auto row = VXSessionDetailData::initWithDescriptionStringDescriptionImageName("Pace", "5:00",
                                                                                "ic_values_pace");
  EXPECT_FALSE(row->valueImageName);
  EXPECT_EQ(row->descriptionImageName, "ic_values_pace");
  auto tile =
      VXSessionDetailData::initWithDescriptionStringValueImageName("Weather", "", "ic_weather_2");
  EXPECT_FALSE(tile->descriptionImageName);
  EXPECT_EQ(tile->valueImageName, "ic_weather_2");
  auto image = VXSessionDetailData::initWithValueImageName("ic_weather_3");
  EXPECT_FALSE(image->valueString);
  // -1 stands for no selected option, since 0 would already be a valid index into
  // optionImageNames.
  EXPECT_EQ(image->selectedOption, -1);
  // Each inner list pairs two image names for one option, and the trailing 1 selects the second
  // pair. Index [1][1] below is therefore the second name of that pair.
  auto options = VXSessionDetailData::initWithOptionImageNames(
      {{"ic_feeling_1", "ic_feeling_1_multi"}, {"ic_feeling_5", "ic_feeling_5_multi"}}, 1);
  EXPECT_EQ(options->selectedOption, 1);
  ASSERT_EQ(options->optionImageNames.size(), 2u);
  EXPECT_EQ(options->optionImageNames[1][1], "ic_feeling_5_multi");
  EXPECT_FALSE(options->valueString);
}

// The bool passed to fillWithData says whether the cell is the last one, and the last one hides
// its separator. prepareForReuse has to show it again, or a cell that was once last would go into
// its next use with the line still hidden.
TEST_F(RowsAndCellsTest, SmallCellSeparatorComesBackOnReuseUnlessLastAgain) {
  auto cell = cellFromNib<VXSmallDataCollectionViewCell>("VXSmallDataCollectionViewCell",
                                                         Rect(0, 0, 125, 75));
  ASSERT_TRUE(cell);
  auto separator = cell->separatorView.lock();
  ASSERT_TRUE(separator && cell->valueLabel.lock() && cell->unitLabel.lock());
  cell->fillWithData(*VXSessionDetailData::initWithDescriptionString("Distance", "5.00 km"), true);
  EXPECT_TRUE(separator->isHidden());
  EXPECT_EQ(cell->descriptionLabel.lock()->text(), "Distance");
  EXPECT_EQ(cell->unitLabel.lock()->text(), "");  // the unit travels in the value label
  cell->prepareForReuse();
  EXPECT_FALSE(separator->isHidden());
  EXPECT_EQ(cell->valueLabel.lock()->text(), "");
  EXPECT_EQ(cell->descriptionLabel.lock()->text(), "");
  // Filled as a cell that is not last, straight after the reset: the separator must stay visible,
  // and a further reuse followed by a last fill must hide it again.
  cell->fillWithData(*VXSessionDetailData::initWithDescriptionString("Time", "0:31:05"), false);
  EXPECT_FALSE(separator->isHidden());
  cell->prepareForReuse();
  cell->fillWithData(*VXSessionDetailData::initWithDescriptionString("Pace", "6:13 /km"), true);
  EXPECT_TRUE(separator->isHidden());
}

// A row's icon is optional, so a recycled row may be filled with data that names none. The image
// therefore has to be gone after prepareForReuse and must still be absent after the second fill.
TEST_F(RowsAndCellsTest, DataRowShowsNoStaleIcon) {
  auto cell =
      cellFromNib<VXDataRowCollectionViewCell>("VXDataRowCollectionViewCell", Rect(0, 0, 375, 45));
  ASSERT_TRUE(cell);
  cell->fillWithData(*VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
                         "Calories", "412 kcal", "ic_values_calories"),
                     false);
  ASSERT_TRUE(cell->imageView.lock()->image());
  cell->prepareForReuse();
  EXPECT_FALSE(cell->imageView.lock()->image());
  cell->fillWithData(*VXSessionDetailData::initWithDescriptionString("Steps", "5 012"), true);
  EXPECT_FALSE(cell->imageView.lock()->image());
  EXPECT_EQ(cell->valueLabel.lock()->text(), "5 012");
  EXPECT_TRUE(cell->separatorView.lock()->isHidden());
  // The content view lives in the cell's own coordinates, so it is compared with bounds; after
  // layout it must cover the whole 375 by 45 cell.
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->contentView()->frame(), cell->bounds());
}

// The tile has a big and a small outlet for both icon and text. An icon or a text alone takes its
// big outlet, both together take the small pair, and outlets not in use must be empty, not just
// covered.
TEST_F(RowsAndCellsTest, WeatherTileShowsIconTextOrBoth) {
  auto icon = Image::imageNamed("ic_weather_1");
  ASSERT_TRUE(icon);
  struct Case {
    bool image;
    std::optional<std::string> text;
    bool bigImage, bigLabel, smallImage, smallLabel;
  };
  // The columns are: icon given, text given, then the expected contents of the big image, big
  // label, small image and small label.
  const Case cases[] = {{true, "21 °C", false, false, true, true},
                        {true, std::nullopt, true, false, false, false},
                        {false, "21 °C", false, true, false, false},
                        {false, std::nullopt, false, false, false, false}};
  for (const auto& c : cases) {
    // A new cell for each case, so the result depends on these two setter calls and on nothing
    // left over from the case before.
    auto cell = cellFromNib<VXSessionDetailWeatherSectionCell>("VXSessionDetailWeatherSectionCell",
                                                               Rect(0, 0, 94, 75));
    ASSERT_TRUE(cell);
    // The icon is set before the text. In the first case the text arrives when the icon is already
    // there, and the icon must still end up in the small view with the big one empty.
    cell->setImage(c.image ? icon : nullptr);
    cell->setText(c.text);
    EXPECT_EQ(cell->bigImage.lock()->image() != nullptr, c.bigImage);
    EXPECT_EQ(!cell->bigLabel.lock()->text().empty(), c.bigLabel);
    EXPECT_EQ(cell->smallImage.lock()->image() != nullptr, c.smallImage);
    EXPECT_EQ(!cell->smallLabel.lock()->text().empty(), c.smallLabel);
  }
}

// The default after reuse is the opposite of the small data cell's: prepareForReuse hides this
// separator, and the owner has to ask for it again with setShowSeparator.
TEST_F(RowsAndCellsTest, ReusedWeatherTileHasNoSeparatorUntilAsked) {
  auto cell = cellFromNib<VXSessionDetailWeatherSectionCell>("VXSessionDetailWeatherSectionCell",
                                                             Rect(0, 0, 94, 75));
  cell->setShowSeparator(true);
  cell->setImage(Image::imageNamed("ic_weather_2"));
  EXPECT_FALSE(cell->separatorView.lock()->isHidden());
  cell->prepareForReuse();
  EXPECT_TRUE(cell->separatorView.lock()->isHidden());
  EXPECT_FALSE(cell->bigImage.lock()->image());
  cell->setShowSeparator(true);
  EXPECT_FALSE(cell->separatorView.lock()->isHidden());
}

TEST_F(RowsAndCellsTest, WeatherTileBounceEndsWithTheCompletion) {
  auto cell = cellFromNib<VXSessionDetailWeatherSectionCell>("VXSessionDetailWeatherSectionCell",
                                                             Rect(0, 0, 94, 75));
  cell->setImage(Image::imageNamed("ic_weather_2"));
  // The callback captures this counter by reference, so it has to stay alive until the animation
  // has finished. A count of exactly 1 also catches a completion that runs twice.
  int done = 0;
  cell->animateImageWithCompletion([&] { ++done; });
  settle();
  EXPECT_EQ(done, 1);
  // The bounce must leave the identity transform behind; any remaining scale or offset would
  // distort the icon from then on.
  EXPECT_EQ(cell->bigImage.lock()->transform(), platform::graphics::AffineTransform());
}

// Two nibs share one cell class, so both are held to the same outlets and the same width rule.
TEST_F(RowsAndCellsTest, NoteCellMeasuresFiftyFivePointsNarrower) {
  for (const char* nib : {"VXAdditionalInfoNoteCell", "VXAfterSessionNoteCell"}) {
    SCOPED_TRACE(nib);
    auto cell = cellFromNib<VXAdditionalInfoNoteCell>(nib, Rect(0, 0, 320, 60));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->noteImageView.lock()->image());
    EXPECT_TRUE(cell->separatorView.lock()->disableOriginAdjustment());
    // The same cell is resized again and again, ending with the narrowest width, so
    // initialTextViewWidth has to be worked out anew at each layout. For 320 it is 265, for 414 it
    // is 359 and for 100 it is 45.
    for (double width : {320.0, 375.0, 414.0, 100.0}) {
      cell->setFrame(Rect(0, 0, width, 60));
      cell->layoutIfNeeded();
      EXPECT_DOUBLE_EQ(cell->initialTextViewWidth, width - 55);
    }
    const auto red = platform::graphics::Color::rgba(1, 0, 0);
    // One setter has to reach both lines of the cell, the separator and the bottom separator.
    cell->setSeparatorColor(red);
    EXPECT_EQ(cell->separatorView.lock()->hairlineColor(), red);
    EXPECT_EQ(cell->bottomSeparator.lock()->hairlineColor(), red);
  }
}

TEST_F(RowsAndCellsTest, SocialScoreFillsTheBar) {
  struct Case {
    double score;
    const char* text;
    double progress;
  };
  // Progress is the score divided by 100 and stops at 1, while the label keeps the real number:
  // 250 shows "250" over a full bar.
  for (const Case& c : {Case{42, "42", 0.42}, Case{100, "100", 1}, Case{250, "250", 1}}) {
    VXSocialInteractionCell cell;
    cell.setSocialInteractionScore(c.score);
    EXPECT_EQ(cell.bigScoreLabel->text(), c.text);
    EXPECT_DOUBLE_EQ(cell.socialInteractionProgressView->progress(), c.progress);
  }
  VXSocialInteractionDetailCell detail;
  // The frame starts out 5 points high on purpose; layout must thin it to 0.5 and keep its origin
  // and width.
  detail.separatorView->setFrame(Rect(15, 43, 300, 5));
  detail.layoutIfNeeded();
  EXPECT_EQ(detail.separatorView->frame(), Rect(15, 43, 300, 0.5));
}

// Cards of the detail pages: three headline values, a weather row, two data rows
// and the note.
std::shared_ptr<platform::ui::View> detailCardsSample(bool german) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto card = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 300));
  card->setBackgroundColor(sheet->bgColorGrey());
  // The second index is the bool `german` used as a number: false picks column 0, English, and
  // true picks column 1, German.
  const char* captions[3][2] = {
      {"Distance", "Distanz"}, {"Duration", "Dauer"}, {"Avg. pace", "Ø Tempo"}};
  const char* values[3][2] = {
      {"10.21 km", "10,21 km"}, {"0:58:14", "0:58:14"}, {"5:42 min/km", "5:42 min/km"}};
  for (int i = 0; i < 3; ++i) {
    // Three cells of 125 points fill the card's 375. The one at i == 2 is passed as last and so
    // shows no separator at the card's edge.
    auto cell = cellFromNib<VXSmallDataCollectionViewCell>("VXSmallDataCollectionViewCell",
                                                           Rect(i * 125, 0, 125, 75));
    cell->setBackgroundColor(sheet->cardBgColor());
    cell->fillWithData(
        *VXSessionDetailData::initWithDescriptionString(captions[i][german], values[i][german]),
        i == 2);
    card->addSubview(cell);
  }
  // Icon and text of each tile, with nullptr for a missing one. The four cover icon alone, text
  // alone and, twice, both together, so the big and the small outlets all appear in the picture.
  const std::pair<const char*, const char*> tiles[4] = {{"ic_weather_1", nullptr},
                                                        {nullptr, "21 °C"},
                                                        {"ic_wind", "12 km/h"},
                                                        {"ic_humidity", "64 %"}};
  for (int i = 0; i < 4; ++i) {
    // Four times 93.75 is 375. The tiles start at 80, which leaves a strip of 5 points of grey
    // below the values, and another before the rows at 160.
    auto tile = cellFromNib<VXSessionDetailWeatherSectionCell>("VXSessionDetailWeatherSectionCell",
                                                               Rect(i * 93.75, 80, 93.75, 75));
    if (tiles[i].first)
      tile->setImage(Image::imageNamed(tiles[i].first));
    if (tiles[i].second)
      tile->setText(tiles[i].second);
    // The separators stand between the tiles, so the fourth one gets none.
    tile->setShowSeparator(i < 3);
    card->addSubview(tile);
  }
  const char* rows[2][2] = {{"Calories", "Kalorien"}, {"Elevation gain", "Höhenmeter bergauf"}};
  const char* rowValues[2] = {"712 kcal", "184 m"};
  const char* rowIcons[2] = {"ic_values_calories", "ic_values_elevation_asc"};
  // The rows lie at 160 and 205, each 45 high, so they end at 250, where the note begins. Changing
  // a height here means moving what follows.
  for (int i = 0; i < 2; ++i) {
    auto row = cellFromNib<VXDataRowCollectionViewCell>("VXDataRowCollectionViewCell",
                                                        Rect(0, 160 + i * 45, 375, 45));
    row->setBackgroundColor(sheet->cardBgColor());
    row->fillWithData(*VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
                          rows[i][german], rowValues[i], rowIcons[i]),
                      i == 1);
    card->addSubview(row);
  }
  auto note =
      cellFromNib<VXAdditionalInfoNoteCell>("VXAdditionalInfoNoteCell", Rect(0, 250, 375, 50));
  note->setSeparatorColor(sheet->tableCellSeparatorColor());
  note->textView.lock()->setText(german ? "Locker gelaufen, Wind von vorn."
                                        : "Easy run, headwind.");
  card->addSubview(note);
  return card;
}

TEST_F(RowsAndCellsTest, CellsLookRightInBothLanguages) {
  // German comes last, and the fixture's TearDown clears the language again, so the next test does
  // not inherit it. The suffix gives each language its own reference, cells_en and cells_de.
  for (auto language : {DetailLanguage::English, DetailLanguage::German}) {
    useLanguage(language);
    auto card = detailCardsSample(language == DetailLanguage::German);
    EXPECT_TRUE(matchesDetailReference(*card, std::string("cells") + suffix(language)));
  }
}

TEST_F(RowsAndCellsTest, CardsOfCellsSettle) {
  auto controller = std::make_shared<platform::ui::ViewController>();
  show(controller);
  // The card joins a view that is already on show, so its first layout happens inside the window
  // that expectSettles watches.
  controller->view()->addSubview(detailCardsSample(false));
  expectSettles(clock, *window, 6);
}

}  // namespace
}  // namespace kv::test
