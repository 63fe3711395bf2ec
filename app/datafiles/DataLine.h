#pragma once
// The data lines of the three readable kinds of file turned into a row: a
// time, the channels' values and (own files) a comment. Pure functions over
// one line; no allocation on the usual path.
//
// Values read with '.' or ',' as decimal point; a field that is not a number
// reads as -1, which also marks a missing value.

#include "platform/DateTime.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline devices {
class TDeviceList;
}  // namespace quorta::devices

namespace quorta::inline core {


// The number in a field, -1 when the trimmed field is not one.
double ReadValueField(std::string_view field);

// Fields of a line separated by any of the separator characters.
class TFieldCursor {
 public:
  TFieldCursor(std::string_view line, char separator1, char separator2)
      : rest_(line), separator1_(separator1), separator2_(separator2) {}
  bool AtEnd() const { return done_; }
  // The next field (untrimmed); empty once the line is used up.
  std::string_view Next();
  // The next field when it is a plain decimal number ("-12.5", "3,25") that
  // ends at a separator or at the end of the line: its value, as
  // ReadValueField gives it, and true. Otherwise false, and nothing is taken.
  bool NextPlainDecimal(double& value);
  // What follows the fields taken so far.
  std::string_view Rest() const { return done_ ? std::string_view() : rest_; }
  // Separators passed by Next so far.
  std::size_t SeparatorsPassed() const { return passed_; }

 private:
  std::string_view rest_;
  char separator1_;
  char separator2_;
  bool done_ = false;
  std::size_t passed_ = 0;
};

// Number of the separator characters in the line.
std::size_t CountSeparators(std::string_view line, char separator1, char separator2);

// Reads "DD.MM.YYYY" and "hh:mm:ss" fields into a TDateTime (the general
// date-time rules of the files apply to other shapes); 0 when unreadable. It
// remembers the last date, since consecutive lines mostly share it.
class TDateTimeFieldReader {
 public:
  explicit TDateTimeFieldReader(int currentYear);
  TDateTime Read(std::string_view date, std::string_view time);
  // Date as day '/' month '/' year (logging units).
  TDateTime ReadSlashed(std::string_view date, std::string_view time);

 private:
  int currentYear_;
  std::string lastDate_;
  TDateTime lastDateValue_ = 0;
  bool lastDateValid_ = false;
};

// Which value columns follow the time columns: per column, whether it is
// read as the next channel's value or skipped (a hidden column).
struct TColumnPlan {
  std::vector<std::uint8_t> ReadColumn;  // 1 read, 0 skip
  int ChannelCount = 0;
  // Own files: the file's field separator (the record's Separator).
  char Separator = '\t';
};

// From the devices' column masks (their settings texts made of '0', '1' and
// TAB; '1' marks a hidden column). A device without a mask has one value
// column per channel.
TColumnPlan MakeColumnPlan(const TDeviceList& devices);

// Own files: a line counts when it is not empty and holds at least as many
// separators as there are channels. Fields are split at the file's
// separator only, so a ';' in a comment of a TAB file stays in the comment.
bool OwnLineQualifies(std::string_view line, int channelCount, char separator = '\t');
// Fills time and values (values.size() == plan.ChannelCount); with time
// stamps the first two fields are date and time, else the first is the
// running number (the time is then rowNumber). Returns the comment: what is
// left of the line, trimmed. With `separators` set it receives the number of
// separators in the line, so that a reader can test OwnLineQualifies
// without a second look at the line.
std::string_view ParseOwnLine(std::string_view line, const TColumnPlan& plan, bool hasTimeStamps,
                              std::int32_t rowNumber, TDateTimeFieldReader& dates, TDateTime& time,
                              std::span<double> values, std::size_t* separators = nullptr);

// Files of the sibling program: a line counts when it holds at least
// channelCount TABs, or when its first field reads as a number above 0 (its
// values are then all -1).
bool TembicLineQualifies(std::string_view line, int channelCount);
// The first field is the time as a date-time serial number.
void ParseTembicLine(std::string_view line, TDateTime& time, std::span<double> values);

// Logging-unit CSV files: blanks are dropped, the first field (record
// number) is skipped, the rest are comma-separated: date, time, then the
// values in hundredths.
bool DudLineQualifies(std::string_view line);
// True when one of the first four values (divided by 100) exceeds 30: such
// lines at the start of a file are discarded.
bool DudLineIsStartupNoise(std::string_view line);
void ParseDudLine(std::string_view line, const TColumnPlan& plan, bool hasTimeStamps, std::int32_t rowNumber,
                  TDateTimeFieldReader& dates, TDateTime& time, std::span<double> values);

}  // namespace quorta::core
