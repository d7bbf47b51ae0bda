// The tables `breakpoints`, `watch` and `dbgmemorytab`.

#include "core/database/config_serialiser.h"
#include "core/database/sqlite_db.h"

#include <boost/algorithm/string/trim.hpp>

#include <string>

bool ConfigSerialiser::WriteBreakpoints(Database* connection, Model model,
                                        const std::vector<BreakpointRecord>& breakpoints,
                                        bool& modified) {
  if (!modified) return true;
  if (connection == nullptr || !connection->HasHandle()) return false;
  DbTransaction transaction(*connection);
  if (!transaction.IsActive()) return false;

  bool ok = connection->Execute("DELETE FROM breakpoints WHERE brk_machine=" + std::to_string(static_cast<int32_t>(model)) + ";") == 0;
  std::unique_ptr<Statement> insert;
  for (const BreakpointRecord& b : breakpoints) {
    if (!ok) break;
    if (b.hidden || b.not_saved) continue;
    if (!insert) {
      insert = connection->Prepare("INSERT INTO breakpoints VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
      if (!insert) {
        ok = false;
        break;
      }
    }
    ok = insert->BindInt64(1, b.id) == 0 &&
         insert->Bind(2, model, static_cast<int32_t>(b.type), b.address, b.mask, b.rom, b.ram, b.enabled,
                      b.one_shot, b.StoredCondition(), b.hit_mode, b.hit_count, b.hit_param, b.text) == 0 &&
         insert->Step() == kDone;
    insert->Reset();
  }
  insert.reset();

  if (!ok) {
    const int32_t failure = connection->GetLastResult();
    transaction.Rollback();
    if (failure != 0) connection->StoreResult(failure);
    return false;
  }
  if (transaction.Commit() != 0) return false;
  modified = false;
  return true;
}

bool ConfigSerialiser::ReadBreakpoints(Model model, std::vector<BreakpointRecord>& out) {
  // The visible breakpoints are replaced; the system's hidden ones stay.
  std::erase_if(out, [](const BreakpointRecord& b) { return !b.hidden; });
  if (db_ == nullptr) return false;
  auto select = db_->Prepare("SELECT * FROM breakpoints WHERE brk_machine=?;");
  if (!select || select->BindInt(1, static_cast<int32_t>(model)) != 0) return false;
  while (select->Step() == kRow) {
    BreakpointRecord b;
    int32_t type = 0;
    int64_t count = 0;
    int64_t param = 0;
    select->GetColumnInt(2, type);
    select->GetColumnUInt16(3, b.address);
    select->GetColumnUInt16(4, b.mask);
    select->GetColumnUInt8(5, b.rom);
    select->GetColumnUInt8(6, b.ram);
    select->GetColumnBool(7, b.enabled);
    select->GetColumnBool(8, b.one_shot);
    select->GetColumnInt(10, b.hit_mode);
    select->GetColumnInt64(11, count);
    select->GetColumnInt64(12, param);
    if (!select->GetColumnString(9, b.condition) || !select->GetColumnString(13, b.text)) continue;
    b.type = static_cast<uint32_t>(type);
    b.hit_count = static_cast<uint32_t>(count);
    b.hit_param = static_cast<uint32_t>(param);
    BreakpointRecord::SplitSnippetSuffix(b.condition, b.snippet);
    out.push_back(std::move(b));
  }
  return select->StepResult() == kDone;
}

void ConfigSerialiser::ReadWatches() {
  WatchList& watches = settings_.watches;
  if (!watches.expressions.empty()) {
    watches.expressions.clear();
    watches.modified = true;
  }
  auto select = Prepare("SELECT wat_expression FROM watch ORDER BY wat_num;");
  if (select) {
    while (StepRow(*select) == kRow) {
      std::string expression;
      if (select->GetColumnString(0, expression)) {
        watches.expressions.push_back(boost::algorithm::trim_copy(expression));
      }
    }
  }
  // Also when the table could not be read: an empty list that does not
  // stand for the stored rows must not be written over them.
  watches.modified = false;
}

bool ConfigSerialiser::WriteWatches() {
  WatchList& watches = settings_.watches;
  if (!watches.modified) return true;
  if (!BeginTableChange()) return false;
  bool ok = db_->Execute("DELETE FROM watch;") == 0;
  if (ok) {
    auto insert = db_->Prepare("INSERT INTO watch(wat_num, wat_expression) VALUES (?,?);");
    ok = insert != nullptr;
    for (std::size_t i = 0; ok && i < watches.expressions.size(); ++i) {
      ok = insert->Bind(1, static_cast<int32_t>(i + 1), watches.expressions[i]) == 0 && insert->Step() == kDone;
      insert->Reset();
    }
  }
  return EndTableChange(ok, [&watches] { watches.modified = false; });
}

void ConfigSerialiser::ReadMemoryTabs() {
  MemoryTabList& list = settings_.memory_tabs;
  auto select = Prepare("SELECT * FROM dbgmemorytab;");
  if (!select) return;
  while (StepRow(*select) == kRow) {
    int32_t tab = 0;
    MemoryTabSettings m;
    bool follow = false;
    select->GetColumnInt(0, tab);
    select->GetColumnUInt16(1, m.address);
    select->GetColumnBool(3, follow);
    if (!select->GetColumnString(2, m.expression) || !select->GetColumnString(4, m.find_data) ||
        !select->GetColumnString(5, m.replace_data) || !select->GetColumnString(6, m.count) ||
        !select->GetColumnString(7, m.tab_name))
      continue;
    if (tab < 1) continue;
    m.follow = follow ? 1 : 0;
    m.modified = 0;
    list.tabs[tab] = std::move(m);
  }
  list.modified = false;
}

bool ConfigSerialiser::WriteMemoryTabs() {
  MemoryTabList& list = settings_.memory_tabs;
  // A removed tab leaves no entry to carry a flag; the list's own flag
  // records it, so that deleting the last changed tab is stored too.
  if (!list.AnyModified()) return true;
  if (!BeginTableChange()) return false;
  bool ok = db_->Execute("DELETE FROM dbgmemorytab;") == 0;
  if (ok && !list.tabs.empty()) {
    auto insert = db_->Prepare("INSERT OR REPLACE INTO dbgmemorytab VALUES(?,?,?,?,?,?,?,?);");
    ok = insert != nullptr;
    for (auto it = list.tabs.begin(); ok && it != list.tabs.end(); ++it) {
      const MemoryTabSettings& m = it->second;
      ok = insert->BindInt(1, it->first) == 0 &&
           insert->Bind(2, m.address, m.expression, m.follow != 0, m.find_data, m.replace_data, m.count,
                        m.tab_name) == 0 &&
           insert->Step() == kDone;
      insert->Reset();
    }
  }
  return EndTableChange(ok, [&list] {
    for (auto& [tab, m] : list.tabs) m.modified = 0;
    list.modified = false;
  });
}
