/*
 * Feeds byte vectors to DiskImage through an in-memory DataSource, captures what is logged
 * meanwhile, and checks two disks against each other sector by sector. A SeverityLog has to exist
 * before the load whose lines it should record, as it collects only between its construction and
 * destruction.
 */
#pragma once

// Loading disk images from bytes and comparing them, for the disk tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/storage/disk_image.h"

namespace dsktest {

// Records the severity and text of the disk lines while it lives.
class SeverityLog {
 public:
  struct Line {
    int32_t severity;
    std::string text;
  };
  SeverityLog() {
    // The emitter is handed over to the log but writes into this object's m_lines; the handle is
    // kept to take it out again.
    auto emitter = std::make_unique<Emitter>(m_lines);
    m_handle = VelvyLog::Get().AddEmitter(std::move(emitter));
  }
  // The destructor body runs before the members are destroyed, so the emitter is unregistered
  // while m_lines still exists.
  ~SeverityLog() { VelvyLog::Get().RemoveEmitter(m_handle); }
  // A copy would remove the same handle a second time, and the emitter would still write to the
  // first object's lines.
  SeverityLog(const SeverityLog&) = delete;
  SeverityLog& operator=(const SeverityLog&) = delete;
  const std::vector<Line>& Lines() const { return m_lines; }
  // The severity of the first line holding `fragment`, -1 when none does.
  int32_t SeverityOf(const std::string& fragment) const {
    for (const auto& l : m_lines)
      if (l.text.find(fragment) != std::string::npos) return l.severity;
    return -1;
  }

 private:
  class Emitter : public VelvyLogEmitter {
   public:
    explicit Emitter(std::vector<Line>& lines)
        : VelvyLogEmitter(std::vector<std::string>{"DSKI", "FLPD"}), m_out(lines) {}
    void Emit(int32_t severity, const std::string&, const std::string& text) override {
      m_out.push_back({severity, text});
    }

   private:
    std::vector<Line>& m_out;
  };
  std::vector<Line> m_lines;
  uint64_t m_handle = 0;
};

inline std::shared_ptr<DataSource> MemorySource(const std::vector<uint8_t>& bytes,
                                                const std::string& name = "test.dsk") {
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData(name, bytes);
  return source;
}

inline Status LoadBytes(DiskImage& disk, const std::vector<uint8_t>& bytes) {
  return disk.Load(MemorySource(bytes));
}

// Same tracks (by cylinder and side) with the same sector IDs and data.
inline void ExpectSameSectors(const DiskImage& a, const DiskImage& b) {
  // Counts the sectors matched from `a`, for the total check at the end.
  size_t compared = 0;
  for (const auto& ta : a.trackList) {
    if (!ta.formatted) continue;
    const DiskTrack* tb = b.FindTrack(ta.track, ta.side);
    // ASSERT leaves only this helper; the calling test goes on unless it checks for a fatal
    // failure.
    ASSERT_NE(tb, nullptr) << "track " << int(ta.track) << " side " << int(ta.side);
    ASSERT_EQ(ta.sectors.size(), tb->sectors.size()) << "track " << int(ta.track);
    EXPECT_EQ(ta.gap, tb->gap);
    EXPECT_EQ(ta.filler, tb->filler);
    for (size_t k = 0; k < ta.sectors.size(); ++k) {
      const DiskSector& sa = ta.sectors[k];
      const DiskSector& sb = tb->sectors[k];
      // Widened to int so that a mismatch prints numbers, with the seven fields shown together.
      EXPECT_EQ(std::vector<int>({sa.C, sa.H, sa.R, sa.N, sa.ST1, sa.ST2, sa.copies}),
                std::vector<int>({sb.C, sb.H, sb.R, sb.N, sb.ST1, sb.ST2, sb.copies}))
          << "track " << int(ta.track) << " sector " << k;
      // A plain == keeps gtest from printing whole sectors on a mismatch.
      EXPECT_TRUE(sa.data == sb.data) << "track " << int(ta.track) << " sector " << k;
      ++compared;
    }
  }
  // The loop above visits only the tracks of `a`, so sectors found only in `b` show up in this
  // total: 9 compared against 18 when `b` has a second track of 9.
  size_t formattedB = 0;
  for (const auto& tb : b.trackList) formattedB += tb.formatted ? tb.sectors.size() : 0;
  EXPECT_EQ(compared, formattedB);
}

}  // namespace dsktest
