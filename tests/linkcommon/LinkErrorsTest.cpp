/*
 * Checks that ErrorStateText gives "code: text" for each code in its table, with some codes such
 * as 24 and 28 having nothing after the colon, and that codes outside the table, negative ones
 * included, give the text of code 11.
 */
#include <gtest/gtest.h>

#include "linkcommon/LinkErrors.h"

using linkcommon::ErrorStateText;

TEST(LinkErrors, TextsOfKnownCodes) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "0: no error"},
      {2, "2: receive error"},
      {7, "7: invalid checksum"},
      {8, "8: com port blocked"},
      {10, "10: device not found"},
      {18, "18: invalid filePart: 0 -> fileheader, 1 -> measurement data"},
      {24, "24: "},
      {28, "28: "},
      {33, "33: invalid checksum"},
      {43, "43: dll internal error"},
      {49, "49: invalid param"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorStateText(c.code), c.text) << c.code;
}

TEST(LinkErrors, CodesOutsideTheTableReportProtocolError) {
  for (int code : {-1, 50, 1000, INT32_MIN}) EXPECT_EQ(ErrorStateText(code), "11: protocol error") << code;
}
