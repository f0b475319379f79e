#pragma once

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "planning/boxes.h"

namespace wexo {

// The rules of the in-place editor that do not depend on its widgets.

// The tags field: the tags in their order, each followed by a comma.
std::string TagsText(const std::vector<std::string>& tags);
// The tags of a tags field: the text is split at commas; each piece that
// ends with a comma is taken while fewer than five have been, the piece
// after the last comma always. Blank pieces and repeats are left out.
std::vector<std::string> TagsOfText(const std::string& text);

// A date as the editor's fields hold it: year 0 for no date, an hour or a
// minute of -1 for an empty field.
struct EditorDate {
    int nYear = 0, nMonth = 0, nDay = 0;
    int nHour = -1, nMinute = -1;

    bool HasDate() const { return nYear != 0; }
    bool operator==(const EditorDate&) const = default;
};

EditorDate EditorDateOf(UnixTime t, bool allDay);
// The time of the fields (00:00 for all-day tasks and empty fields),
// seconds 0; 0 without a date. WX_E_TIME_CONVERT for a value out of range
// (year before 1900, month, day, hour or minute outside theirs) or one the
// system cannot convert.
WxResult TimeOfEditorDate(const EditorDate& date, bool allDay, UnixTime& t);

// A time field's value: the text read as a decimal number, empty or not a
// number counting as 0.
int TimeFieldValue(const std::string& text);

// The hour a side's time takes when it is filled: for the start the current
// hour + 1; for the deadline the start's hour + 1 when the start has a date,
// else the current hour + 2; at most 24, which stands for 23:59.
enum class DateSide { Start, Deadline };
int NextHour(DateSide side, const EditorDate& start, int nowHour);
// Fills an empty hour and minute of a side: NextHour (23:59 at 24), minute
// "00" for the start, the start's minute (or 0) for the deadline.
void FillEmptyTime(DateSide side, EditorDate& date, const EditorDate& start, int nowHour);

// Start later than deadline (both with dates), comparing the times the
// fields give.
bool StartAfterDeadline(const EditorDate& start, const EditorDate& deadline, bool allDay);

// A date picked in one side's calendar, with the other side adjusted.
void ApplyPickedDate(DateSide side, int year, int month, int day, bool allDay, EditorDate& start,
                     EditorDate& deadline, int nowHour);

// A time field of a side lost the focus: an hour of 24 or more takes the
// other side's hour; a minute of 60 or more becomes 59; when both sides
// have dates and the start is now later, the deadline follows as the
// editor's rules say. `hour` tells which field was edited.
void CheckTimeField(DateSide side, bool hour, EditorDate& start, EditorDate& deadline, bool allDay,
                    int nowHour);

// The box chosen in the editor's box list, applied to the date fields:
// Next clears the start; Today puts today into it, Scheduled tomorrow (with
// NextHour unless all-day); Inbox, Someday and Waiting for clear it; Inbox
// and Someday also clear a deadline before today. A start later than the
// deadline moves the deadline.
WxResult ApplyBoxChoice(Box box, bool allDay, EditorDate& start, EditorDate& deadline);

}  // namespace wexo
