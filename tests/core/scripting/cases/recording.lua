-- Input recordings, spooling, the GIF, WAV and MP4 recorders, the printer's
-- roll, the canvas and the speech subtitles, on a 48K. T is a folder the test
-- prepared (abc.txt is a plain file in it). The test gives three helpers:
-- run_frames(n) runs n frames, attach_printer() plugs a ZX Printer in and
-- make_machine(model) builds a machine of the model.
local v = velv
local st = v.status

local function frames_until(done, limit)
  local n = 0
  while not done() and n < limit do
    run_frames(5)
    n = n + 5
  end
  return done()
end

local function read_file(path)
  local f = io.open(path, 'rb')
  if not f then return nil end
  local data = f:read('a')
  f:close()
  return data
end

-- The delay (hundredths of a second) of the first frame of a GIF file.
local function gif_delay(path)
  local data = read_file(path) or ''
  local at = data:find('\x21\xF9\x04', 1, true)
  if not at then return 'no frame' end
  return data:byte(at + 4) + 256 * data:byte(at + 5)
end

local function program_first_line()
  local prog = v.peek(23635) + 256 * v.peek(23636)
  return v.peek(prog) * 256 + v.peek(prog + 1)
end

run_cases('rzx recording', {
  {'idle', function()
     return v.is_recording_rzx(), v.stop_recording_rzx(), v.get_num_rzx_rollbacks(),
            v.is_rzx_recording_ok() end, 'false,false,0,true'},
  {'no reader yet', function()
     return v.is_playing_recording(), v.get_playback_progress(), v.did_recording_play_successfully(),
            v.stop_playing_rzx() end, 'false,100,false,false'},
  {'start', function()
     local started = v.start_recording_rzx()
     run_frames(3)
     return started, v.is_recording_rzx(), v.get_num_rzx_rollbacks() end, '0,true,1'},
  {'rollback points', function()
     local a = v.add_rzx_rollback()
     run_frames(2)
     local b = v.add_rzx_rollback()
     run_frames(2)
     local c = v.add_rzx_rollback()
     run_frames(2)
     return a, b, c, v.get_num_rzx_rollbacks(), v.is_rzx_recording_ok(true) end, '0,0,0,4,true'},
  {'rollback by number', function()
     local r = v.rollback_rzx_recording(3)
     run_frames(2)
     return r, v.get_num_rzx_rollbacks(), v.is_recording_rzx() end, '0,3,true'},
  {'rollback to the last by default', function()
     local r = v.rollback_rzx_recording()
     run_frames(2)
     return r, v.get_num_rzx_rollbacks() end, '0,3'},
  {'rollback beyond the parts', function()
     return v.rollback_rzx_recording(9) ~= st.ok, v.get_num_rzx_rollbacks() end, 'true,3'},
  {'a float is no part number', function()
     return v.rollback_rzx_recording(2.0), v.get_num_rzx_rollbacks() end, '0,3'},
  -- A start that cannot go ahead keeps the recording in hand.
  {'start from a missing file', function()
     return v.start_recording_rzx(T .. '/missing.z80'), v.is_recording_rzx(),
            v.get_num_rzx_rollbacks() end, st.not_found .. ',true,3'},
  {'start from a recording', function()
     return v.start_recording_rzx(T .. '/other.rzx'), v.is_recording_rzx(),
            v.get_num_rzx_rollbacks() end, st.nested_rzx .. ',true,3'},
  {'start from a file of no snapshot type', function()
     return v.start_recording_rzx(T .. '/abc.txt'), v.get_num_rzx_rollbacks() end,
   st.unsupported .. ',3'},
  {'stop and resume', function()
     local stopped = v.stop_recording_rzx()
     local idle = not v.is_recording_rzx()
     local resumed = v.resume_recording_rzx()
     run_frames(3)
     return stopped, idle, resumed, v.is_recording_rzx() end, 'true,true,0,true'},
  {'a model that cannot record', function()
     make_machine(v.model.zx81)  -- which ends the recording with a snapshot part
     local parts = v.get_num_rzx_rollbacks()
     local r = v.start_recording_rzx()
     local kept = v.get_num_rzx_rollbacks() == parts
     make_machine(v.model.spectrum_48k)
     return r, kept end, st.unsupported_by_snapshot .. ',true'},
  {'a new recording replaces the old', function()
     local r = v.start_recording_rzx()
     run_frames(3)
     return r, v.get_num_rzx_rollbacks() end, '0,1'},
  {'save', function()
     run_frames(20)
     return v.save_rzx_recording(T .. '/rec.rzx'), v.is_recording_rzx(),
            v.file_size(T .. '/rec.rzx') > 0 end, '0,false,true'},
  {'save needs a path', function() return v.save_rzx_recording() end, "error: bad argument #1 to 'save_rzx_recording' (string expected, got no value)"},
  {'play back', function()
     local loaded = v.load(T .. '/rec.rzx')
     local playing, other = v.is_playing_recording(), v.is_playing_rzx()
     local progress = v.get_playback_progress()
     local done = v.did_recording_play_successfully()
     return loaded, playing, other, progress < 100, done end, '0,true,true,true,false'},
  {'to the end', function()
     local ended = frames_until(function() return not v.is_playing_recording() end, 200)
     return ended, v.did_recording_play_successfully(), v.get_playback_progress() end,
   'true,true,100'},
  {'stop a playback', function()
     v.load(T .. '/rec.rzx')
     local first = v.stop_playing_rzx()
     return first, v.is_playing_rzx(), v.stop_playing_rzx() end, 'true,false,false'},
  {'a snapshot reader stays', function()
     v.save(T .. '/snap.z80')
     local loaded = v.load(T .. '/snap.z80')
     return loaded, v.stop_playing_rzx(), v.get_playback_progress(),
            v.did_recording_play_successfully() end, '0,false,100,false'},
  {'delete', function()
     v.delete_rzx_recording()
     return v.get_num_rzx_rollbacks(), v.is_recording_rzx() end, '0,false'},
  {'start from a snapshot file', function()
     local r = v.start_recording_rzx(T .. '/snap.z80')
     run_frames(3)
     local n = v.get_num_rzx_rollbacks()
     v.delete_rzx_recording()
     return r, n end, '0,1'},
})

