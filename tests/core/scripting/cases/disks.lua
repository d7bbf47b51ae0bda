-- Disk drives: first the answers of a 48K, which has no disk controller,
-- then a +3. T is an empty folder; DSK is a copy of the shared test disk;
-- use_plus3() makes the host's machine a +3 (the test adds it).
local v = velv
local cases = {}
local function group(list) for _, c in ipairs(list) do cases[#cases + 1] = c end end
local function header(path)
  local f = assert(io.open(path, 'rb'))
  local bytes = f:read(52)
  f:close()
  return bytes:sub(1, 8), bytes:byte(49), bytes:byte(50)
end

-- A 48K.
group({
  {'no controller', function() return v.has_disk_controller() end, 'false'},
  {'no disk', function() return v.is_disk_inserted('A') end, 'false'},
  {'no modified flag', function() return v.is_disk_modified('A') end, 'nil'},
  {'no activity', function() return v.is_drive_active('A') end, 'nil'},
  {'no path', function() return v.get_disk_image_path('A') end, '20,nil'},
  {'create needs no capacity', function() return v.create_disk('A') end, '20'},
  {'insert needs no path', function() return v.insert_disk('A') end, '20'},
  {'nothing to eject or save', function() return v.eject_disk(0), v.save_disk(1) end, '20,20'},
  {'nothing to save as', function() return v.save_disk_as('A', T .. '/x.dsk') end, '20'},
  {'save as reads its path first', function() return v.save_disk_as('A') end,
   "error: bad argument #2 to 'save_disk_as' (string expected, got no value)"},
  {'drive C', function() return v.is_disk_inserted('C') end, 'error: Invalid disk drive specifier: C'},
  {'drive A:B', function() return v.eject_disk('a:b') end, 'error: Invalid disk drive specifier: a:b'},
  {'drive 2', function() return v.is_disk_inserted(2) end, 'error: disk number out of range: 2'},
  {'drive -1', function() return v.get_disk_image_path(-1) end, 'error: disk number out of range: -1'},
  {'drive 0.5', function() return v.eject_disk(0.5) end,
   "error: bad argument #1 to 'eject_disk' (number has no integer representation)"},
  {'drive as a table', function() return v.is_disk_modified({}) end,
   "error: bad argument #1 to 'is_disk_modified' (number expected, got table)"},
  {'a +3', function() return use_plus3() end, 'true'},
})

-- A +3.
group({
  {'a controller', function() return v.has_disk_controller() end, 'true'},
  {'empty drive A', function() return v.get_disk_image_path('A') end, '36,nil'},
  {'nothing to save', function() return v.save_disk_as('A', T .. '/empty.dsk'), v.is_file(T .. '/empty.dsk') end,
   '36,false'},
  {'360 refused', function() return v.create_disk('A', 360) end,
   'error: Invalid format drive capacity of 360'},
  {'a capacity is needed', function() return v.create_disk('A') end,
   "error: bad argument #2 to 'create_disk' (number expected, got no value)"},
  {'a 180K disk in drive a', function() return v.create_disk('a', 180) end, '0'},
  {'drive A by every name', function()
     return v.is_disk_inserted('a'), v.is_disk_inserted('a:'), v.is_disk_inserted('A'), v.is_disk_inserted('A:'),
            v.is_disk_inserted(0) end, 'true,true,true,true,true'},
  {'drive B by every name', function()
     return v.is_disk_inserted('b'), v.is_disk_inserted('b:'), v.is_disk_inserted('B'), v.is_disk_inserted(1) end,
   'false,false,false,false'},
  {'new and idle', function() return v.is_disk_modified('A'), v.is_drive_active('A') end, 'true,false'},
  {'not saved yet', function() return v.get_disk_image_path('A') end, '0,'},
  {'save as', function()
     local path = T .. '/a180.dsk'
     return v.save_disk_as('A', path), select(2, v.get_disk_image_path('A')) == path, v.is_disk_modified('A') end,
   '0,true,false'},
  {'the 180K image', function() return header(T .. '/a180.dsk') end, 'EXTENDED,40,1'},
  {'an unformatted 720K disk', function() return v.create_disk('A', 720, false) end, '0'},
  {'its image', function()
     v.save_disk_as('A', T .. '/a720u.dsk')
     return header(T .. '/a720u.dsk') end, 'EXTENDED,40,2'},
  {'no format flag but a boolean counts', function()
     return v.create_disk('A', 720, 0), v.save_disk_as('A', T .. '/a720.dsk'),
            v.file_size(T .. '/a720.dsk') > v.file_size(T .. '/a720u.dsk') end, '0,0,true'},
  {'the test disk in drive B', function() return v.insert_disk('B', DSK) end, '0'},
  {'its path', function() local s, p = v.get_disk_image_path('b:') return s, p == DSK end, '0,true'},
  {'unmodified', function() return v.is_disk_modified(1), v.is_disk_inserted(1) end, 'false,true'},
  {"save as onto drive B's file", function() return v.save_disk_as('A', DSK) end, '18'},
  {"drive B's file into drive A", function() return v.insert_disk('A', DSK) end, '18'},
  {'drive A kept its disk', function() return select(2, v.get_disk_image_path('A')) == T .. '/a720.dsk' end, 'true'},
  {'a missing file', function() return v.insert_disk('A', T .. '/missing.dsk') ~= 0, v.is_disk_inserted('A') end,
   'true,true'},
  {'insert needs a path', function() return v.insert_disk('A') end,
   "error: bad argument #2 to 'insert_disk' (string expected, got no value)"},
  {'save where nothing can be written', function() return v.save_disk_as('A', DSK .. '/x.dsk') ~= 0 end, 'true'},
  {'save', function() return v.save_disk('A'), v.save_disk('B') end, '0,0'},
  {'eject', function() return v.eject_disk('B'), v.is_disk_inserted('B'), v.get_disk_image_path('B') end,
   '0,false,36,nil'},
  {'now drive A may save onto it', function() return v.save_disk_as('A', DSK) end, '0'},
})

run_cases('disks', cases)
