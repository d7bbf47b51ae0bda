// The tables `profile`, `windows`, `messages_shown`, `rom`, `peripherals`
// and `snapcustom`.

#include "core/database/config_keys.h"
#include "core/database/config_serialiser.h"
#include "core/database/sqlite_db.h"

#include <cstdint>
#include <limits>
#include <string>

namespace {

// A peripheral set as stored (bound as a 64-bit integer). Sets were once
// 32-bit and stored as signed 32-bit numbers, so a negative number in that
// range is one of those (made negative by bit 31, which no peripheral has)
// and stands for its 32 bits; any other number is the set's 64 bits.
PeripheralSet StoredPeripheralSet(int64_t stored) {
  if (stored < 0 && stored >= std::numeric_limits<int32_t>::min()) return static_cast<uint32_t>(stored);
  return static_cast<PeripheralSet>(stored);
}

}  // namespace

void ConfigSerialiser::ReadProfiles() {
  StoredControllerProfiles& store = *profiles_;
  store.Reset();
  ReadKey(kControllerKeyProfileKey, store.keyboard_profile);
  ReadKey(kControllerP1ProfileKey, store.controller1_profile);
  ReadKey(kControllerP2ProfileKey, store.controller2_profile);
  if (auto select = Prepare("SELECT * from profile;")) {
    while (StepRow(*select) == kRow) {
      ControllerProfileRecord r;
      if (!select->GetColumnString(0, r.profile_name) || !select->GetColumnString(1, r.controller_name) ||
          !select->GetColumnString(3, r.creation_date) || !select->GetColumnString(4, r.keys))
        continue;
      if (r.profile_name.empty() || r.controller_name.empty() || r.creation_date.empty() || r.keys.empty())
        continue;
      select->GetColumnInt(2, r.emulated_joystick);
      auto key = std::make_pair(r.profile_name, r.controller_name);
      store.records[key] = std::move(r);
    }
  }
  store.modified = false;
}

bool ConfigSerialiser::WriteProfiles() {
  StoredControllerProfiles& store = *profiles_;
  if (!store.modified) return true;
  if (!BeginTableChange()) return false;
  bool ok = WriteKey(kControllerKeyProfileKey, std::string_view(store.keyboard_profile)) &&
            WriteKey(kControllerP1ProfileKey, std::string_view(store.controller1_profile)) &&
            WriteKey(kControllerP2ProfileKey, std::string_view(store.controller2_profile)) &&
            db_->Execute("DELETE FROM profile;") == 0;
  if (ok) {
    auto insert = db_->Prepare("INSERT INTO profile VALUES (?,?,?,?,?);");
    ok = insert != nullptr;
    for (auto it = store.records.begin(); ok && it != store.records.end(); ++it) {
      const ControllerProfileRecord& r = it->second;
      ok = insert->Bind(1, it->first.first, it->first.second, r.emulated_joystick, r.creation_date, r.keys) == 0 &&
           insert->Step() == kDone;
      insert->Reset();
    }
  }
  return EndTableChange(ok, [&store] { store.modified = false; });
}

void ConfigSerialiser::ReadWindows() {
  auto select = Prepare("SELECT * FROM windows;");
  if (!select) return;
  while (StepRow(*select) == kRow) {
    int32_t v[6] = {};
    for (int c = 0; c < 6; ++c) select->GetColumnInt(c, v[c]);
    if (v[0] < 0 || v[0] >= static_cast<int32_t>(kToolWindowCount)) continue;
    WindowPlacement& w = settings_.windows[static_cast<std::size_t>(v[0])];
    w.x = v[1];
    w.y = v[2];
    w.width = v[3];
    w.height = v[4];
    w.state = v[5];
    w.stored = true;
    w.modified = false;
  }
}

bool ConfigSerialiser::WriteWindows() {
  std::vector<std::size_t> written;
  bool ok = true;
  std::unique_ptr<Statement> insert;
  for (std::size_t id = 0; id < kToolWindowCount; ++id) {
    const WindowPlacement& w = settings_.windows[id];
    if (!w.modified) continue;
    if (!insert) {
      if (!BeginTableChange()) return false;
      insert = db_->Prepare("INSERT OR REPLACE INTO windows VALUES(?,?,?,?,?,?);");
      if (!insert) {
        ok = false;
        break;
      }
    }
    ok = insert->Bind(1, static_cast<int32_t>(id), w.x, w.y, w.width, w.height, w.state) == 0 &&
         insert->Step() == kDone;
    insert->Reset();
    if (!ok) break;
    written.push_back(id);
  }
  if (!insert && ok) return true;  // nothing to write
  insert.reset();
  return EndTableChange(ok, [this, written] {
    for (std::size_t id : written) settings_.windows[id].modified = false;
  });
}

void ConfigSerialiser::ReadMessagesShown() {
  if (!settings_.messages_shown.empty()) {
    settings_.messages_shown.clear();
    settings_.messages_shown_modified = true;
  }
  if (auto select = Prepare("SELECT * FROM messages_shown;")) {
    while (StepRow(*select) == kRow) {
      int32_t id = 0;
      select->GetColumnInt(0, id);
      settings_.MarkMessageShown(static_cast<uint32_t>(id));
    }
  }
  settings_.messages_shown_modified = false;
}

bool ConfigSerialiser::WriteMessagesShown() {
  if (!settings_.messages_shown_modified) return true;
  if (!BeginTableChange()) return false;
  bool ok = db_->Execute("DELETE FROM messages_shown;") == 0;
  if (ok && !settings_.messages_shown.empty()) {
    auto insert = db_->Prepare("INSERT INTO messages_shown VALUES(?);");
    ok = insert != nullptr;
    for (auto it = settings_.messages_shown.begin(); ok && it != settings_.messages_shown.end(); ++it) {
      ok = insert->BindInt(1, static_cast<int32_t>(*it)) == 0 && insert->Step() == kDone;
      insert->Reset();
    }
  }
  return EndTableChange(ok, [this] { settings_.messages_shown_modified = false; });
}