run_cases('spooling', {
  {'a number', function() return v.spool(5) end, 'error: velv.spool: expected a string or table'},
  {'a number in the table', function() return v.spool({'10 REM A', 20}) end,
   'error: velv.spool: expected string in table'},
  {'nothing spools after an error', function() return v.is_spooling() end, 'false'},
  {'a missing file', function() return v.spool(T .. '/missing.bas') end, tostring(st.not_found)},
  {'may spool', function() return v.may_spool() end, 'true'},
  {'a table', function()
     local r = v.spool({'10 REM ONE', '20 REM TWO'})
     return r, v.is_spooling() end, '0,true'},
  {'typed in', function()
     local done = frames_until(function() return not v.is_spooling() end, 1500)
     return done, v.get_last_spool_result(), program_first_line(), v.is_ready_to_spool_line() end,
   'true,0,10,true'},
  {'stop', function()
     v.spool({'30 REM THREE'})
     v.stop_spooling()
     return v.is_spooling() end, 'false'},
})

run_cases('media', {
  {'gif above 50 a second', function()
     return v.start_recording_gif(T .. '/a.gif', 60), v.is_recording_gif() end, '2,false'},
  {'gif rate as a float counts as absent', function()
     local r = v.start_recording_gif(T .. '/b.gif', 25.0, false)
     local on = v.is_recording_gif()
     run_frames(3)
     v.stop_recording_gif()
     return r, on, v.is_recording_gif(), gif_delay(T .. '/b.gif') end, '0,true,false,2'},
  {'gif at 25', function()
     v.start_recording_gif(T .. '/c.gif', 25)
     run_frames(4)
     v.stop_recording_gif()
     return gif_delay(T .. '/c.gif') end, '4'},
  {'gif at a negative rate', function()
     return v.start_recording_gif(T .. '/d.gif', -5), v.is_recording_gif() end, '2,false'},
  {'gif needs a path', function() return v.start_recording_gif() end,
   "error: bad argument #1 to 'start_recording_gif' (string expected, got no value)"},
  {'wav', function()
     local r = v.start_recording_audio(T .. '/a.wav')
     local on = v.is_recording_audio()
     run_frames(10)
     v.stop_recording_audio()
     return r, on, v.is_recording_audio() end, '0,true,false'},
  {'wav into a plain file', function()
     return v.start_recording_audio(T .. '/abc.txt/a.wav'), v.is_recording_audio() end,
   st.error_opening_file .. ',false'},
  {'mp4', function()
     local r = v.start_recording_av(T .. '/a.mp4', {profile = 'high', include_border = true,
                                                  video_bps = 1000000, 'ignored'})
     local on = v.is_recording_av()
     run_frames(10)
     v.stop_recording_av()
     return r, on, v.is_recording_av() end, '0,true,false'},
  {'mp4 with a float rate', function()
     return v.start_recording_av(T .. '/b.mp4', {video_bps = 1.5}) end,
   'error: start_recording_av: incorrect value type: bad variant access'},
  {'mp4 with a text for a flag', function()
     return v.start_recording_av(T .. '/b.mp4', {include_border = 'yes'}) end,
   'error: start_recording_av: incorrect value type: bad variant access'},
  {'mp4 with an unknown profile', function()
     return v.start_recording_av(T .. '/b.mp4', {profile = 'Ultra'}) end,
   'error: Unknown profile type of "Ultra"'},
  {'mp4 with a rate out of range', function()
     return v.start_recording_av(T .. '/b.mp4', {video_bps = 5}), v.is_recording_av() end,
   '2,false'},
})

run_cases('printer and canvas', {
  {'no printer', function() return v.export_zx_printer(T .. '/roll.pbm') end,
   tostring(st.hardware_not_present)},
  {'export', function()
     attach_printer()
     local r = v.export_zx_printer(T .. '/roll.pbm')
     return r, (read_file(T .. '/roll.pbm') or ''):sub(1, 2) end, '0,P1'},
  {'another extension', function() return v.export_zx_printer(T .. '/roll.png') end,
   tostring(st.unsupported)},
  {'into a plain file', function() return v.export_zx_printer(T .. '/abc.txt/roll.pbm') end,
   tostring(st.error_saving_file)},
  {'canvas', function()
     local was = v.is_canvas_enabled()
     local a = v.enable_canvas(false)
     local off = v.is_canvas_enabled()
     local b = v.enable_canvas('no')
     return was, a, off, b, v.is_canvas_enabled() end, 'true,true,false,false,true'},
  {'speech subtitles', function()
     local a = v.enable_speech_subtitles(true)
     local b = v.enable_speech_subtitles(false)
     local c = v.enable_speech_subtitles(7)
     return b, c, v.enable_speech_subtitles(false) end, 'true,false,true'},
})
