// velv recording, debugger and text functions where there is no machine: on
// a stand-in context, and on a host whose machine is gone. The cases with a
// machine run as scripts (cases/recording.lua and cases/debugger.lua,
// velv_cases_test.cpp).

#include <gtest/gtest.h>

#include <memory>

#include "core/host/machine_host.h"
#include "core/scripting/lua_interface.h"
#include "fake_host.h"
#include "lua_test_util.h"
#include "velv_cases.h"

using luatest::FakeHost;
using luatest::RunCases;

// Without a machine the functions fall into groups: some return a status number or false, others
// raise an error. Arguments can be checked first, so get_screen_as_text(3) complains about the
// mode, while the call without one reports the missing machine. An explicit state number is named
// without a machine; only the form without an argument has to ask one.
TEST(VelvMediaAndDebugger, OnAStandInWithoutAMachine) {
  FakeHost host;
  // Declared after the host so that it is destroyed first, since it was created with that host.
  std::unique_ptr<LuaInterface> lua = LuaInterface::Create(host.Self());
  EXPECT_EQ(RunCases(*lua,
                     {{"velv.get_last_spool_result()", "19,"},
                      {"velv.spool(5)", "19"},
                      {"velv.is_spooling(), velv.may_spool(), velv.is_ready_to_spool_line()",
                       "false,false,false"},
                      {"velv.stop_spooling()", ""},
                      {"velv.export_zx_printer('roll.pbm')", "20"},
                      {"velv.save_screen_as_text('screen.txt')", "19"},
                      {"velv.get_screen_as_text()", "error: get_screen_as_text: no machine"},
                      {"velv.get_screen_as_text(3)", "error: mode out of range (3)"},
                      {"velv.get_frame_tstates()", "error: get_frame_tstates: no machine"},
                      {"velv.get_execution_state_str(4)", "r_countdown_zero"},
                      {"velv.get_execution_state_str()", "error: get_execution_state_str: no machine"},
                      {"velv.dbg_set_last_access(1, 1)", "error: dbg_set_last_access: no machine"},
                      {"velv.dbg_expand('@hl')", "@hl"},
                      {"velv.hex(255), velv.line_count('a')", "$FF,1"},
                      // What only a host keeps (recorders, the assembler) is
                      // not there.
                      {"velv.is_recording_rzx()", "error: is_recording_rzx: no host"},
                      {"velv.get_z80_register('a')", "error: get_z80_register: no host"},
                      {"velv.assemble('nop')", "error: assemble: no host"}}),
            "");
}

// The counterpart with a real host: is_recording_rzx and get_z80_register, which raise "no host"
// on a FakeHost, now answer with false and 0 although there is still no machine.
TEST(VelvMediaAndDebugger, OnAHostWithoutAMachine) {
  MachineHost host;
  // Makes the missing machine explicit, so the cases do not depend on what a newly built host
  // contains.
  host.DestroyMachine();
  // Idle values are part of the contract: progress reads 100 when nothing is playing, yet the
  // recording does not count as played successfully. The assembler's evaluator needs no machine,
  // so 2*21 still gives 42.
  EXPECT_EQ(RunCases(*host.Scripting().GetLuaInterface(),
                     {{"velv.start_recording_rzx()", "13"},
                      {"velv.is_recording_rzx(), velv.get_num_rzx_rollbacks()", "false,0"},
                      {"velv.start_recording_gif('a.gif')", "19"},
                      {"velv.start_recording_av('a.mp4')", "19"},
                      {"velv.is_recording_gif(), velv.is_recording_av()", "false,false"},
                      {"velv.get_playback_progress(), velv.did_recording_play_successfully()",
                       "100,false"},
                      {"velv.is_playing_recording(), velv.stop_playing_rzx()", "false,false"},
                      {"velv.get_z80_register('pc', 'a')", "0,0"},
                      {"velv.assembler_eval('2*21')", "42"}}),
            "");
}
