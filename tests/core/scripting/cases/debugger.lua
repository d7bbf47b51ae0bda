-- The debugger's helpers, the assembler and disassembler, registers, the
-- T-state counters, numbers, text lines and the screen, on a 48K that the
-- test has booted to its copyright message. T is a folder the test prepared
-- (abc.txt is a plain file in it); run_frames(n) runs n frames.
local v = velv

local function read_file(path)
  local f = io.open(path, 'rb')
  if not f then return nil end
  local data = f:read('a')
  f:close()
  return data
end

local function write_file(path, text)
  local f = assert(io.open(path, 'wb'))
  f:write(text)
  f:close()
end

-- ld b,10 (7) + djnz nine times taken (13) and once not (8) + ret (10).
local LOOP = [[
  ORG 32768
  ld b,10
loop:
  djnz loop
  ret
]]

v.dbg_show_hex(false)

run_cases('debugger helpers', {
  {'names outside strings', function()
     v.set_z80_register('hl', 1234)
     return v.dbg_expand('x=@hl+1 y=@hl') end, 'x=1234+1 y=1234'},
  {'names inside strings', function()
     return v.dbg_expand('print("@hl", \'@hl\', [[@hl]], [==[@hl]==]) @hl') end,
   'print("@hl", \'@hl\', [[@hl]], [==[@hl]==]) 1234'},
  {'unknown names', function() return v.dbg_expand('@nosuchname @') end, '@nosuchname @'},
  {'last access', function()
     v.dbg_set_last_access(0x4000, 0x12)
     return v.dbg_expand('@addr,@rw') end, '16384,18'},
  {'last access at the limits', function()
     v.dbg_set_last_access(65535, 255)
     return v.dbg_expand('@addr,@rw') end, '65535,255'},
  {'address 65536', function() return v.dbg_set_last_access(65536, 0) end,
   'error: Address out of range'},
  {'address -1', function() return v.dbg_set_last_access(-1, 0) end, 'error: Address out of range'},
  {'value 256', function() return v.dbg_set_last_access(0, 256) end, 'error: RW value out of range'},
  {'value -1', function() return v.dbg_set_last_access(0, -1) end, 'error: RW value out of range'},
  {'the address is checked first', function() return v.dbg_set_last_access(70000, 300) end,
   'error: Address out of range'},
  {'both are read first', function() return v.dbg_set_last_access(70000, 'x') end,
   "error: bad argument #2 to 'dbg_set_last_access' (number expected, got string)"},
  {'show hex', function()
     v.dbg_show_hex()
     local on = v.dbg_get_show_hex()
     v.dbg_show_hex(0)
     local still = v.dbg_get_show_hex()
     v.dbg_show_hex(false)
     return on, still, v.dbg_get_show_hex() end, 'true,true,false'},
  {'the default base follows hex', function()
     local dec = v.to_base(255)
     v.dbg_show_hex(true)
     local hex = v.to_base(255)
     v.dbg_show_hex(false)
     return dec, hex end, '255,$FF'},
})

run_frames(1)

