#pragma once

// BASIC listings handed to scripts as tables; the cartridge functions give
// their listings the same shape.

#include <lua.hpp>

class BasicProgramListing;

// Pushes {header, footer, source, blocks}; each block holds "program" (an
// array of the lines' texts, or with `byLine` a table from line number to
// text), "vars" ("name=value" texts), "tape_block_num" when the program
// came from a tape block and, with `names`, "filename" and "raw_filename"
// (exactly ten bytes).
void PushBasicProgramsTable(lua_State* L, const BasicProgramListing& listing, bool byLine,
                            bool names);
