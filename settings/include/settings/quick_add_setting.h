#pragma once

// Whether quick add (the desktop's quick-add window and wexo-cli add) reads
// dates, times, priority, project, context, tags and repeats out of the
// line it is given; off, the line is the title as typed. On unless switched
// off. Kept beside the settings record as the string value
// "QuickAddParsing" ("1" or "0") of the Local key, so a logout, which
// removes the product's key, brings back the default.
inline constexpr const char* kQuickAddParsingValue = "QuickAddParsing";

bool LoadQuickAddParsing();
// True when stored.
bool SaveQuickAddParsing(bool on);
