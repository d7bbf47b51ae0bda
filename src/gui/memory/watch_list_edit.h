#pragma once

// The watch list's edits and the small text rules of the watch and
// system-variable windows, kept free of the toolkit so that they can be
// checked on their own.
//
// Entries of the settings' watch list are stored without trailing white
// space (space, tab, line feed, vertical tab, form feed, carriage return);
// leading white space is kept. Every edit that alters the list sets its
// modified flag, which tells the settings writer to rewrite the list.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/database/config.h"

struct SystemVariable;

namespace watch_list {

// The text without its trailing white space.
std::string TrimRight(std::string_view text);
// The text without leading and trailing white space (characters below 127
// that the C library calls space), as the watch window's dialogs take it.
std::string TrimBoth(std::string_view text);

// Inserts the trimmed text before entry `index`, or appends it when index is
// at or past the end; always sets the modified flag.
void SetExpression(WatchList& list, std::string_view text, std::size_t index);
// Replaces entry `index` by the trimmed text when the two differ (and only
// then sets the flag); an index past the end changes nothing.
void SetLabel(WatchList& list, std::string_view text, std::size_t index);
// Removes entry `index` when there is one (setting the flag).
void Remove(WatchList& list, std::size_t index);
// Empties the list, setting the flag when it had entries.
void Clear(WatchList& list);

// The watch format suffix of a system variable: "," and the evaluator's
// format letter, with the element count for the kinds that take one
// (bytes, words, three- and four-byte values, floating-point numbers).
// An unknown kind gives "," alone.
std::string BuildSysVarWatchExpression(const SystemVariable& row);

// The expression of a watch without its format suffix: the text up to the
// first comma outside quotes (a quote closes only with the same character,
// as the watch evaluator reads it), without surrounding blanks.
std::string CutWatchFormat(std::string_view watch);

// How the system-variables window names a variable in a watch or a memory
// tab. `expression` (and, when given, `tabName`) start as the variable's
// name. Without exposed system-variable names the expression becomes the
// variable's address ("$" and four hex digits). A pointer variable (an
// address, or the address of an edit line) is followed unless Shift is
// held: then '*' goes in front of the expression and the tab name. Returns
// whether it is followed.
bool PrepareSysVarExpression(const SystemVariable& row, bool shiftHeld, bool exposeNames,
                             std::string& expression, std::string* tabName);

}  // namespace watch_list
