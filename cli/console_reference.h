#pragma once

// The reference listings of the console program: the script functions, the
// script constants, the assembler's directives and the log entries stored in
// the database.

class Trevix3;

// "Lua extension functions supplied by Velvane:" and the velv module's
// function names in columns.
void ListLuaFunctions();
// Each constant table of the velv module in columns, headed "velv.<table>:".
void ListLuaConstants();
// The assembler's directive names in columns.
void ListAssemblerDirectives();
// Every log entry stored in the database, oldest first, coloured by
// severity (the colour is set again only when the severity changes). False,
// saying so, when the database is not open: there is no log to list.
bool DumpDBLogEntries(Trevix3& database);
