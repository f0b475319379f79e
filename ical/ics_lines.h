#pragma once

#include <string>
#include <vector>

#include "ical/ics.h"

namespace wexo::ics {

// One unfolded content line: "NAME;PARAM=x:value".
struct ContentLine {
    int nLine = 0;  // the first physical line
    std::string sText;
    std::string sName;   // upper case
    std::string sValue;  // after the colon that ends the parameters
};

// Unfolds the text into content lines and checks that components open and
// close in order inside one VCALENDAR. False with the fault otherwise.
bool ReadContentLines(const std::string& text, std::vector<ContentLine>& lines, IcsNote& fault);

// TEXT values: the escapes of RFC 5545 (\\ \; \, \n) undone, and a list
// split at its unescaped commas.
std::string UnescapeText(const std::string& value);
std::vector<std::string> SplitTextList(const std::string& value);

}  // namespace wexo::ics
