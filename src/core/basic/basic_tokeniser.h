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

// Clears out and fills it with the codes of text for the model's character
// set. Status::bad_param when the model has no table or the table has no
// blank (out then stays empty).
Status TokeniseBASIC(const std::string& text, std::vector<uint8_t>& out, Model model);
