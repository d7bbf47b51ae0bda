// The velv module as scripts see it: its entries, second names, constant
// subtables, the word lists, and the shared argument helpers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/scripting/lua_binding.h"
#include "core/scripting/lua_constants.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/velv_module.h"
#include "core/database/config.h"
#include "core/foundations/file_types.h"
#include "core/foundations/status.h"
#include "core/foundations/velvy_log.h"
#include "core/peripherals/peripheral_registry.h"
#include "lua_test_util.h"
#include "captured_log.h"

using luatest::Eval;

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Each call gives a fresh Lua state with no host behind it, so the tests here keep to the module's
// tables, its argument helpers and functions that answer without a machine. Nothing a script
// changes in one interface carries over to the next.
std::unique_ptr<LuaInterface> NewInterface() { return LuaInterface::Create(nullptr); }

// The start-up line names the Lua the program runs on, not a fixed release.
TEST(VelvModule, StartUpLineNamesTheLinkedLua) {
  // A bare state, without the program's own setup, gives an independent source for the version
  // text.
  lua_State* L = luaL_newstate();
  ASSERT_NE(L, nullptr);
  luaL_openlibs(L);
  lua_getglobal(L, "_VERSION");
  // Copied into a std::string because the pointer from lua_tostring is not valid after lua_close.
  const std::string runtime = lua_tostring(L, -1);  // "Lua 5.4"
  lua_close(L);
  const std::string release = LuaInterface::LinkedLuaRelease();
  ASSERT_EQ(release.rfind(runtime, 0), 0u) << release;
  // What follows the common start must be nothing or a dot. With runtime "Lua 5.4", a release of
  // "Lua 5.4" or "Lua 5.4.x" passes and "Lua 5.41" does not.
  EXPECT_TRUE(release.size() == runtime.size() || release[runtime.size()] == '.') << release;

  Config& config = Config::Get();
  // Config is shared by the whole process, so the flag is saved here and put back once the lines
  // have been read.
  const bool verbose = config.VerboseInformation;
  config.VerboseInformation = true;
  auto capture = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"TIMR"});
  // Capturing is switched on before the emitter is moved into the log; afterwards the test holds
  // only the handle.
  capture->SetCapture(true);
  const uint64_t handle = VelvyLog::Get().AddEmitter(std::move(capture));
  // The interface is dropped at once, as only the line logged while creating it is wanted.
  NewInterface();
  const auto lines = VelvyLog::Get().GetCapturedText(handle, false, true, true);
  VelvyLog::Get().RemoveEmitter(handle);
  config.VerboseInformation = verbose;
  // Fatal, because lines[0] is read next. It also shows that one creation logs exactly one line on
  // this channel.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("[TIMR] Initialising " + release + " and extensions took "));
}

