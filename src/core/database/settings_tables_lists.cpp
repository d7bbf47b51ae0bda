// The tables `recent` (recent file lists and text histories) and `snippet`.

#include "core/database/config_serialiser.h"
#include "core/database/sqlite_db.h"

#include <functional>
#include <string>

namespace {

constexpr std::size_t kMaxHistoryText = 4096;

// A history text too long to keep is replaced by a marker naming its length
// followed by as much of its start as fits in the limit.
std::string LimitHistoryText(std::string text) {
  if (text.size() <= kMaxHistoryText) return text;
  std::string limited = "--Truncated as was " + std::to_string(text.size()) + " bytes in length:";
  limited.append(text, 0, kMaxHistoryText - limited.size());
  return limited;
}

}  // namespace

void ConfigSerialiser::ReadRecentList(RecentList& list, int32_t rec_type, Statement* statement) {
  if (statement == nullptr) return;
  if (statement->BindInt(1, rec_type) == 0) {
    list.Clear();
    while (StepRow(*statement) == kRow) {
      std::filesystem::path path;
      if (statement->GetColumnPath(0, path)) list.Append(path);
    }
  }
  list.MarkStored();  // the list now equals the stored rows
  statement->ResetKeepBindings();
}

void ConfigSerialiser::ReadHistory(HistoryList& list, int32_t rec_type, Statement* statement) {
  if (statement == nullptr) return;
  if (statement->BindInt(1, rec_type) == 0) {
    list.Clear();
    while (StepRow(*statement) == kRow) {
      std::string text;
      if (statement->GetColumnString(0, text)) list.AppendStored(LimitHistoryText(std::move(text)));
    }
  }
  list.MarkStored();
  statement->ResetKeepBindings();
}

bool ConfigSerialiser::ReadStoredRows(int32_t rec_type,
                                      const std::function<void(Statement&)>& row) {
  auto select = db_->Prepare("SELECT rec_filename FROM recent WHERE rec_type=? ORDER BY rec_order;");
  if (!select || select->BindInt(1, rec_type) != 0) return false;
  while (select->Step() == kRow) row(*select);
  return select->StepResult() == kDone;
}

bool ConfigSerialiser::WriteRecentList(RecentList& list, int32_t rec_type) {
  if (!list.modified) return true;
  if (!BeginTableChange()) return false;
  // Another program may have stored entries since this one read the list:
  // this program's changes are made to what the table holds now. A list
  // marked modified without a record of its changes is stored as it is.
  RecentList merged = list;
  bool ok = true;
  if (!list.Changes().empty()) {
    merged = RecentList();
    ok = ReadStoredRows(rec_type, [&merged](Statement& row) {
      std::filesystem::path path;
      if (row.GetColumnPath(0, path)) merged.Append(path);
    });
    list.ReplayChangesOnto(merged);
  }
  if (ok) {
    ok = db_->Execute("DELETE FROM recent WHERE rec_type=" + std::to_string(rec_type) + ";") == 0;
  }
  if (ok) {
    auto insert = db_->Prepare("INSERT INTO recent VALUES (?,?,?);");
    ok = insert != nullptr;
    int32_t order = 1;
    for (auto it = merged.Items().begin(); ok && it != merged.Items().end(); ++it, ++order) {
      ok = insert->BindInt(1, rec_type) == 0 && insert->BindInt(2, order) == 0 &&
           insert->BindPath(3, *it) == 0 && insert->Step() == kDone;
      insert->Reset();
    }
  }
  return EndTableChange(ok, [&list, items = merged.Items()] { list.MarkStored(items); });
}

bool ConfigSerialiser::WriteHistory(HistoryList& list, int32_t rec_type) {
  if (!list.modified) return true;
  if (!BeginTableChange()) return false;
  // As for the recent lists: this program's additions go after the texts
  // the table holds now.
  HistoryList merged = list;
  bool ok = true;
  if (list.ClearedSinceStored() || !list.AddedTexts().empty()) {
    merged = HistoryList(list.Capacity());
    ok = ReadStoredRows(rec_type, [&merged](Statement& row) {
      std::string text;
      if (row.GetColumnString(0, text)) merged.AppendStored(LimitHistoryText(std::move(text)));
    });
    list.ReplayChangesOnto(merged);
  }
  if (ok) {
    ok = db_->Execute("DELETE FROM recent WHERE rec_type=" + std::to_string(rec_type) + ";") == 0;
  }
  if (ok && !merged.Empty()) {
    auto insert = db_->Prepare("INSERT INTO recent VALUES (?,?,?);");
    ok = insert != nullptr;
    int32_t order = 1;
    for (auto it = merged.Items().begin(); ok && it != merged.Items().end(); ++it, ++order) {
      ok = insert->Bind(1, rec_type, order, *it) == 0 && insert->Step() == kDone;
      insert->Reset();
    }
  }
  return EndTableChange(ok, [&list, items = merged.Items()] { list.MarkStored(items); });
}

void ConfigSerialiser::ReadSnippets() {
  SnippetTable& table = settings_.snippets;
  auto select = Prepare("SELECT snp_num, snp_name, snp_code FROM snippet WHERE snp_type=0 ORDER BY snp_num;");
  if (!select) {
    // The slots stay as they are; they do not stand for the stored rows, so
    // they must not be written back over them unless the user edits them.
    table.modified = false;
    return;
  }
  Config::SetDefaultSnippets(table);
  int32_t rows = 0;
  while (StepRow(*select) == kRow) {
    ++rows;
    int64_t number = 0;
    std::string name;
    std::string code;
    select->GetColumnInt64(0, number);
    if (!select->GetColumnString(1, name) || !select->GetColumnString(2, code)) continue;
    if (number < 1 || number > static_cast<int64_t>(kSnippetCount)) continue;
    Snippet& slot = table.Slot(static_cast<int>(number));
    slot.name = std::move(name);
    slot.code = std::move(code);
  }
  if (select->StepResult() == kDone) snippet_rows_ = rows;
  table.modified = false;
  table.menus_built.clear();
}

bool ConfigSerialiser::WriteSnippets() {
  SnippetTable& table = settings_.snippets;
  if (!table.modified) return true;
  if (!BeginTableChange()) return false;
  bool ok = db_->Execute("DELETE FROM snippet;") == 0;
  if (ok) {
    auto insert = db_->Prepare("INSERT INTO snippet VALUES (0,?,?,?);");
    ok = insert != nullptr;
    for (int k = 1; ok && k <= static_cast<int>(kSnippetCount); ++k) {
      ok = insert->Bind(1, k, table.Slot(k).name, table.Slot(k).code) == 0 && insert->Step() == kDone;
      insert->Reset();
    }
  }
  return EndTableChange(ok, [&table] { table.modified = false; });
}
