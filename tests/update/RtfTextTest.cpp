/*
 * Tests IsRtfText, which looks for "{\rtf" in any case at the very start, and RtfToHtml. RtfToHtml
 * turns bold, italic, underline, paragraph and line breaks, tabs, and hex and Unicode escapes into
 * HTML. It drops font, colour and \* groups, escapes &, < and >, and ends quietly on broken input.
 */
#include "update/RtfText.h"

#include <gtest/gtest.h>

namespace quorta::testing {
namespace {

TEST(RtfText, RecognisedByItsFirstFiveCharactersInAnyCase) {
  EXPECT_TRUE(IsRtfText("{\\rtf1\\ansi Hello}"));
  EXPECT_TRUE(IsRtfText("{\\RTF1 x}"));
  EXPECT_FALSE(IsRtfText(" {\\rtf1 x}"));
  EXPECT_FALSE(IsRtfText("Licence agreement"));
  // A text shorter than the five-character prefix is not RTF.
  EXPECT_FALSE(IsRtfText("{\\rt"));
}

TEST(RtfText, FormattingBecomesHtmlAndTablesAreLeftOut) {
  const std::string html = RtfToHtml(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\*\\generator Writer;}\\f0\\fs20 {\\b Licence} agreement\\par "
      "You \\i must\\i0  accept \\ul all\\ulnone  terms & <conditions>.\\line "
      "Gr\\'fc\\'dfe \\u8364? end\\tab x}");
  EXPECT_EQ(html,
            "<html><body><b>Licence</b> agreement<br>You <i>must</i> accept <u>all</u> terms &amp; "
            "&lt;conditions&gt;.<br>Grüße € end&emsp;x</body></html>");
}

TEST(RtfText, BrokenRtfEndsWithoutError) {
  // An unclosed bold group is still closed in the HTML.
  EXPECT_EQ(RtfToHtml("{\\rtf1 {\\b open"), "<html><body><b>open</b></body></html>");
  // Text after the outer group's closing brace is ignored.
  EXPECT_EQ(RtfToHtml("{\\rtf1 x}} after"), "<html><body>x</body></html>");
  // A bad hex escape leaves its characters as text, and a trailing backslash is dropped.
  EXPECT_EQ(RtfToHtml("{\\rtf1 \\'z1 \\"), "<html><body>z1 </body></html>");
}

}  // namespace
}  // namespace quorta::testing