// Every name the module was released with, in the order the word lists and
// listings show them. A function added since may come anywhere between them.
const char* const kModuleOrder[] = {
    "dofile", "load", "load_as", "read_as", "get_attempted_load_file_class", "save", "save_gif",
    "get_snapshots_folder", "get_base_folder", "get_file_type", "get_file_class",
    "get_file_class_str", "is_supported_file_type", "is_supported_file_class", "get_recent",
    "get_recent_count", "get_num_frames_executed", "get_all_model_names", "get_all_model_nums",
    "get_release_version", "get_release_manifest", "is_debug_build", "get_edition", "stop_script",
    "load_from_library", "path_from_library", "files_in_library", "find_in_library",
    "load_from_archive", "path_from_archive", "files_in_archive", "find_in_archive",
    "add_message_for_user", "flush_user_messages", "delete_user_messages",
    "enable_sysvar_symbols", "eval", "eval_watch", "hex", "to_base", "status_str",
    "relative_to_script", "log", "add_log_capture", "get_captured_log_text",
    "clear_captured_log_text", "delete_log_capture", "create_machine", "reset_machine",
    "attach_peripheral", "detach_peripheral", "is_peripheral_attached",
    "get_attached_peripherals", "peripheral_name", "peripheral_feature_name",
    "get_peripheral_features", "query_peripheral_feature", "query_peripheral_feature_state",
    "set_peripheral_feature_state", "default_profile_name", "dump_profiles", "set_profile",
    "set_profile_joystick", "joystick_name", "get_basic_program", "get_rom_pages",
    "get_ram_pages", "get_rom_name", "get_ram_name", "get_slt_levels", "crc32_from_memory",
    "sha1_from_memory", "get_machine_state", "get_machine_model", "get_model_name", "sysvar",
    "is_system_error_code", "system_error_str", "add_breakpoint", "amend_breakpoint",
    "delete_all_breakpoints", "delete_breakpoint", "enable_breakpoint", "is_breakpoint",
    "get_breakpoint_ids", "get_breakpoint", "get_all_breakpoints", "get_last_breakpoint_hit",
    "load_file_data", "file_crc32", "file_sha1", "file_size", "file_name", "file_stem",
    "file_extension", "replace_extension", "is_directory", "is_file", "temp_folder", "get_cwd",
    "throttle", "pause", "is_paused", "get_speed", "set_speed", "get_full_address_from_str",
    "get_full_address", "get_full_address_str", "peek", "peek_a", "poke", "poke_a", "poke_m",
    "clear_ram", "randomise_ram", "get_z80_register", "set_z80_register", "get_frame_tstates",
    "get_total_tstates", "get_execution_state", "get_execution_state_str", "is_playing_recording",
    "is_playing_rzx", "stop_playing_rzx", "did_recording_play_successfully",
    "get_playback_progress", "get_num_tape_blocks", "get_tape_block",
    "get_basic_programs_from_tape", "tape_play_from_block", "tape_is_code_loader", "insert_tape",
    "eject_tape", "is_tape_present", "create_mdrv_cart", "save_mdrv_cart_as", "save_mdrv_cart",
    "get_basic_programs_from_mdrv", "is_mdrv_unit_present", "is_mdrv_cart_inserted",
    "is_mdrv_cart_modified", "insert_mdrv_cart", "get_mdrv_cart_image_path", "eject_mdrv_cart",
    "check_mdrv_cart", "get_mdrv_cart_name", "read_mdrv_cart_file", "mdrv_cat", "get_active_mdrv",
    "has_disk_controller", "is_disk_inserted", "is_disk_modified", "is_drive_active",
    "get_disk_image_path", "create_disk", "save_disk_as", "save_disk", "insert_disk",
    "eject_disk", "tokenise_into_basic", "expand_basic_command",
    "is_system_ready_for_keyboard_assist", "get_system_editor_cursor_mode", "keyboard_assist",
    "keyboard_assist_select_system_menu", "is_keyboard_assist_active", "stop_keyboard_assist",
    "is_rzx_recording_ok", "is_recording_rzx", "start_recording_rzx", "stop_recording_rzx",
    "resume_recording_rzx", "add_rzx_rollback", "rollback_rzx_recording", "get_num_rzx_rollbacks",
    "save_rzx_recording", "delete_rzx_recording", "get_last_spool_result", "is_spooling",
    "may_spool", "spool", "stop_spooling", "is_ready_to_spool_line", "start_recording_gif",
    "stop_recording_gif", "is_recording_gif", "start_recording_audio", "stop_recording_audio",
    "is_recording_audio", "start_recording_av", "stop_recording_av", "is_recording_av",
    "export_zx_printer", "is_canvas_enabled", "enable_canvas", "enable_speech_subtitles",
    "dbg_expand", "dbg_set_last_access", "dbg_get_show_hex", "dbg_show_hex", "assemble",
    "assemble_file", "get_assembler_stats", "assembler_eval", "disassemble_to_file", "sleep",
    "dreamysleepynightiesnoozysnooze", "still_here", "crc32", "sha1", "line_count",
    "compare_lines", "compress_basic_lines", "spectrum_screen_address", "date_as_10_digit_string",
    "get_screen_as_text", "save_screen_as_text", "table_size",
};

