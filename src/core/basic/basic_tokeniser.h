#pragma once

// Turns a typed line of BASIC into the bytes a machine stores for it, the way
// the machine's own keyboard entry does: keywords become their codes where a
// statement allows them, strings and REM text stay characters, a backquote
// switches keyword recognition off and on. No syntax check is made and no
// hidden number forms are inserted (BASICGenerator adds those).

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/status.h"

// How the text is read beyond its plain characters.
struct TokeniseOptions {
  // Read back the forms in which a listing writes what has no plain
  // character, or whose plain text would read back as another code. A
  // backslash and three digits (up to 255) stand for that code anywhere (the
  // block graphics: \128).
  // On the ZX80 and ZX81, in a string or in REM text a lower-case letter is
  // the inverse letter; in a string two double quotes are the quote image
  // (the ZX81's code 192), not the end of the string and the start of
  // another; REM text opens no strings. Outside strings and REM text
  // lower-case letters still mean capitals.
  // On the Spectrum, in strings too: two backslashes are the backslash, a
  // backslash and a letter A to U the user-defined graphic, {UKP} the pound
  // and {C} the copyright sign.
  // Ignored for the Jupiter Ace.
  bool listingForms = false;
  // REM text runs to the end of the line, as the Spectrum 128's editor
  // takes it: a colon in it takes no keywords. (The 48K editor reads the
  // keys after a colon outside quotes as keywords, REM or not.)
  bool remToEndOfLine = false;
};

// Clears out and fills it with the codes of text for the model's character
// set. Status::bad_param when the model has no table or the table has no
// blank (out then stays empty).
Status TokeniseBASIC(const std::string& text, std::vector<uint8_t>& out, Model model,
                     const TokeniseOptions& options = {});
