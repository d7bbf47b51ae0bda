#pragma once

// A real application database in a fresh temporary folder for the settings
// tests, with a few query helpers.

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

class SettingsDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = velvtest::MakeTempDir("settings") / "Velvane.sqlite";
    trevix_ = OpenTrevix();
  }

  std::unique_ptr<Trevix3> OpenTrevix() {
    auto t = std::make_unique<Trevix3>();
    t->SetStorageMode(Trevix3::kStorageFile);
    t->SetDatabasePath(path_);
    EXPECT_TRUE(t->OpenDatabase());
    t->SetOpen(t->GetDatabase().HasHandle());
    return t;
  }

  Database& Db() { return trevix_->GetDatabase(); }

  // Reads settings into a fresh object of an edition; answers Read's result.
  bool ReadInto(Config& c) {
    ConfigSerialiser s(c, &Db());
    return s.Read();
  }
  bool WriteFrom(Config& c, int32_t reason = write_reason::kEverything) {
    ConfigSerialiser s(c, &Db());
    return s.Write(reason);
  }

  int32_t Int(const std::string& sql) {
    int32_t v = -1;
    EXPECT_TRUE(Db().QueryInt(sql.c_str(), v)) << sql;
    return v;
  }
  std::string Text(const std::string& sql) {
    std::string v = "<null>";
    Db().QueryString(sql.c_str(), v);
    return v;
  }
  // A whole table as one text, row by row, for before/after comparisons.
  std::string Dump(const std::string& table) {
    auto t = Db().GetTable(("SELECT * FROM " + table + " ORDER BY 1,2;").c_str());
    std::string out;
    if (!t) return "<error>";
    for (int32_t r = 0; r < t->rowCount; ++r) {
      for (int32_t c = 0; c < t->columnCount; ++c) {
        const char* cell = t->cells[(r + 1) * t->columnCount + c];
        out += cell ? cell : "NULL";
        out += '|';
      }
      out += '\n';
    }
    return out;
  }
  void Exec(const std::string& sql) { ASSERT_EQ(Db().Execute(sql), 0) << sql << ": " << Db().GetErrorMessage(); }

  std::filesystem::path path_;
  std::unique_ptr<Trevix3> trevix_;
};
