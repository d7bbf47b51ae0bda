/*
 * Makes the input files for the saver tests and takes a headless saver through its whole life.
 * SetUp empties the script and snapshot folders, and a test then writes its packages, calls Start,
 * runs some Steps and may read the Picture back. Packages have to be in place before Start, which
 * builds the playlist. TearDown stops the saver and then deletes the database, so that the next
 * test begins without one.
 */
#include "saver_fixture.h"

#include <zip.h>

#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/z80/z80.h"
#include "saver_log.h"

namespace savertest {

bool MakeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zf == nullptr) return false;
  // After the first failure the remaining members are skipped, but the loop still ends at
  // zipClose.
  bool ok = true;
  for (const auto& [name, data] : members) {
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, 9, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  }
  // zipClose stands first in the condition so that the archive is closed even when a member
  // failed.
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

fs::path Make48KSnapshot(const fs::path& path, uint8_t border) {
  MachineHost host;
  Machine* m = host.CreateMachine(Model::spectrum_48k);
  EXPECT_NE(m, nullptr);
  if (m == nullptr) return path;
  for (int i = 0; i < 100; ++i) host.UpdateNow();
  // The fixed seed gives the same picture on every run; unsigned arithmetic wraps by definition.
  uint32_t seed = 12345;
  // Covers 6912 bytes: 6144 of pixels, then 768 of colour attributes.
  for (uint16_t a = 0x4000; a < 0x5B00; ++a) {
    seed = seed * 1103515245u + 12345u;
    m->WriteByte(a, static_cast<uint8_t>(seed >> 16));
  }
  // LD A,border; OUT (254),A; DI; JR $
  const uint8_t program[] = {0x3E, border, 0xD3, 0xFE, 0xF3, 0x18, 0xFE};
  // The last instruction lies at 0x8005 and jumps back two bytes from 0x8007, to itself. With
  // interrupts off, the ROM's interrupt routine does not run either.
  for (uint16_t i = 0; i < sizeof(program); ++i) m->WriteByte(static_cast<uint16_t>(0x8000 + i), program[i]);
  m->GetZ80().PC = 0x8000;
  EXPECT_EQ(host.SaveFile(path, false), Status::ok);
  return path;
}

void SaverFixture::SetUp() {
  m_base = fs::path(std::getenv("VELVANE_BASE"));
  std::error_code ec;
  fs::remove_all(Scripts(), ec);
  fs::remove_all(Snapshots(), ec);
  fs::create_directories(Scripts());
  fs::create_directories(Snapshots());
  log = std::make_unique<velvtest::LogCapture>();
  // SAVER_TEST_LOG=1 shows the saver's log while a test runs.
  if (std::getenv("SAVER_TEST_LOG") != nullptr) {
    m_stderrLog = VelvyLog::Get().AddEmitter(std::make_unique<SaverLogEmitterStdErr>());
  }
}

void SaverFixture::TearDown() {
  // The saver must end while its log is still captured and before its database files go.
  Stop();
  log.reset();
  if (m_stderrLog != 0) VelvyLog::Get().RemoveEmitter(m_stderrLog);
  const fs::path db = Folders::Get().GetDatabasePath();
  std::error_code ec;
  if (!db.empty()) {
    fs::remove(db, ec);
    // SQLite can leave these two companion files beside a database in write-ahead mode.
    fs::remove(db.string() + "-wal", ec);
    fs::remove(db.string() + "-shm", ec);
  }
}

void SaverFixture::WritePackage(const std::string& name, const std::string& text) {
  velvtest::WriteFileText(Scripts() / name, text);
}

CVelvane& SaverFixture::Start(SaverMode mode, int32_t playMode, int32_t width, int32_t height) {
  SaverOptions options;
  options.mode = mode;
  options.headless = true;
  options.width = width;
  options.height = height;
  options.dumpPath = velvtest::MakeTempDir("dump") / "picture.bmp";
  app = std::make_unique<CVelvane>(options);
  EXPECT_TRUE(app->ReadSettings());
  // Set after the settings are read and before the playlist is rebuilt, so that the order asked
  // for is the one used.
  Config::Get().PlayMode = playMode;
  app->GetScriptManager().BuildPlaylist();
  EXPECT_TRUE(app->InitScene());
  return *app;
}

void SaverFixture::Steps(int n) {
  for (int i = 0; i < n; ++i) app->Step();
}

void SaverFixture::Stop() {
  // Does nothing without a saver, so TearDown may call it after a test has already stopped its
  // own.
  if (app) app->FinalCleanup();
  app.reset();
}

std::vector<uint32_t> SaverFixture::Picture(int& width, int& height) {
  const fs::path path = velvtest::MakeTempDir("pic") / "picture.bmp";
  EXPECT_TRUE(app->GetDisplay().Dump(path));
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  EXPECT_NE(loaded, nullptr);
  if (loaded == nullptr) return {};
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  width = argb->w;
  height = argb->h;
  std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Copied row by row because a surface's pitch may be larger than four bytes per pixel times
    // the width.
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width,
                static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch,
                static_cast<std::size_t>(width) * 4);
  }
  SDL_FreeSurface(argb);
  return pixels;
}

}  // namespace savertest
