-- File types and classes, loading and saving, recent lists, models and the
-- version, on a 48K. T is a folder the test prepared: ff1000.bin and ff99.bin
-- hold 1000 and 99 bytes of 0xFF; the recent lists hold two tapes and one
-- snapshot; there is no library database.
local v = velv
local st = v.status
-- The first values past the last type and class (file_type also holds none).
local typeCount, classCount = v.table_size(v.file_type) - 1, v.table_size(v.file_class)

local function changed(data)
  local n = 0
  for i = 1, #data do if data:byte(i) ~= 0xFF then n = n + 1 end end
  return n
end

run_cases('files', {
  {'type in capitals', function() return v.get_file_type('C:\\GAMES\\JET.TZX') end, '12'},
  {'type without extension', function() return v.get_file_type('noext') end, '-1'},
  {'class without extension', function() return v.get_file_class('noext') end, '0'},
  {'class of a tape', function() return v.get_file_class('x.tap') end, '2'},
  {'unsupported type', function() return v.is_supported_file_type('noext') end, 'false,4294967295'},
  {'include list', function() return v.is_supported_file_type('a.tap', {10, 12}) end, 'true,10'},
  {'exclude list', function() return v.is_supported_file_type('a.tap', nil, {10}) end, 'false,10'},
  {'list not a table', function() return v.is_supported_file_type('a.tap', 10, 'x') end, 'true,10'},
  {'float in a type list', function() return v.is_supported_file_type('a.tap', {2.0}) end,
   'error: expected integer number in type filter table at table entry #1'},
  {'type past the last', function() return v.is_supported_file_type('a.tap', {typeCount}) end,
   'error: The snap type number is out of range in the filter table at table entry #1'},
  {'bad exclude entry', function() return v.is_supported_file_type('a.tap', {}, {1, -1}) end,
   'error: The snap type number is out of range in the filter table at table entry #2'},
  {'unknown class reads no list', function() return v.is_supported_file_class('noext', {'bad'}) end,
   'false,0'},
  {'class include', function() return v.is_supported_file_class('a.sna', {1, 2}) end, 'true,1'},
  {'class exclude', function() return v.is_supported_file_class('a.sna', {}, {1}) end, 'false,1'},
  {'class past the last', function() return v.is_supported_file_class('a.sna', {classCount}) end,
   'error: The file class number is out of range in the filter table at table entry #1'},
  {'float class', function() return v.is_supported_file_class('a.sna', {1.5}) end,
   'error: expected integer number in file class filter table at table entry #1'},
  {'class names', function()
     return v.get_file_class_str(9), v.get_file_class_str(1), v.get_file_class_str(0),
            v.get_file_class_str(classCount), v.get_file_class_str(-1) end,
   'archive,snapshot,unknown,nil,nil'},
  {'recent tapes', function() return v.get_recent_count('tape'), v.get_recent(1, 'tape') end,
   '2,/tapes/second.tap'},
  {'recent snapshots by default', function()
     return v.get_recent_count(), v.get_recent_count(5), v.get_recent_count(''), v.get_recent(0, 7) end,
   '1,1,1,/snaps/one.sna'},
  {'recent out of range', function() return v.get_recent(-1), v.get_recent(2, 'tape') end, 'nil,nil'},
  {'recent kinds', function()
     local out = {}
     for _, k in ipairs({'script', 'mdrv', 'poke', 'roll', 'disk', 'source', 'screenshot', 'archive'}) do
       out[#out + 1] = v.get_recent_count(k)
     end
     return table.concat(out, '') end, '00000000'},
  {'recent kind in capitals', function() return v.get_recent(0, 'Tape') end,
   "error: Don't recognise recent list type of: Tape"},
  {'models', function()
     local names, short, nums = v.get_all_model_names(), v.get_all_model_names(true), v.get_all_model_nums()
     return #names, #short, table.concat(nums, ' '), type(names[1]), names[1] ~= short[1] end,
   '9,9,0 1 2 3 4 5 6 7 8,string,true'},
  {'version', function()
     -- the commit of the build, in square brackets
     local commit = v.get_release_manifest():match('^%[([0-9a-f]+)%+?%]$') or v.get_release_manifest()
     return v.get_release_version(), #commit == 10 or commit == '[unknown]', v.is_debug_build(), v.get_edition() end,
   '2.0.7,true,false,0'},
  {'no library', function()
     local a, b, c = v.files_in_archive()
     return a, b, c, v.find_in_library('x'), v.path_from_library(), v.load_from_archive(true, 0) end,
   '0,0,0,nil,,23'},
  {'save and load', function()
     return v.save(T .. '/m.sna'), v.load(T .. '/m.sna'), v.get_attempted_load_file_class() end,
   '0,0,1'},
  {'load with 1 adds no recent entry', function()
     local before = v.get_recent_count()
     v.load(T .. '/m.sna', 1)
     local mid = v.get_recent_count()
     v.load(T .. '/m.sna', true)
     return mid - before, v.get_recent_count() - before, v.get_recent(0) == T .. '/m.sna' end,
   '0,1,true'},
  {'read_as by extension', function()
     local status, data = v.load_file_data(T .. '/m.sna')
     return status, #data, v.read_as(data, 'sna'), v.read_as(data, '.sna'),
            v.get_attempted_load_file_class(), v.read_as(data, ''), v.get_attempted_load_file_class() end,
   '0,49179,0,0,1,' .. st.unsupported .. ',0'},
  {'load_as', function()
     return v.load_as(T .. '/m.sna', 'sna'), v.load_as(T .. '/missing', 'sna') end,
   '0,' .. st.not_found},
  {'load_file_data missing', function() return v.load_file_data(T .. '/missing') end,
   st.not_found .. ',nil'},
  {'corrupt a tenth of a percent', function()
     local _, big = v.load_file_data(T .. '/ff1000.bin', true, -10)
     local _, small = v.load_file_data(T .. '/ff99.bin', true, -10)
     local n = changed(big)
     return #big, n > 0 and n <= 100, changed(small) end, '1000,true,0'},
  {'corruption needs the flag and a count', function()
     local _, a = v.load_file_data(T .. '/ff1000.bin', 1, 50)
     local _, b = v.load_file_data(T .. '/ff1000.bin', true, 0)
     local _, c = v.load_file_data(T .. '/ff1000.bin', true, 5.0)
     local n = changed(c)
     return changed(a), changed(b), n > 0 and n <= 100 end, '0,0,true'},
  {'frames', function() return math.type(v.get_num_frames_executed()) end, 'integer'},
  {'gif', function()
     return v.save_gif(T .. '/s.gif', false, true), v.file_size(T .. '/s.gif') > 0 end, '0,true'},
  {'base folder', function() return v.get_base_folder() == BASE end, 'true'},
  {'snapshots folder', function()
     return v.get_snapshots_folder():sub(-9) end, 'Snapshots'},
})
