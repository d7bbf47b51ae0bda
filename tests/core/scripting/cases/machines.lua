-- Machines, peripherals, features, profiles and joysticks, on the 48K.
local v = velv
local function ids() return table.concat(v.get_attached_peripherals(), ',') end
local function created(...)
  local made = v.create_machine(...)
  return made, (v.get_machine_model()), ids()
end
-- Without a list the machine gets the peripherals the settings keep for the
-- model, so only the model is compared.
local function model(...) return v.create_machine(...), (v.get_machine_model()) end
local unrecognised = 'error: create_machine: unrecognised machine name or id'

itest.begin('machines and peripherals')
run_cases('machines', {
  {'model by number', function() return model(1) end, 'true,1'},
  {'model by short name', function() return model('48k') end, 'true,1'},
  {'model by display name', function() return model('ZX Spectrum 48k') end, 'true,1'},
  {'display name in capitals', function() return model('ZX SPECTRUM 48K') end, 'true,1'},
  {'model by symbol name', function() return model('ZXSPECTRUM48') end, 'true,1'},
  {'the +3 by name', function() return created('+3', 31) end, 'true,5,'},
  {'model 9', function() return v.create_machine(9) end, unrecognised},
  {'model -1', function() return v.create_machine(-1) end, unrecognised},
  {'a float model', function() return v.create_machine(2.0) end, unrecognised},
  {'a name of no model', function() return v.create_machine('Spectrum 96k') end, unrecognised},
  {'a table model', function() return v.create_machine({}) end, unrecognised},
  {'a bad peripheral first', function() return v.create_machine('128k', 99) end,
   'error: create_machine: invalid peripheral constant at position 2: 99'},
  {'a bad peripheral with a bad model', function() return v.create_machine('bogus', 0, -1) end,
   'error: create_machine: invalid peripheral constant at position 3: -1'},
  {'0 and none', function() return created(1, 0, 31) end, 'true,1,'},
  {'0 twice', function() return created(1, 0, 0) end, 'true,1,0'},
  {'listed in any order', function() return created(1, 13, 0, 6) end, 'true,1,0,6,13'},
  {'one the model lacks', function() return created(1, 19, 0) end, 'true,1,0'},
  {'the list ends at a non-integer', function() return created(1, 6, 'x', 0) end, 'true,1,6'},
  {'a float ends the list', function() return created(1, 6, 0.0, 0) end, 'true,1,6'},
  {'soft reset keeps the machine', function() v.reset_machine() return (v.get_machine_model()), ids() end,
   '1,6'},
  {'hard reset keeps the model', function() v.reset_machine(true) return (v.get_machine_model()) end, '1'},
})

run_cases('peripherals', {
  {'a bare machine', function() return created(1, 31) end, 'true,1,'},
  {'attach 0 twice', function() return v.attach_peripheral(0, 0), ids() end, '1,0'},
  {'attach what is attached', function() return v.attach_peripheral(0) end, '0'},
  {'attach several', function() return v.attach_peripheral(6, 13, 'x', 2) end, '2'},
  {'attached', function() return ids(), v.is_peripheral_attached(6), v.is_peripheral_attached(2) end,
   '0,6,13,true,false'},
  {'attach one the model lacks', function() return v.attach_peripheral(19) end, '0'},
  {'attach nothing', function() return v.attach_peripheral() end,
   'error: attach_peripheral: no valid peripherals specified'},
  {'attach a text', function() return v.attach_peripheral('0') end,
   'error: attach_peripheral: no valid peripherals specified'},
  {'attach none', function() return v.attach_peripheral(31) end,
   'error: attach_peripheral: invalid peripheral constant at position 1'},
  {'attach a bad second', function() return v.attach_peripheral(0, -2) end,
   'error: attach_peripheral: invalid peripheral constant at position 2'},
  {'detach what is not attached', function() return v.detach_peripheral(2) end, '0'},
  {'detach two', function() return v.detach_peripheral(6, 0, 6) end, '2'},
  {'left attached', function() return ids() end, '13'},
  {'detach nothing', function() return v.detach_peripheral() end,
   'error: detach_peripheral: no valid peripherals specified'},
  {'is_peripheral_attached 31', function() return v.is_peripheral_attached(31) end,
   'error: invalid peripheral value at parameter #1'},
  {'is_peripheral_attached text', function() return v.is_peripheral_attached('x') end,
   "error: bad argument #1 to 'is_peripheral_attached' (number expected, got string)"},
  {'name', function() return v.peripheral_name(0) end, 'Kempston Joystick Interface'},
  {'name when not attached', function() return v.peripheral_name(6) end, 'ZX Printer'},
  {'name of 31', function() return v.peripheral_name(31) end,
   'error: invalid peripheral value at parameter #1'},
  {'feature names', function()
     return v.peripheral_feature_name(0), v.peripheral_feature_name(1), v.peripheral_feature_name(2) end,
   'Activation Button,Character Generator,Colour Board'},
  {'feature name 3', function() return v.peripheral_feature_name(3) end,
   'error: invalid peripheral feature value at parameter #1'},
})