run_cases('assembler', {
  {'profile a loop', function() return v.assemble(LOOP, {profile = true}) end, '0,142'},
  {'the code is in memory', function() return v.peek(32768), v.peek(32769), v.peek(32772) end,
   '6,10,201'},
  {'stats', function()
     local s = v.get_assembler_stats()
     return s.num_instructions, s.num_undoc_instructions, s.address, s.exec_mode, s.error_line,
            math.type(s.assemble_time), s.program_start_address, #s.paths, #s.files_written,
            #s.files_deleted, math.type(s.exec_start_time) end,
   '3,0,32773,0,0,float,nil,0,0,0,integer'},
  {'labels of the last assembly', function()
     return v.assembler_eval('loop'), v.assembler_eval('loop+2*3') end, '32770,32776'},
  {'an undefined label', function() return v.assembler_eval('nosuchlabel') end, 'nil'},
  {'a broken expression', function() return v.assembler_eval('(1+'), v.assembler_eval('1/0') end,
   'nil,nil'},
  {'no profile', function() return v.assemble(LOOP) end, '0,0'},
  {'an END address and an undocumented instruction', function()
     local r = v.assemble('  ORG 40000\nstart:\n  sll a\n  ret\n  END start\n', {quiet = true})
     local s = v.get_assembler_stats()
     return r, s.num_undoc_instructions, s.program_start_address end, '0,1,40000'},
  {'an error', function()
     local r, t = v.assemble('  ORG 32768\n  nop\n  ld q,1\n')
     local s = v.get_assembler_stats()
     return r ~= 0, t, s.error_line end, 'true,0,3'},
  {'an open block', function()
     local r = v.assemble('  ORG 32768\nm MACRO\n  ld q,1\n  ENDM\n  m\n')
     local s = v.get_assembler_stats()
     return r ~= 0, #s.paths, s.paths[1] and s.paths[1].type end, 'true,1,code'},
  {'a number as source', function() return select('#', v.assemble(0)) end, '2'},
  {'no source', function() return v.assemble('') end, 'error: assemble_inline: missing assembly'},
  {'a table as source', function() return v.assemble({}) end,
   'error: assemble_inline: missing assembly'},
  {'no file', function() return v.assemble_file() end, 'error: assemble_inline: missing assembly'},
  {'a number for a flag', function() return v.assemble(LOOP, {profile = 1}) end,
   'error: assemble_inline: incorrect value type: bad variant access'},
  {'a text for a flag', function() return v.assemble(LOOP, {quiet = 'yes'}) end,
   'error: assemble_inline: incorrect value type: bad variant access'},
  {'a file', function()
     write_file(T .. '/prog.asm', LOOP)
     return v.assemble_file(T .. '/prog.asm', {profile = true, readonly = true}) end, '0,142'},
  {'a missing file', function() return v.assemble_file(T .. '/missing.asm') ~= 0 end, 'true'},
  {'disassemble', function()
     return v.disassemble_to_file(T .. '/plain.asm', 32768, 32772),
            v.disassemble_to_file(T .. '/source.asm', 32768 + 65536, 32772, false, true) end, '0,0'},
  {'disassembly text', function()
     local text = read_file(T .. '/plain.asm') or ''
     return text:find('djnz', 1, true) ~= nil or text:find('DJNZ', 1, true) ~= nil end, 'true'},
  {'disassemble into a plain file', function()
     return v.disassemble_to_file(T .. '/abc.txt/d.asm', 0, 10) end, '3'},
  {'disassemble to a long path', function()
     return v.disassemble_to_file(T .. '/' .. string.rep('a', 260), 0, 10) end, '2'},
})

run_cases('registers', {
  {'a half', function()
     v.set_z80_register('af', 0xABCD, 'a', 0x12)
     return v.to_base(v.get_z80_register('af'), 16) end, '$12CD'},
  {'halves of hl', function()
     v.set_z80_register('hl', 0x1234)
     return v.get_z80_register('h', 'l', 'hl') end, '18,52,4660'},
  {'index halves and primes', function()
     v.set_z80_register('ix', 0, 'ixl', 0xFF, "bc'", 0x0102, "c'", 0x33)
     return v.get_z80_register('ix', 'ixh', "bc'", "b'") end, '255,0,307,1'},
  {'no names', function() return v.get_z80_register() end, ''},
  {'negative and text values', function()
     v.set_z80_register('bc', -1, 'de', '0x10', 'sp', 'x', 'iy', 2.5)
     return v.get_z80_register('bc', 'de', 'sp', 'iy') end, '65535,16,0,0'},
  {'pc 65536', function() return v.set_z80_register('pc', 0x10000) end,
   'error: Register value out of range: 65536'},
  {'below -65535', function() return v.set_z80_register('pc', -65536) end,
   'error: Register value out of range: -65536'},
  {'in capitals', function() return v.set_z80_register('PC', 1) end,
   'error: Unrecognised Z80 register name: PC'},
  {'one argument', function() return v.set_z80_register('pc') end,
   'error: Expected pairs of arguments'},
  {'no arguments', function() return v.set_z80_register() end, 'error: Expected pairs of arguments'},
  {'a number for a name', function() return v.set_z80_register(1, 2) end,
   'error: Expected register name at argument #1'},
  {'pairs before the error stay', function()
     pcall(v.set_z80_register, 'de', 5, 'zz', 1)
     return v.get_z80_register('de') end, '5'},
  {'get by a number', function() return v.get_z80_register(1) end,
   'error: Expected register name at argument #1'},
  {'get by an unknown name', function() return v.get_z80_register('a', 'q') end,
   'error: Unrecognised Z80 register name: q'},
})

run_cases('timing', {
  {'one frame', function()
     run_frames(1)
     local before = v.get_total_tstates()
     run_frames(1)
     local frame = v.get_frame_tstates()
     -- A frame ends with the instruction that crosses its end.
     return math.abs(v.get_total_tstates() - before - 69888) < 24, frame < 69888 end, 'true,true'},
  {'stop state', function()
     return v.get_execution_state(), v.get_execution_state_str() end, '1,exhausted'},
  {'state names', function()
     local out = {}
     for _, s in ipairs({0, 2, 3, 4, 7, -1}) do out[#out + 1] = v.get_execution_state_str(s) end
     return table.concat(out, ' ') end,
   'running ddfd_loop exit_requested r_countdown_zero <bad execution state> <bad execution state>'},
  {'a float is no state', function() return v.get_execution_state_str(0.0) end, 'exhausted'},
})

run_cases('numbers', {
  {'hex', function() return v.hex(255), v.hex(256), v.hex(1, 16), v.hex(-1) end,
   '$FF,$0100,$0001,$FF'},
  {'hex widths', function() return v.hex(4294967295), v.hex(4294967296), v.hex(1, 12), v.hex(1, 32) end,
   '$FFFFFFFF,$0000000100000000,$0000000000000001,$00000001'},
  {'hex of a table', function() return v.hex({1, 2.5, '3'}) end, '$01,$00,$03'},
  {'hex of odd table items', function() return v.hex({'0x10', 'x', true, 4.0}, 16) end,
   '$0010,$0000,$0000,$0004'},
  {'hex of an empty table', function() return v.hex({}) end, ''},
  {'hex of a text', function() return v.hex('AB'), v.hex('') end, '4142,'},
  {'hex of a flag', function() return v.hex(true) end,
   "error: bad argument #1 to 'hex' (number expected, got boolean)"},
  {'binary', function() return v.to_base(5, 2), v.to_base(5, 2, 8), v.to_base(0, 2) end,
   '0b101,0b00000101,0b0'},
  {'decimal', function() return v.to_base(-5, 10), v.to_base(-5, 10, 8) end, '-5,-5'},
  {'hexadecimal', function() return v.to_base(255, 16), v.to_base(255, 16, 16) end, '$FF,$00FF'},
  {'base 3', function() return v.to_base(5, 3) end, 'error: Invalid base of 3 at position 2'},
  {'a float base is absent', function() return v.to_base(255, 2.0) end, '255'},
})

run_cases('text and screen', {
  {'line counts', function()
     return v.line_count(''), v.line_count('a\n'), v.line_count('a\r\nb'), v.line_count('\n\n'),
            v.line_count('a\rb\n\rc') end, '0,1,2,2,4'},
  {'a differing line', function() return v.compare_lines('a\nb', 'a\nc') end, '2,2,2,1,b,c'},
  {'different counts', function() return v.compare_lines('a', 'a\nb') end, '1,1,2,0,,'},
  {'equal with other endings', function() return v.compare_lines('x\r\ny\n', 'x\ny') end,
   '0,2,2,0,,'},
  {'compress', function()
     return v.compress_basic_lines('  10  print  "a" :  rem  x\nhello\n20 go to 10') end,
   '10 PRINT "A":REM X\n20 GO TO 10\n'},
  {'compress to nothing', function() return v.compress_basic_lines('no lines\n') end, ''},
  {'screen addresses', function()
     return v.spectrum_screen_address(0, 0), v.spectrum_screen_address(255, 191),
            v.spectrum_screen_address(8, 1), v.spectrum_screen_address(0, 64) end,
   '16384,22527,16641,18432'},
  {'off the screen', function()
     return v.spectrum_screen_address(256, 0), v.spectrum_screen_address(-1, 0),
            v.spectrum_screen_address(0, 192), v.spectrum_screen_address(4294967296, 0) end,
   'nil,nil,nil,nil'},
  {'date', function() return v.date_as_10_digit_string() == os.date('%Y-%m-%d') end, 'true'},
  {'screen text', function()
     local all, kept, placed = v.get_screen_as_text(), v.get_screen_as_text(1), v.get_screen_as_text(2)
     return #all, #kept, v.table_size(placed), placed[24] ~= nil, kept[1]:find('1982') ~= nil end,
   '24,1,1,true,true'},
  {'a float mode is absent', function() return #v.get_screen_as_text(1.0) end, '24'},
  {'mode 3', function() return v.get_screen_as_text(3) end, 'error: mode out of range (3)'},
  {'mode -1', function() return v.get_screen_as_text(-1) end, 'error: mode out of range (-1)'},
  {'save the screen', function()
     local r = v.save_screen_as_text(T .. '/screen.txt')
     local text = read_file(T .. '/screen.txt') or ''
     local _, crlf = text:gsub('\r\n', '')
     return r, crlf end, '0,24'},
  {'save into a plain file', function()
     return v.save_screen_as_text(T .. '/abc.txt/screen.txt') ~= 0 end, 'true'},
})
