/*
 * Builds the default style sheet for web pages as one text. A fixed block of CSS comes first, then
 * forty generated rules that give a textarea its height from its rows attribute.
 * userAgentStyleSheet joins the two on its first call and hands out the same stored text from then
 * on, so callers share one copy and have nothing to free.
 */
#include "platform/web/detail/page_container.h"

#include <string>

namespace platform::web::detail {

namespace {

// What elements look like before a page styles them: the usual rendering of HTML, sized for
// a phone (16 point text). Form controls are drawn by the page's own elements within these
// boxes.
const char* baseStyleSheet() {
  // The raw string ends at the closing parenthesis followed by CSS and a quote, so that sequence
  // must not occur inside the rules. Where two selectors of equal weight match an element, the
  // later rule wins: the rules for nested lists, and those that turn an input into a button or a
  // checkbox, have to stay below the general ones.
  return R"CSS(
html { display: block; font-family: "Helvetica Neue"; font-size: 16px; line-height: normal;
       color: black; background-color: white; }
head, title, style, script, link, meta, base, template, noembed, noframes, param, datalist,
iframe, object, embed, video, audio, canvas, svg, map, area, option, optgroup, [hidden] {
  display: none; }
body { display: block; margin: 8px; }
address, article, aside, blockquote, center, dd, details, dialog, dir, div, dl, dt, fieldset,
figcaption, figure, footer, form, h1, h2, h3, h4, h5, h6, header, hgroup, hr, legend, main,
menu, nav, ol, p, pre, section, summary, ul, noscript { display: block; }
p, blockquote, figure, dl, pre { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
center { text-align: center; }
h1 { font-size: 2em; font-weight: bold; margin-top: 0.67em; margin-bottom: 0.67em; }
h2 { font-size: 1.5em; font-weight: bold; margin-top: 0.83em; margin-bottom: 0.83em; }
h3 { font-size: 1.17em; font-weight: bold; margin-top: 1em; margin-bottom: 1em; }
h4 { font-weight: bold; margin-top: 1.33em; margin-bottom: 1.33em; }
h5 { font-size: 0.83em; font-weight: bold; margin-top: 1.67em; margin-bottom: 1.67em; }
h6 { font-size: 0.67em; font-weight: bold; margin-top: 2.33em; margin-bottom: 2.33em; }
ul, menu, dir { list-style-type: disc; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ol { list-style-type: decimal; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
ul ul ul, ol ul ul, ul ol ul, ol ol ul { list-style-type: square; }
ol ol, ul ol { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
dd { margin-left: 40px; }
hr { border: 1px inset #c0c0c0; margin-top: 0.5em; margin-bottom: 0.5em; }
pre, code, kbd, samp, tt, xmp, listing, plaintext { font-family: monospace; }
pre, xmp, listing, plaintext { white-space: pre; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: smaller; }
big { font-size: larger; }
sub { position: relative; top: 0.3em; font-size: smaller; }
sup { position: relative; top: -0.5em; font-size: smaller; }
mark { background-color: yellow; color: black; }
a:link, a[href] { color: #0066cc; text-decoration: underline; }
img { display: inline-block; }
br { display: block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
table[border] { border: 1px outset #808080; }
table[border] td, table[border] th { border: 1px inset #808080; }
th { text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
fieldset { margin-left: 2px; margin-right: 2px; padding: 0.35em 0.75em 0.625em;
           border: 2px groove #c0c0c0; }
input, select, button, textarea { font-size: 14px; }
input, select { display: inline-block; width: 156px; height: 1.3em; padding: 4px 7px;
                border: 1px solid #8e8e93; border-radius: 5px; background-color: white;
                color: black; vertical-align: middle; }
input[type="hidden"] { display: none; }
input[type="submit"], input[type="button"], input[type="reset"], button {
  display: inline-block; width: auto; height: auto; padding: 6px 14px; border: 1px solid #8e8e93;
  border-radius: 5px; background-color: #efeff4; color: black; text-align: center;
  white-space: nowrap; vertical-align: middle; }
input[type="checkbox"], input[type="radio"] { width: 18px; height: 18px; padding: 0;
  margin: 3px 4px; }
input[type="radio"] { border-radius: 10px; }
textarea { display: inline-block; white-space: pre-wrap; width: 170px; height: 2.5em;
           padding: 5px 7px; border: 1px solid #8e8e93; border-radius: 5px;
           background-color: white; color: black; vertical-align: text-bottom; }
)CSS";
}

// A <textarea> as tall as the rows it asks for (up to 40), one line (1.25 em) each.
std::string textAreaRows() {
  // The base sheet gives a textarea 2.5em, which is two rows of 1.25em. These attribute selectors
  // are more specific than the plain textarea selector and so override that height. They match the
  // attribute's text exactly: rows="50" finds no rule here and keeps 2.5em.
  std::string rules;
  // The height is worked out in hundredths with integers, so no floating-point formatting or
  // locale gets into the CSS. For 3 rows, 375 gives "3", then "7" and "5", hence 3.75em; for 10
  // rows, 1250 gives 12.50em. Since em counts the textarea's own 14px text, 3.75em is 52.5px.
  for (int rows = 1; rows <= 40; ++rows)
    rules += "textarea[rows=\"" + std::to_string(rows) +
             "\"] { height: " + std::to_string(rows * 125 / 100) + "." +
             std::to_string(rows * 125 % 100 / 10) + std::to_string(rows * 125 % 10) + "em; }\n";
  return rules;
}

}  // namespace

const char* userAgentStyleSheet() {
  // A function-local static is built once, even when several threads call at the same moment. It
  // also owns the characters, so the returned pointer stays good after the call; a plain local
  // string would leave it dangling.
  static const std::string sheet = std::string(baseStyleSheet()) + textAreaRows();
  return sheet.c_str();
}

}  // namespace platform::web::detail
