#pragma once

// The language of the user interface texts: the one stored in the settings
// record when it is 1 to 3; otherwise from the user's locale (LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG): 2 for Simplified Chinese, 3 for other
// Chinese, 0 (English) for anything else.
int ChooseLanguage();
