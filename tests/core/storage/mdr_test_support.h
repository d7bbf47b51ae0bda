#pragma once

// Builders for microdrive tests: sectors with chosen fields and good
// checksums, .mdr images, and a test machine whose context records the
// notifications and user messages an Interface 1 sends.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../machine/machine_fixture.h"
#include "core/machine/observer.h"
#include "core/storage/interface1.h"
#include "core/storage/mdr_sector.h"
#include "core/storage/microdrive.h"

namespace mdrtest {

inline MicrodriveName Name(const std::string& text) {
  MicrodriveName name;
  name.fill(' ');
  std::copy_n(text.begin(), std::min<size_t>(text.size(), name.size()), name.begin());
  return name;
}

// A present sector of the volume, holding record `recnum` of the file with
// `reclen` data bytes in use; the checksums are made good.
inline MDRSector Sector(uint8_t hdnum, const std::string& volume, const MicrodriveName& file, uint8_t recnum,
                        uint16_t reclen, const std::vector<uint8_t>& data = {}) {
  MDRSector s;
  s.bytes.fill(0);
  s.bytes[mdr::kHdFlag] = 1;
  s.bytes[mdr::kHdNum] = hdnum;
  const MicrodriveName vol = Name(volume);
  std::copy(vol.begin(), vol.end(), s.bytes.begin() + mdr::kHdName);
  s.bytes[mdr::kRecFlag] = 0x06;  // in use, with data
  s.bytes[mdr::kRecNum] = recnum;
  s.bytes[mdr::kRecLen] = static_cast<uint8_t>(reclen & 0xFF);
  s.bytes[mdr::kRecLen + 1] = static_cast<uint8_t>(reclen >> 8);
  std::copy(file.begin(), file.end(), s.bytes.begin() + mdr::kRecName);
  std::copy_n(data.begin(), std::min<size_t>(data.size(), mdr::kDataBytes), s.bytes.begin() + mdr::kData);
  s.bytes[mdr::kHdChk] = s.HeaderChecksum();
  s.bytes[mdr::kDesChk] = s.RecordHeaderChecksum();
  s.bytes[mdr::kDChk] = s.DataChecksum();
  s.hdformatted = s.recformatted = true;
  return s;
}

// The 9-byte header of record 0 followed by `body`.
inline std::vector<uint8_t> FileHeader(uint8_t type, uint16_t length, uint16_t word3, uint16_t word5,
                                       uint16_t word7) {
  return {type,
          static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(word3), static_cast<uint8_t>(word3 >> 8),
          static_cast<uint8_t>(word5), static_cast<uint8_t>(word5 >> 8),
          static_cast<uint8_t>(word7), static_cast<uint8_t>(word7 >> 8)};
}

// An image of `count` sectors (each byte its own pattern) and optional
// trailing bytes.
inline std::vector<uint8_t> Image(size_t count, const std::vector<uint8_t>& tail = {}) {
  std::vector<uint8_t> bytes(count * mdr::kSectorBytes);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + i / 543);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

inline std::shared_ptr<DataSource> FileSource(const std::filesystem::path& path) {
  return std::make_shared<DataSource>(path.string());
}

// A context that keeps what the devices report.
class RecordingContext : public machinetest::FakeHostLink {
 public:
  void AddMessageForUser(const std::string& text, MessageStyle style, uint32_t) override {
    messages.emplace_back(text, style);
  }
  int Count(ObserverEvent event, int32_t value) const {
    return static_cast<int>(std::count(notifications.begin(), notifications.end(),
                                       std::make_pair(ToCode(event), value)));
  }
  int Count(ObserverEvent event) const {
    return static_cast<int>(std::count_if(notifications.begin(), notifications.end(),
                                          [&](const auto& n) { return n.first == ToCode(event); }));
  }
  std::vector<std::pair<std::string, MessageStyle>> messages;
};

}  // namespace mdrtest