void ConfigSerialiser::ReadROMSettings() {
  auto select = Prepare("SELECT * FROM rom;");
  if (!select) return;
  while (StepRow(*select) == kRow) {
    // The ROM type is checked whole: a stored 256 must not land on slot 0.
    int64_t type = 0;
    RomSlotSettings r;
    select->GetColumnInt64(0, type);
    select->GetColumnBool(1, r.use_custom_rom);
    select->GetColumnBool(3, r.use_symbol_file);
    select->GetColumnInt(4, r.symbol_file_type);
    select->GetColumnBool(6, r.use_listing_file);
    if (!select->GetColumnPath(2, r.custom_rom_file) || !select->GetColumnPath(5, r.symbol_file) ||
        !select->GetColumnPath(7, r.listing_file))
      continue;
    if (type < 0 || type >= static_cast<int64_t>(kRomSlotCount)) continue;
    r.modified = false;
    settings_.rom_slots[static_cast<std::size_t>(type)] = std::move(r);
  }
}

bool ConfigSerialiser::WriteROMSettings() {
  std::vector<std::size_t> written;
  bool ok = true;
  std::unique_ptr<Statement> insert;
  bool begun = false;
  for (std::size_t type = 0; type < kRomSlotCount; ++type) {
    const RomSlotSettings& r = settings_.rom_slots[type];
    if (!r.modified) continue;
    if (!begun) {
      if (!BeginTableChange()) return false;
      begun = true;
    }
    if (!insert) insert = db_->Prepare("INSERT OR REPLACE INTO rom VALUES(?,?,?,?,?,?,?,?);");
    if (!insert) {
      ok = false;
      break;
    }
    ok = insert->BindInt(1, static_cast<int32_t>(type)) == 0 &&
         insert->Bind(2, r.use_custom_rom, r.custom_rom_file, r.use_symbol_file, r.symbol_file_type,
                      r.symbol_file, r.use_listing_file, r.listing_file) == 0 &&
         insert->Step() == kDone;
    insert->Reset();
    if (!ok) break;
    written.push_back(type);
  }
  if (!begun) return true;
  insert.reset();
  return EndTableChange(ok, [this, written] {
    for (std::size_t type : written) settings_.rom_slots[type].modified = false;
  });
}

void ConfigSerialiser::ReadPeripherals() {
  if (auto select = Prepare("SELECT * FROM peripherals;")) {
    while (StepRow(*select) == kRow) {
      int32_t model = 0;
      int64_t set = 0;
      select->GetColumnInt(0, model);
      select->GetColumnInt64(1, set);
      settings_.SetModelPeripheral(static_cast<Model>(model), StoredPeripheralSet(set));
    }
  }
  settings_.model_peripherals_modified = false;
}

bool ConfigSerialiser::WritePeripherals() {
  if (!settings_.model_peripherals_modified) return true;
  if (!BeginTableChange()) return false;
  bool ok = db_->Execute("DELETE FROM peripherals;") == 0;
  if (ok && !settings_.model_peripherals.empty()) {
    auto insert = db_->Prepare("INSERT OR REPLACE INTO peripherals VALUES(?,?);");
    ok = insert != nullptr;
    for (auto it = settings_.model_peripherals.begin(); ok && it != settings_.model_peripherals.end(); ++it) {
      if (it->second == 0) continue;
      ok = insert->Bind(1, it->first, it->second) == 0 && insert->Step() == kDone;
      insert->ResetKeepBindings();
    }
  }
  return EndTableChange(ok, [this] { settings_.model_peripherals_modified = false; });
}

void ConfigSerialiser::ReadSnapshotCustomisations() {
  if (auto select = Prepare("SELECT * FROM snapcustom;")) {
    settings_.snapshot_customisations.clear();
    int32_t rows = 0;
    while (StepRow(*select) == kRow) {
      ++rows;
      SnapshotCustomisation c;
      int32_t model = 0;
      select->GetColumnInt(2, model);
      c.model = static_cast<Model>(model);
      int64_t peripherals = 0;
      select->GetColumnInt64(3, peripherals);
      c.peripherals = StoredPeripheralSet(peripherals);
      select->GetColumnBool(4, c.ambiguous_model);
      if (!select->GetColumnString(0, c.uuid) || !select->GetColumnString(1, c.display_name) ||
          !select->GetColumnString(5, c.profile))
        continue;
      settings_.SetSnapshotCustomisation(c);
    }
    if (select->StepResult() == kDone) customisation_rows_ = rows;
  }
  settings_.snapshot_customisations_modified = false;
}

bool ConfigSerialiser::WriteSnapshotCustomisations() {
  if (!settings_.snapshot_customisations_modified) return true;
  if (!BeginTableChange()) return false;
  bool ok = db_->Execute("DELETE FROM snapcustom;") == 0;
  if (ok && !settings_.snapshot_customisations.empty()) {
    auto insert = db_->Prepare("INSERT OR REPLACE INTO snapcustom VALUES(?,?,?,?,?,?);");
    ok = insert != nullptr;
    for (auto it = settings_.snapshot_customisations.begin();
         ok && it != settings_.snapshot_customisations.end(); ++it) {
      ok = insert->Bind(1, it->uuid, it->display_name) == 0 &&
           insert->Bind(3, it->model, it->peripherals, it->ambiguous_model, it->profile) == 0 &&
           insert->Step() == kDone;
      insert->ResetKeepBindings();
    }
  }
  return EndTableChange(ok, [this] { settings_.snapshot_customisations_modified = false; });
}
