// A text of this library that the windows show: OSTRIX_TEXT("...") is the
// text itself, unchanged (ostrixctl prints it as it is), and marks it for the
// windows' catalogs: scripts/check-catalogs.sh extracts it with the windows'
// own texts, and a window looks it up in the user's language where it shows
// it.
#pragma once

#define OSTRIX_TEXT(text) text
