#pragma once

// string.find, string.match, string.gmatch and string.gsub as every LuaState
// has them: Lua's pattern language, matched here so that the matcher's work
// counts against the run's instruction budget. Lua's own matcher runs inside
// one C call that no hook reaches, and a pattern that backtracks
// (string.rep('a', 30000):find(string.rep('.-', 12) .. 'b')) would hold the
// program for ever; this one stops such a run with "Script not responding"
// as the watchdog stops a loop. Results and error messages are Lua 5.4's.

#include <lua.hpp>

// Matcher steps that count as one Lua instruction against the budget. A step
// takes two to three times as long as an instruction, so a match may hold
// the program some ten times as long as a loop before it is stopped (about
// 0.3 s in an optimised build), and a text of megabytes is still searched
// in one go.
inline constexpr int kLuaMatchStepsPerInstruction = 4;

// Replaces the four functions in the string table of L (nothing when the
// state has no string library).
void GuardPatternFunctions(lua_State* L);
