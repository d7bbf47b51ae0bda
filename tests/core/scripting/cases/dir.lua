-- The dir iterator over T/tree: a.sna, b.tap, notes.txt (no known type),
-- sub/c.tzx, sub/deeper/d.z80, link (a symbolic link to a folder outside
-- the tree, which holds e.tap) and tap.tap (a symbolic link to b.tap).
local root = T .. '/tree'
local ft, fc = velv.file_type, velv.file_class
-- The first values past the last type and class (file_type also holds none).
local typeCount, classCount = velv.table_size(ft) - 1, velv.table_size(fc)

local function walk(options, folder)
  folder = folder or root
  local out = {}
  for path in dir(folder, options) do out[#out + 1] = path:sub(#root + 2) end
  table.sort(out)
  return table.concat(out, ' ')
end

local all = 'a.sna b.tap notes.txt sub/c.tzx sub/deeper/d.z80'

run_cases('dir', {
  {'every file, no links', function() return walk() end, all},
  {'no sub-folders', function() return walk({sub_dirs = false}) end, 'a.sna b.tap notes.txt'},
  {'sub_dirs as a text is ignored', function() return walk({sub_dirs = 'false'}) end, all},
  {'a numeric key is ignored', function() return walk({[1] = 5, sub_dirs = true}) end, all},
  {'tape class', function() return walk({include_classes = {fc.tape}}) end, 'b.tap sub/c.tzx'},
  {'exclude tap', function() return walk({exclude_types = {ft.tap}}) end,
   'a.sna sub/c.tzx sub/deeper/d.z80'},
  {'exclude a class', function() return walk({exclude_classes = {fc.tape}}) end,
   'a.sna sub/deeper/d.z80'},
  {'types within a class', function()
     return walk({include_classes = {fc.snapshot}, include_types = {ft.z80, ft.tap}}) end,
   'sub/deeper/d.z80'},
  {'class and type exclude each other', function()
     return walk({include_classes = {fc.tape}, include_types = {ft.sna}}) end, ''},
  {'duplicates collapse', function() return walk({include_types = {ft.sna, ft.sna}}) end, 'a.sna'},
  {'misspelt option', function() return walk({subdirs = false}) end,
   'error: Unrecognised directory iterator filter set name: subdirs'},
  {'type past the last', function() return walk({include_types = {typeCount}}) end,
   'error: The snap type number is out of range in the filter table at table entry #1'},
  {'type none', function() return walk({include_types = {ft.none}}) end,
   'error: The snap type number is out of range in the filter table at table entry #1'},
  {'negative type second', function() return walk({exclude_types = {1, -1}}) end,
   'error: The snap type number is out of range in the filter table at table entry #2'},
  {'float type', function() return walk({include_types = {2.0}}) end,
   'error: expected integer number in type filter table at table entry #1'},
  {'class past the last', function() return walk({exclude_classes = {1, classCount}}) end,
   'error: The file class number is out of range in the filter table at table entry #2'},
  {'text class', function() return walk({include_classes = {'1'}}) end,
   'error: expected integer number in file class filter table at table entry #1'},
  {'missing folder', function()
     local ok, e = pcall(dir, T .. '/missing')
     return ok, (e:find('cannot open ' .. T .. '/missing (', 1, true)) end, 'false,1'},
  {'a file is no folder', function()
     local ok, e = pcall(dir, root .. '/a.sna')
     return ok, (e:find('cannot open ' .. root .. '/a.sna (', 1, true)) end, 'false,1'},
  {'folder not a text', function() return dir({}) end,
   "error: bad argument #1 to 'dir' (string expected, got table)"},
  {'options not a table are ignored', function() return walk(5) end, all},
  {'the end stays the end', function()
     local it = dir(root .. '/sub/deeper')
     local first = it()
     return first:sub(#root + 2), select('#', it()), select('#', it()) end,
   'sub/deeper/d.z80,0,0'},
  {'breaking out early', function()
     local n = 0
     for _ = 1, 50 do
       for _ in dir(root) do n = n + 1 break end
     end
     collectgarbage() collectgarbage()
     return n end, '50'},
})