TEST(VelvModule, BindingTableOrderAndEntries) {
  std::vector<std::string> names;
  // The binding array has no count; an entry with a null name ends it.
  for (const luaL_Reg* r = GetVelvBindings(); r->name; ++r) names.emplace_back(r->name);
  // Every released name is present, in the module's order, and no name twice.
  std::size_t next = 0;
  // One forward pass over both lists. With names dofile, extra, load, the released dofile matches
  // at 0, extra is skipped and load matches at 2. Because next never goes back, a released name
  // that has moved ahead of its predecessor is not found and the walk runs off the end. Stepping
  // past each match keeps one entry from serving two released names.
  for (const char* released : kModuleOrder) {
    while (next < names.size() && names[next] != released) ++next;
    ASSERT_LT(next, names.size()) << released << " is missing or out of order";
    ++next;
  }
  // A set drops repeats, so equal sizes mean that no name occurs twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const char* name : {"dofile", "load", "read_as", "get_edition", "find_in_archive",
                           "load_file_data", "get_cwd", "crc32", "sha1", "table_size"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }

  auto lua = NewInterface();
  // Every binding is a function of the module, and the module holds nothing
  // else but the constant subtables.
  EXPECT_EQ(Eval(*lua, R"(
      local f, t = 0, 0
      for k, v in pairs(velv) do
        if type(v) == 'function' then f = f + 1 elseif type(v) == 'table' then t = t + 1 end
      end
      return f .. '/' .. t)"),
            std::to_string(names.size()) + "/" +
                std::to_string(GetLuaConstantSubtables().size()));
  // Second names are the same function value.
  EXPECT_EQ(Eval(*lua, R"(
      local pairs_ = {{'sleep', 'dreamysleepynightiesnoozysnooze'},
                      {'load_from_library', 'load_from_archive'},
                      {'path_from_library', 'path_from_archive'},
                      {'files_in_library', 'files_in_archive'},
                      {'find_in_library', 'find_in_archive'},
                      {'is_playing_recording', 'is_playing_rzx'}}
      local out = {}
      for _, p in ipairs(pairs_) do
        local a, b = velv[p[1]], velv[p[2]]
        if (a ~= nil or b ~= nil) and not rawequal(a, b) then out[#out + 1] = p[2] end
      end
      return '[' .. table.concat(out, ',') .. ']')"),
            "[]");
  EXPECT_EQ(Eval(*lua, "return rawequal(velv.find_in_library, velv.find_in_archive)"), "true");
  // With the table in package.loaded, require 'velv' gives scripts this same table and not a
  // second copy.
  EXPECT_EQ(Eval(*lua, "return package.loaded.velv == velv"), "true");
  // The globals that come with the module.
  EXPECT_EQ(Eval(*lua, "return type(dir) .. ',' .. type(itest) .. ',' .. "
                       "tostring(package.loaded.itest == itest)"),
            "function,table,true");
  // itest has six entries, counting add, which is a second name for add_equal.
  EXPECT_EQ(Eval(*lua, "local n = 0 for k in pairs(itest) do n = n + 1 end "
                       "return n .. ',' .. tostring(rawequal(itest.add, itest.add_equal))"),
            "6,true");
  // Lua calls __gc when it collects an object with this metatable, so an object a script drops
  // midway still gets its clean-up call.
  EXPECT_EQ(Eval(*lua, "return type(debug.getregistry()['Velvane.dir'].__gc)"), "function");
}

// The whole module as scripts see it: every entry a function, one function
// behind each name but the six second names.
TEST(VelvModule, HoldsEveryEntry) {
  std::vector<std::string> names;
  std::set<lua_CFunction> functions;
  for (const luaL_Reg* r = GetVelvBindings(); r->name; ++r) {
    names.emplace_back(r->name);
    // Second names share a function pointer, so the set keeps one element for both.
    functions.insert(r->func);
  }
  // At least as many, not equal: functions may be added without touching the released list.
  EXPECT_GE(names.size(), std::size(kModuleOrder));
  // The 6 stands for the second names. A new second name in the binding table must raise it, or
  // the count of distinct functions no longer fits.
  const std::size_t distinct = names.size() - 6;
  EXPECT_EQ(functions.size(), distinct);
  auto lua = NewInterface();
  // The same count from inside Lua, using each function value as a table key. Two entries with the
  // same C function give equal keys, so the script must reach the same two numbers as the C++
  // table.
  EXPECT_EQ(Eval(*lua, R"(
      local n, seen, distinct = 0, {}, 0
      for k, v in pairs(velv) do
        if type(v) == 'function' then
          n = n + 1
          if not seen[v] then seen[v] = true distinct = distinct + 1 end
        end
      end
      return n .. '/' .. distinct)"),
            std::to_string(names.size()) + "/" + std::to_string(distinct));
}

