-- Microdrives on a 48K, first without an Interface 1, then with one of two
-- units. T is an empty folder; MDR is a copy of the shared test cartridge;
-- use_interface1(n) attaches an Interface 1 of n units (the test adds it).
local v = velv
local cases = {}
local function group(list) for _, c in ipairs(list) do cases[#cases + 1] = c end end
local function cat(unit)
  local s, t = v.mdrv_cat(unit)
  return s, t.sectors_total, t.sectors_available, t.bytes_available, t.cat_kbytes_available,
         t.bytes_total, t.num_files
end

-- Every function without an Interface 1.
group({
  {'no unit', function() return v.is_mdrv_unit_present(1) end, 'false'},
  {'no active unit', function() return v.get_active_mdrv() end, '-1'},
  {'no catalogue', function() local s, t = v.mdrv_cat(1) return s, v.table_size(t) end, '20,0'},
  {'no name', function() return v.get_mdrv_cart_name(1) end, '20,<NO-CART.>'},
  {'no check', function() return v.check_mdrv_cart(1) end, '20,-1'},
  {'no path', function() return v.get_mdrv_cart_image_path(1) end, ''},
  {'nothing inserted', function() return v.is_mdrv_cart_inserted(1), v.is_mdrv_cart_modified(1) end,
   'false,false'},
  {'nothing to create on', function() return v.create_mdrv_cart() end, '20'},
  {'nothing to save', function() return v.save_mdrv_cart_as(T .. '/x.mdr'), v.save_mdrv_cart() end,
   '20,20'},
  {'nothing to insert into', function() return v.insert_mdrv_cart(MDR) end, '20'},
  {'nothing to eject', function() return v.eject_mdrv_cart() end, 'false'},
  {'nothing to read', function() return v.read_mdrv_cart_file('test') end, '20,,0'},
  {'no programs', function()
     local s, t = v.get_basic_programs_from_mdrv()
     return s, t.header, t.footer, t.source, #t.blocks end, '20,,,,0'},
  {'nothing was written', function() return v.is_file(T .. '/x.mdr') end, 'false'},
  {'unit 9', function() return v.is_mdrv_unit_present(9) end,
   'error: Microdrive unit number of range: 9'},
  {'unit 0', function() return v.mdrv_cat(0) end, 'error: Microdrive unit number of range: 0'},
  {'unit -1', function() return v.eject_mdrv_cart(-1) end, 'error: Microdrive unit number of range: -1'},
  {'a parameter of the wrong type fails first', function() return v.create_mdrv_cart({sectors = '200'}) end,
   'error: create_mdrv_cart: incorrect value type: bad variant access'},
  {'an Interface 1 of two units', function() return use_interface1(2) end, 'true'},
})

-- Units and empty units.
group({
  {'units 1 and 2', function() return v.is_mdrv_unit_present(1), v.is_mdrv_unit_present(2) end,
   'true,true'},
  {'unit 3 is missing', function()
     return v.is_mdrv_unit_present(3), v.mdrv_cat(3), v.create_mdrv_cart({}, 3), v.check_mdrv_cart(3) end,
   'false,20,20,20,-1'},
  {'unit 9 still raises', function() return v.get_mdrv_cart_name(9) end,
   'error: Microdrive unit number of range: 9'},
  {'no motor runs', function() return v.get_active_mdrv() end, '0'},
  {'an empty unit', function()
     local s, t = v.mdrv_cat(1)
     return s, t.cartname, t.sectors_total, t.num_files, v.table_size(t) end,
   '36,<NO-VOL-NAME>,0,0,7'},
  {'an empty unit has no name', function() return v.get_mdrv_cart_name(1) end, '36,<NO-VOL-NAME>'},
  {'an empty unit checks nothing', function() return v.check_mdrv_cart(1) end, '36,0'},
  {'an empty unit ejects nothing', function() return v.eject_mdrv_cart(1) end, 'false'},
  {'an empty unit has no file', function() return v.save_mdrv_cart(1) end, '36'},
  {'an empty unit lists nothing', function()
     local s, t = v.get_basic_programs_from_mdrv(false, 1)
     return s, t.header, #t.blocks end, "36,--- START OF MICRODRIVE CART '<NO-VOL-NAME>' IN UNIT 1 ---,0"},
})

-- New cartridges.
group({
  {'the default cartridge', function() return v.create_mdrv_cart() end, '0'},
  {'formatted at once', function() return cat(1) end, '0,180,180,92160,90,92160,0'},
  {'named by the date', function() return select(2, v.get_mdrv_cart_name(1)) == os.date('%Y-%m-%d') end,
   'true'},
  {'new and not saved', function()
     return v.is_mdrv_cart_inserted(1), v.is_mdrv_cart_modified(1), v.get_mdrv_cart_image_path(1) end,
   'true,true,'},
  {'127 sectors', function() return v.create_mdrv_cart({sectors = 127}) end, '2'},
  {'254 sectors', function() return v.create_mdrv_cart({sectors = 254}) end, '0'},
  {'254 free sectors', function() return cat(1) end, '0,254,254,130048,127,130048,0'},
  {'128 sectors', function() return v.create_mdrv_cart({sectors = 128}), (cat(1)) end, '0,0'},
  {'a huge count', function() return v.create_mdrv_cart({sectors = 4294967296 + 180}) end, '2'},
  {'sectors as a float', function() return v.create_mdrv_cart({sectors = 180.0}) end,
   'error: create_mdrv_cart: incorrect value type: bad variant access'},
  {'sectors as text', function() return v.create_mdrv_cart({sectors = '200'}) end,
   'error: create_mdrv_cart: incorrect value type: bad variant access'},
  {'formatter Quick', function() return v.create_mdrv_cart({formatter = 'Quick'}) end,
   'error: create_mdrv_cart: incorrect value type: Unknown formatting method: Quick'},
  {'cartname as a flag', function() return v.create_mdrv_cart({cartname = true}) end,
   'error: create_mdrv_cart: incorrect value type: bad variant access'},
  {'array items are ignored', function() return v.create_mdrv_cart({1, 2, sectors = 130}), (select(2, cat(1))) end,
   '0,130'},
  {'with the write-protect byte', function()
     return v.create_mdrv_cart({path = T .. '/rw.mdr', add_rw_marker = true, formatter = 'quick'}),
            v.file_size(T .. '/rw.mdr') end, '0,97741'},
  {'named and saved', function()
     return v.create_mdrv_cart({cartname = 'MYCART', path = T .. '/new.mdr', sectors = 200}),
            v.get_mdrv_cart_name(1) end, '0,0,MYCART'},
  {'the saved image', function()
     return v.file_size(T .. '/new.mdr'), v.file_name(v.get_mdrv_cart_image_path(1)),
            v.is_mdrv_cart_modified(1) end, '108600,new.mdr,false'},
  {'on unit 2', function()
     return v.create_mdrv_cart({cartname = 'TWO'}, 2), v.get_mdrv_cart_name(2) end, '0,0,TWO'},
  {'a float unit is unit 1', function()
     return select(2, v.get_mdrv_cart_name(2.0)), select(2, v.get_mdrv_cart_name('2')) end,
   'MYCART,MYCART'},
  {'save as', function() return v.save_mdrv_cart_as(T .. '/two.mdr', 2), v.file_size(T .. '/two.mdr') end,
   '0,97740'},
  {'save as where nothing can be written', function()
     return v.save_mdrv_cart_as(T .. '/new.mdr/x.mdr', 2) ~= 0 end, 'true'},
  {'save', function() return v.save_mdrv_cart(2) end, '0'},
})

-- The shared test cartridge.
group({
  {'insert', function() return v.insert_mdrv_cart(MDR, true, 1) end, '0'},
  {'its path', function() return v.get_mdrv_cart_image_path(1) == MDR end, 'true'},
  {'its catalogue', function() return cat(1) end, '0,10,9,4608,4,5120,1'},
  {'its name', function() return v.get_mdrv_cart_name(1) end, '0,TEST'},
  {'its file', function()
     local _, t = v.mdrv_cat(1)
     local f = t[1]
     return f.filename, f.raw_filename, f.length, f.type, f.hidden, f.num_sectors, f.autorun_line,
            f.program_length, f.load_address end,
   'test,test      ,107,0,false,1,1,107,nil'},
  {'read a file', function()
     local s, data, issues = v.read_mdrv_cart_file('test', 1)
     return s, #data, v.crc32(data), issues end, '0,107,470d4f23,0'},
  {'an unknown file', function() return v.read_mdrv_cart_file('nosuch', 1) end, '23,,0'},
  {'its programs', function()
     local s, t = v.get_basic_programs_from_mdrv(false, 1)
     local b = t.blocks[1]
     return s, t.header, t.footer, t.source == MDR, #t.blocks, b.filename, b.raw_filename, #b.program,
            #b.vars, b.tape_block_num end,
   "0,--- START OF MICRODRIVE CART 'TEST' IN UNIT 1 ---,--- END OF MICRODRIVE CART 'TEST' IN UNIT 1 ---," ..
   'true,1,test,test      ,4,0,nil'},
  {'its lines in order', function()
     local p = select(2, v.get_basic_programs_from_mdrv(nil, 1)).blocks[1].program
     return p[1]:find('PRINT "RUN PROGRAM OK"', 1, true) ~= nil, p[3]:find('STOP', 1, true) ~= nil,
            p[4]:find('9999', 1, true) ~= nil end, 'true,true,true'},
  {'its lines by number', function()
     local p = select(2, v.get_basic_programs_from_mdrv(true, 1)).blocks[1].program
     return v.table_size(p), p[9998]:find('STOP', 1, true) ~= nil, p[3] end, '4,true,nil'},
  {'hidden numbers shown', function()
     local p = select(2, v.get_basic_programs_from_mdrv(true, 1, true)).blocks[1].program
     local q = select(2, v.get_basic_programs_from_mdrv(true, 1, false)).blocks[1].program
     return #p[2] > #q[2] end, 'true'},
  {'a check', function() return v.check_mdrv_cart(1) end, '0,0'},
  {'the same file in another unit', function() return v.insert_mdrv_cart(MDR, false, 2) end, '18'},
  {'a missing file', function() return v.insert_mdrv_cart(T .. '/missing.mdr', false, 2) ~= 0 end, 'true'},
  {'eject', function() return v.eject_mdrv_cart(1), v.eject_mdrv_cart(1), v.is_mdrv_cart_inserted(1) end,
   'true,false,false'},
  {'256 free sectors show as 0 KB', function()
     local f = assert(io.open(T .. '/rw.mdr', 'rb'))
     local bytes = f:read('a')
     f:close()
     -- 180 formatted sectors and the write-protect byte: keep 128 sectors twice.
     local half = bytes:sub(1, 128 * 543)
     f = assert(io.open(T .. '/big.mdr', 'wb'))
     f:write(half .. half)
     f:close()
     return v.insert_mdrv_cart(T .. '/big.mdr', true, 1), cat(1) end, '0,0,256,256,131072,0,131072,0'},
})

run_cases('microdrives', cases)