run_cases('features', {
  {'a button', function() return table.concat(v.get_peripheral_features(13), ',') end, '0'},
  {'no features', function() v.attach_peripheral(0) return #v.get_peripheral_features(0) end, '0'},
  {'features when not attached', function() return v.get_peripheral_features(2) end, 'nil'},
  {'query the button', function() return v.query_peripheral_feature(13, 0) end, 'true,nil'},
  {'query a missing feature', function() return v.query_peripheral_feature(13, 1) end, 'false,nil'},
  {'query a missing peripheral', function() return v.query_peripheral_feature(2, 0) end, 'nil,nil'},
  {'query feature 3', function() return v.query_peripheral_feature(13, 3) end,
   'error: invalid peripheral feature value at parameter #2'},
  {'state of a button', function() return v.query_peripheral_feature_state(13, 0) end, 'nil'},
  {'state of a missing peripheral', function() return v.query_peripheral_feature_state(2, 1) end, 'nil'},
  {'press the button', function() return v.set_peripheral_feature_state(13, 0, true) end, '0'},
  {'release the button', function() return v.set_peripheral_feature_state(13, 0) end, '0'},
  {'set a missing feature', function() return v.set_peripheral_feature_state(13, 2, true) end, '7'},
  {'set on a missing peripheral', function() return v.set_peripheral_feature_state(2, 0, true) end, '20'},
  {'set with a bad peripheral', function() return v.set_peripheral_feature_state(-1, 0) end,
   'error: invalid peripheral value at parameter #1'},
  {'a ZX81 with a Chroma 81', function() return created('zx81', 19) end, 'true,7,19'},
  {'its features', function() return table.concat(v.get_peripheral_features(19), ',') end, '1,2'},
  {'query a switch', function() return v.query_peripheral_feature(19, 2) end, 'true,false'},
  {'query a feature it lacks', function() return v.query_peripheral_feature(19, 0) end, 'false,nil'},
  {'switch on', function()
     return v.set_peripheral_feature_state(19, 2, true), v.query_peripheral_feature_state(19, 2),
            v.query_peripheral_feature_state(19, 1) end, '0,true,false'},
  {'the number 1 switches off', function()
     return v.set_peripheral_feature_state(19, 2, 1), v.query_peripheral_feature_state(19, 2) end,
   '0,false'},
  {'the text true switches off', function()
     v.set_peripheral_feature_state(19, 1, true)
     return v.set_peripheral_feature_state(19, 1, 'true'), v.query_peripheral_feature(19, 1) end,
   '0,true,false'},
  {'back to the 48K', function() return model(1) end, 'true,1'},
})

run_cases('profiles and joysticks', {
  {'default profile name', function() return v.default_profile_name() end, 'Default'},
  {'dump', function() return v.dump_profiles() end, ''},
  {'select a profile no one has', function() return v.set_profile(1, 'Nobody') end, ''},
  {'select the default by a number', function() return v.set_profile(2, 5) end, ''},
  {'select on input 3', function() return v.set_profile(3, 'x') end,
   'error: invalid controller type value at parameter #1'},
  {'joystick of the keyboard, empty name', function() return v.set_profile_joystick(0, 5, '') end, '0'},
  {'joystick of the keyboard, Default', function() return v.set_profile_joystick(0, 2, 'Default') end, '0'},
  {'a profile that does not exist', function() return v.set_profile_joystick(0, 5, 'Nope') end, '23'},
  {'an input without a controller', function() return v.set_profile_joystick(1, 5) end, '23'},
  {'input 3', function() return v.set_profile_joystick(3, 0) end,
   'error: invalid controller type value at parameter #1'},
  {'joystick 13', function() return v.set_profile_joystick(0, 13) end,
   'error: invalid emulated joystick value at parameter #2'},
  {'joystick name', function() return v.joystick_name(5) end, 'Kempston Interface'},
  {'joystick name -1', function() return v.joystick_name(-1) end,
   'error: invalid emulated joystick value at parameter #1'},
  {'joystick name float', function() return v.joystick_name(1.5) end,
   "error: bad argument #1 to 'joystick_name' (number has no integer representation)"},
})
itest.ende()