TEST(VelvModule, ConstantSubtablesHoldTheirValues) {
  auto lua = NewInterface();
  // file_type.none is 4294967295, the unsigned 32-bit form of -1. Lua integers have 64 bits, so it
  // is not equal to -1, and a script has to compare with the named constant.
  struct Case {
    const char* expr;
    const char* value;
  } cases[] = {
      {"velv.file_type.none", "4294967295"},
      {"velv.file_type.none == -1", "false"},
      {"velv.file_type.e81", "18"},
      {"velv.model.none", "9"},
      {"velv.model.spectrum_plus2A", "4"},
      {"velv.peripheral.none", "31"},
      {"velv.peripheral.zebra_joystick", "30"},
      {"velv.rom.any", "255"},
      {"velv.rom.snapshot", "20"},
      {"velv.ram.any", "255"},
      {"velv.ram.page_chroma", "9"},
      {"velv.status.unknown_break_type", "75"},
      {"velv.tape_block_type.tzx_glue", "90"},
      {"velv.tape_block_type.zx81", "138"},
      {"velv.joystick.zebra", "12"},
      {"velv.controller.controller_2", "2"},
      {"velv.file_class.archive", "9"},
      {"velv.z80_state.r_countdown_zero", "4"},
      {"velv.msg_type.success", "3"},
      {"velv.edition.screensaver", "2"},
      {"velv.peripheral_feature.colour_board", "2"},
      {"math.type(velv.status.ok)", "integer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(*lua, std::string("return ") + c.expr), c.value) << c.expr;
  }

  // Sizes of the subtables as scripts count them.
  EXPECT_EQ(Eval(*lua, R"(
      local out = {}
      for _, n in ipairs{'status','model','rom','ram','peripheral','peripheral_feature',
                         'joystick','controller','file_type','file_class','z80_state',
                         'msg_type','tape_block_type','edition'} do
        out[#out + 1] = velv.table_size(velv[n])
      end
      return table.concat(out, ','))"),
            std::to_string(kStatusCount) + ",10,22,11," +
                std::to_string(RegisteredPeripherals().size() + 1) + ",3,13,3," +
                std::to_string(kFileTypeCount + 1) + "," + std::to_string(kFileClassCount) +
                ",5,4,37,3");
}

// Scripts and C++ share these numbers, so the table may have no gap, repeat or swap.
TEST(VelvModule, StatusNamesCoverEveryCodeOnceInOrder) {
  int64_t expected = 0;
  std::set<std::string> names;
  // An entry of length 0 ends the table. expected is both the value due at this position and,
  // after the loop, the number of entries seen.
  for (const LuaConstant* c = kLuaStatusConstants; c->length != 0; ++c, ++expected) {
    EXPECT_EQ(c->value, expected) << c->name;
    EXPECT_TRUE(names.insert(c->name).second) << c->name;
  }
  // Catches a status code added in C++ without a name here, which the loop alone would not notice.
  EXPECT_EQ(expected, kStatusCount);
}

TEST(VelvModule, TapeBlockValuesAreTheTzxIdentifiers) {
  std::vector<int64_t> values;
  for (const LuaConstant* c = kLuaTapeBlockTypeConstants; c->length != 0; ++c) {
    values.push_back(c->value);
  }
  // ElementsAre checks order as well as values. The 37 values match the size the script counts for
  // tape_block_type; 0x5A is the 90 seen for tzx_glue, and the last, 138, is zx81.
  EXPECT_THAT(values, ElementsAre(0, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x18, 0x19, 0x20, 0x21,
                                  0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2A, 0x2B, 0x30,
                                  0x31, 0x32, 0x33, 0x35, 0x5A, 128, 129, 130, 131, 132, 133, 134,
                                  135, 136, 137, 138));
}

// This order is not the one the size check uses; code that reads the list by index depends on it.
TEST(VelvModule, WordListsComeInTheirOwnOrder) {
  const LuaConstantTableList tables = GetLuaConstantTables();
  std::vector<std::string> order;
  for (const auto& [name, names] : tables) order.emplace_back(name);
  EXPECT_THAT(order, ElementsAre("file_type", "file_class", "model", "rom", "ram", "peripheral",
                                 "peripheral_feature", "joystick", "controller", "z80_state",
                                 "status", "msg_type", "tape_block_type", "edition"));
  // The indexes used from here on follow the order just checked: 2 is model, 5 is peripheral and 0
  // is file_type.
  const LuaConstantNames& models = tables[2].second;
  ASSERT_EQ(models.size(), 10u);
  // Position equals value: velv.model.spectrum_plus2A is 4 and its name stands at index 4.
  EXPECT_EQ(models[4], "spectrum_plus2A");
  // "none" in its value order: after ids 0 to 30.
  ASSERT_GT(tables[5].second.size(), 31u);
  EXPECT_EQ(tables[5].second[31], "none");
  EXPECT_EQ(tables[0].second.front(), "sna");
}

TEST(VelvModule, TwoInterfacesKeepTheirOwnGlobals) {
  auto a = NewInterface();
  auto b = NewInterface();
  // One new global and one new key inside a constant subtable. The second matters because a
  // subtable shared between states would let one script change what another reads.
  luatest::Run(*a, "shared_value = 42; velv.model.extra = 1");
  EXPECT_EQ(Eval(*a, "return shared_value"), "42");
  EXPECT_EQ(Eval(*b, "return shared_value"), "nil");
  EXPECT_EQ(Eval(*b, "return velv.model.extra"), "nil");
}

TEST(VelvModule, RestrictedStateHasNoWayOut) {
  // The flag asks for the restricted state. It is built directly, without an interface, so the
  // globals seen here are the state's own.
  LuaState state(true);
  lua_State* L = state.GetMainState();
  // Names that would load further code, reach files, processes or modules, or look into other
  // functions. Each must be absent, not merely fail when called.
  for (const char* name : {"require", "load", "loadfile", "loadstring", "dofile", "io", "os",
                           "package", "coroutine", "utf8", "debug"}) {
    lua_getglobal(L, name);
    EXPECT_TRUE(lua_isnil(L, -1)) << name;
    // lua_getglobal pushes a value even when it is nil, so each look-up needs its own pop.
    lua_pop(L, 1);
  }
  // The other half of the check: the ordinary libraries and print must survive the restriction.
  for (const char* name : {"string", "table", "math", "print"}) {
    lua_getglobal(L, name);
    EXPECT_FALSE(lua_isnil(L, -1)) << name;
    lua_pop(L, 1);
  }
  // Look-ups and pops must balance, and creating the state must have left nothing on its stack.
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(VelvModule, PrintJoinsArgumentsWithTabs) {
  auto lua = NewInterface();
  lua_State* L = lua->GetState()->GetMainState();
  // Replaces the print of the standard library for this state only.
  lua_register(L, "print", LuaPrintFunction);
  // Without a sink print drops its output and returns normally.
  EXPECT_EQ(Eval(*lua, "print('x'); return 'done'"), "done");

  std::vector<std::string> lines;
  // The sink keeps a reference to lines, so the vector has to live as long as scripts may print.
  lua->SetOutputSink([&](const std::string& line) { lines.push_back(line); });
  // Covers a nil between other arguments, a call with no arguments, which still gives one empty
  // line, and a table printed through its __tostring.
  luatest::Run(*lua, "print('a', 1, nil, true); print(); print(setmetatable({}, {__tostring = function() return 'T' end}))");
  EXPECT_THAT(lines, ElementsAre("a\t1\tnil\ttrue", "", "T"));

  lines.clear();
  // Running the chunk defines the global tprint. It has to run before the script below, which
  // calls it.
  ASSERT_EQ(lua->GetState()->RunBuffer(kLuaTPrintChunk, std::strlen(kLuaTPrintChunk)), LUA_OK);
  luatest::Run(*lua, "local t = {k = 1}; t.self = t; tprint({inner = {v = 'x'}})");
  // A nested table gives a line with its key and then its own contents, indented by eight spaces.
  EXPECT_THAT(lines, ElementsAre("inner: ", "        v: x"));
}

// The front ends' setup: print, tprint and hex reach the log as "[LUA ] "
// lines; a second setup keeps a script's own print.
TEST(VelvModule, LogPrintSendsLinesToTheLogOnce) {
  auto lua = NewInterface();
  velvtest::LogCapture log;
  InstallLogPrint(*lua);
  luatest::Run(*lua, "print('a', 2); tprint({k = hex(255)})");
  EXPECT_TRUE(log.Contains("[LUA ] a\t2"));
  // The expected text comes from velv.hex itself, so the test does not fix the format and also
  // shows that the global hex agrees with it.
  EXPECT_TRUE(log.Contains("[LUA ] k: " + Eval(*lua, "return velv.hex(255)")));

  // Stands for a script that brings its own print before the setup runs again.
  luatest::Run(*lua, "print = function() end");
  InstallLogPrint(*lua);
  // Earlier lines must go, or the checks below could see output from before the replacement.
  log.Clear();
  luatest::Run(*lua, "print('kept'); tprint({x = 1})");
  EXPECT_FALSE(log.Contains("kept"));
  // tprint falls silent too, because its lines go through whatever the global print is at that
  // moment.
  EXPECT_FALSE(log.Contains("x: 1"));
}

TEST(LuaBinding, NamedParamsRequire) {
  auto lua = NewInterface();
  lua_State* L = lua->GetState()->GetMainState();
  // Runs Require on the value of `table` through a native function, as the
  // script functions do; returns the Lua error text, empty on success.
  auto require = [&](const std::string& table, LuaNamedParams& params) -> std::string {
    // A lambda used as a C function for Lua cannot capture, so the address of params travels as an
    // upvalue. It is a light userdata that Lua does not own; the object must live until the call
    // returns.
    lua_pushlightuserdata(L, &params);
    lua_pushcclosure(
        L,
        [](lua_State* S) -> int {
          static_cast<LuaNamedParams*>(lua_touserdata(S, lua_upvalueindex(1)))->Require(S, 1);
          return 0;
        },
        1);
    const std::string code = "return " + table;
    luaL_loadstring(L, code.c_str());
    // The native function is already on the stack. Running the chunk puts its value on top, where
    // it becomes the single argument of the protected call.
    lua_call(L, 0, 1);
    // Require reports by raising a Lua error. Without a protected call that error would reach
    // Lua's panic handler and end the program.
    const int status = lua_pcall(L, 1, 0, 0);
    std::string error = status == LUA_OK ? "" : lua_tostring(L, -1);
    // Clears the stack for the next use; the error text has been copied by then.
    lua_settop(L, 0);
    return error;
  };

  // The order of declaration gives the index used below: sides 0, name 1, flag 2, count 3.
  LuaNamedParams params;
  params.Declare("sides", false);
  params.Declare("name", true);
  params.Declare("flag", false);
  params.Declare("count", false);
  // The array item, the key 7 and the table under other were not declared, and they are passed
  // over without an error.
  EXPECT_EQ(require("{ 'array item', sides = 3.0, name = 'cart', flag = true, count = 3, [7] = 1, other = {} }",
                    params),
            "");
  EXPECT_TRUE(params[0].found);
  EXPECT_EQ(std::get<std::string>(params[0].value), "3.0");  // a float arrives as its text
  // 3.0 is held as text even though it has a whole value, so a caller that expects an integer must
  // check the type first or get this exception.
  EXPECT_THROW((void)std::get<int64_t>(params[0].value), std::bad_variant_access);
  EXPECT_EQ(std::get<std::string>(params[1].value), "cart");
  EXPECT_EQ(std::get<bool>(params[2].value), true);
  EXPECT_EQ(std::get<int64_t>(params[3].value), 3);

  LuaNamedParams missing;
  missing.Declare("optional", false);
  missing.Declare("name", true);
  // nil counts as an empty table: the optional parameter is passed over and the error names the
  // mandatory one.
  EXPECT_THAT(require("nil", missing), HasSubstr("Missing mandatory named parameter: name"));

  LuaNamedParams numericKey;
  // Keys are matched by their text, so the number 7 in the table finds the parameter declared as
  // "7".
  numericKey.Declare("7", false);
  EXPECT_EQ(require("{ [7] = 'seven' }", numericKey), "");
  EXPECT_EQ(std::get<std::string>(numericKey[0].value), "seven");
}

// Collects whatever the table holds, without declared names. The loop adds no line break, so the
// one after each value in the expected text comes from WriteNamedParamValue.
int ParseProbe(lua_State* L) {
  LuaNamedParams params;
  params.Parse(L);
  std::ostringstream out;
  for (const LuaNamedParam& p : params.Params()) {
    out << p.name << '=';
    WriteNamedParamValue(out, p.value);
  }
  lua_pushstring(L, out.str().c_str());
  return 1;
}

// Lua gives no fixed order when walking a table, so the sorted result is what makes this text
// stable. The table under t is dropped, and booleans are written as 1 and 0.
TEST(LuaBinding, NamedParamsParseSortsAndSkips) {
  auto lua = NewInterface();
  lua_register(lua->GetState()->GetMainState(), "parse_probe", ParseProbe);
  EXPECT_EQ(Eval(*lua, "return parse_probe{ z = 1, a = true, m = 'text', f = 2.5, t = {}, b = false }"),
            "a=1\nb=0\nf=2.5\nm=text\nz=1\n");
  // Unlike the nil given to Require above, a number in place of the table is an error.
  EXPECT_THAT(Eval(*lua, "return parse_probe(5)"), HasSubstr("Expected a name parameter table"));
}

// Makes the C++ helper callable from a script, so its errors are raised and caught as in a real
// function.
int UnitProbe(lua_State* L) {
  lua_pushinteger(L, CheckMicrodriveUnitArg(L, 1));
  return 1;
}

TEST(LuaBinding, MicrodriveUnitArgument) {
  auto lua = NewInterface();
  lua_register(lua->GetState()->GetMainState(), "unit", UnitProbe);
  struct Case {
    const char* arg;
    const char* result;
  } cases[] = {{"nil", "1"}, {"2.0", "1"}, {"'2'", "1"}, {"", "1"}, {"8", "8"}, {"3", "3"}};
  // Only a Lua integer is taken as a unit. nil, no argument, the float 2.0 and the string '2' all
  // fall back to unit 1 without an error, so a script passing 2.0 gets drive 1, not 2.
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(*lua, std::string("return unit(") + c.arg + ")"), c.result) << c.arg;
  }
  // An integer outside 1 to 8 raises an error and does not fall back to 1.
  EXPECT_THAT(Eval(*lua, "return unit(0)"), HasSubstr("Microdrive unit number of range: 0"));
  EXPECT_THAT(Eval(*lua, "return unit(9)"), HasSubstr("Microdrive unit number of range: 9"));
}

TEST(LuaBinding, FormatNumberInBase) {
  // With 0 bits the value picks the width: 255 fits two digits, 256 needs four, 4294967295 eight
  // and 4294967296 sixteen. -1 takes the narrowest width and shows its low byte, FF. A given width
  // pads or cuts, so 0x12345 in 16 bits loses its leading 1. A width such as 12, which is not one
  // of the usual sizes, gives all sixteen digits.
  struct Case {
    int64_t value;
    int bits;
    const char* text;
  } cases[] = {
      {255, 0, "$FF"},
      {256, 0, "$0100"},
      {4294967295LL, 0, "$FFFFFFFF"},
      {4294967296LL, 0, "$0000000100000000"},
      {-1, 0, "$FF"},
      {1, 12, "$0000000000000001"},
      {0x12345, 16, "$2345"},
      {0xABCDEF, 32, "$00ABCDEF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumberInBase(c.value, c.bits), c.text) << c.value;
}

TEST(LuaBinding, TableSize) {
  auto lua = NewInterface();
  // Counts keyed entries as well as the array part: this table gives 3, where Lua's # operator
  // gives 2.
  EXPECT_EQ(Eval(*lua, "return velv.table_size({1, 2, x = 3})"), "3");
  EXPECT_EQ(Eval(*lua, "return velv.table_size({})"), "0");
  // A string is refused, although # would accept one.
  EXPECT_THAT(Eval(*lua, "return velv.table_size('abc')"),
              HasSubstr("bad argument #1 to 'table_size' (table expected, got string)"));
}

}  // namespace
