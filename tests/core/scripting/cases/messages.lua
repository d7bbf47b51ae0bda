-- Messages for the user, the log and log captures, evaluation and status
-- texts. rawlog(text) writes a line to the log hub as it is (the test adds
-- it); the test reads the queued messages and the flush count afterwards.
local v = velv
local function lines(h, ...)
  return table.concat(v.get_captured_log_text(h, ...), '|')
end

local cases = {}
local function group(list) for _, c in ipairs(list) do cases[#cases + 1] = c end end

-- User messages.
group({
  {'queue emptied', function() return v.delete_user_messages() end, ''},
  {'type by name, any case', function() return v.add_message_for_user('m1', 'Warning') end, ''},
  {'type by name, upper case', function() return v.add_message_for_user('m2', 'SUCCESS') end, ''},
  {'a float type is information', function() return v.add_message_for_user('m3', 1.0) end, ''},
  {'type by number', function() return v.add_message_for_user('m4', 2) end, ''},
  {'negative seconds', function() return v.add_message_for_user('m5', nil, -5) end, ''},
  {'fractional seconds', function() return v.add_message_for_user('m6', 'error', 2.5) end, ''},
  {'seconds', function() return v.add_message_for_user('m7', 3, 7) end, ''},
  {'an unknown name', function() return v.add_message_for_user('x', 'warn') end,
   "error: Unrecognised info_message type of 'warn'"},
  {'a number past success', function() return v.add_message_for_user('x', 4) end,
   "error: Invalid message type of '4'"},
  {'a negative number', function() return v.add_message_for_user('x', -1) end,
   "error: Invalid message type of '-1'"},
  {'no text', function() return v.add_message_for_user() end,
   "error: bad argument #1 to 'add_message_for_user' (string expected, got no value)"},
  {'flush', function() return v.flush_user_messages() end, ''},
})

-- The log and log captures.
group({
  {'a capture of everything', function() ALL = v.add_log_capture() return ALL > 0 end, 'true'},
  {'bare text', function()
     v.clear_captured_log_text(ALL) v.log('abc') return lines(ALL) end, 'abc'},
  {'tag kept', function() return lines(ALL, false, true) end, '[LUAI] abc'},
  {'time kept', function()
     local t = v.get_captured_log_text(ALL, true, false)[1]
     return t:match('^%d%d%d%d%-%d%d%-%d%dT[%d:.]+ abc$') ~= nil end, 'true'},
  {'both kept', function()
     local t = v.get_captured_log_text(ALL, true, true)[1]
     return t:match('^%d%d%d%d%-%d%d%-%d%dT[%d:.]+ %[LUAI%] abc$') ~= nil end, 'true'},
  {'only booleans count as flags', function() return lines(ALL, 1, 'true', 1) end, 'abc'},
  {'read and clear', function() return lines(ALL, false, false, true), #v.get_captured_log_text(ALL) end,
   'abc,0'},
  {'empty text still logs its tag', function() v.log('') return lines(ALL, false, true, true) end,
   '[LUAI] '},
  {'text up to a zero byte', function() v.log('ab\0cd') return lines(ALL, false, false, true) end, 'ab'},
  {'log with a type', function() v.log('warned', 'warning') return lines(ALL, false, false, true) end,
   'warned'},
  {'log with a bad type', function() return v.log('x', 'loud') end,
   "error: Unrecognised info_message type of 'loud'"},
  {'clear', function() v.log('more') return v.clear_captured_log_text(ALL), #v.get_captured_log_text(ALL) end,
   'true,0'},
  {'tags with blanks and empty pieces', function()
     local h = v.add_log_capture(' HOST ; ;LUAI ;')
     -- The four characters after the first are the tag, so [HOSTX] counts as HOST.
     rawlog('[HOST] one') rawlog('[FDC ] two') rawlog('[LUAI] three') rawlog('[HOSTX] four')
     local r = lines(h, false, true)
     v.delete_log_capture(h)
     return r end, '[HOST] one|[LUAI] three|[HOSTX] four'},
  {'a short tag is padded', function()
     local h = v.add_log_capture('FDC')
     rawlog('[HOST] one') rawlog('[FDC ] two')
     local r = lines(h)
     v.delete_log_capture(h)
     return r end, 'two'},
  {'tags are case sensitive', function()
     local h = v.add_log_capture('host')
     rawlog('[HOST] one')
     local r = #v.get_captured_log_text(h)
     v.delete_log_capture(h)
     return r end, '0'},
  {'a long tag captures everything', function()
     local h = v.add_log_capture('HOSTS')
     rawlog('[HOST] one') rawlog('[FDC ] two')
     local r = lines(h)
     v.delete_log_capture(h)
     return r end, 'one|two'},
  {'short lines are dropped', function()
     v.clear_captured_log_text(ALL) rawlog('[HOST]') rawlog('[HOST] x') return lines(ALL) end, 'x'},
  {'unknown handle', function()
     return #v.get_captured_log_text(987654321), v.clear_captured_log_text(987654321),
            v.delete_log_capture(987654321) end, '0,false,false'},
  {'a handle as text', function() return v.delete_log_capture('h') end,
   "error: bad argument #1 to 'delete_log_capture' (number expected, got string)"},
  {'delete', function() return v.delete_log_capture(ALL), v.delete_log_capture(ALL) end,
   'true,false'},
})

-- Status texts and evaluation.
group({
  {'ok', function() return v.status_str(0) end, 'Ok'},
  {'the last status', function() return v.status_str(75) == v.status_str(v.status.unknown_break_type) end,
   'true'},
  {'past the last', function()
     local past = v.table_size(v.status)
     return (v.status_str(past):gsub(tostring(past), 'N')) end, 'Status out of range (N)'},
  {'negative', function() return v.status_str(-1) end, 'Status out of range (4294967295)'},
  {'no number', function() return v.status_str('x') end,
   "error: bad argument #1 to 'status_str' (number expected, got string)"},
  {'sum', function() return v.eval('2+3*4') end, '14'},
  {'hex', function() return v.eval('$10') end, '16'},
  {'an unknown symbol', function() return v.eval('no_such_symbol_here') end, 'nil'},
  {'a syntax error', function() return v.eval('2+') end, 'nil'},
  {'division by zero', function() return v.eval('1/0') end, 'nil'},
  {'no expression', function() return v.eval() end,
   "error: bad argument #1 to 'eval' (string expected, got no value)"},
  {'watch', function() local t, n = v.eval_watch('5') return type(t), n end, 'string,5'},
  {'watch with an unknown format', function() return v.eval_watch('5,k') end,
   '<bad watch format>,nil'},
  {'watch of an unknown symbol', function() local t, n = v.eval_watch('no_such_symbol_here')
     return t ~= '', n end, 'true,nil'},
  {'symbols off', function() return v.enable_sysvar_symbols(false) ~= nil, v.enable_sysvar_symbols(false) end,
   'true,false'},
  {'no system variable while off', function() return v.eval('ERR_NR') end, 'nil'},
  {'symbols on by default', function() return v.enable_sysvar_symbols(), v.enable_sysvar_symbols(1) end,
   'false,true'},
  {'a system variable while on', function() return v.eval('ERR_NR') end, '23610'},
})

run_cases('messages, log and evaluation', cases)
