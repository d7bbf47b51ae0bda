#include "saver_display.h"

#include <SDL_ttf.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/foundations/file_utils.h"
#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"
#include "text_overlay.h"

namespace {

constexpr int kPictureWidth = static_cast<int>(ScreenTexture::kWidth);
constexpr int kPictureHeight = static_cast<int>(ScreenTexture::kHeight);
constexpr int kFontHeight = 12;
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
};

// Whether the OpenGL that the renderer just made current is drawn by the
// processor: Mesa's rasterisers, on a virtual X server or a machine without
// a graphics driver.
bool OpenGLDrawsInSoftware() {
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned kRendererName = 0x1F01;  // GL_RENDERER
  const unsigned char* name = getString(kRendererName);
  if (name == nullptr) return false;
  const std::string text(reinterpret_cast<const char*>(name));
  for (const char* rasteriser : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (text.find(rasteriser) != std::string::npos) return true;
  }
  return false;
}

// The texel formats the picture can be written in, with their masks.
struct FormatRow {
  uint32_t sdl;
  TexelFormat format;
};
constexpr FormatRow kFormats[] = {
    {SDL_PIXELFORMAT_ARGB8888, {32, 0xFF0000, 0xFF00, 0xFF}},
    {SDL_PIXELFORMAT_RGB888, {32, 0xFF0000, 0xFF00, 0xFF}},
    {SDL_PIXELFORMAT_RGB565, {16, 0xF800, 0x7E0, 0x1F}},
    {SDL_PIXELFORMAT_RGB555, {16, 0x7C00, 0x3E0, 0x1F}},
    {SDL_PIXELFORMAT_ARGB1555, {16, 0x7C00, 0x3E0, 0x1F}},
    {SDL_PIXELFORMAT_ARGB4444, {16, 0xF00, 0xF0, 0xF}},
    {SDL_PIXELFORMAT_RGB444, {16, 0xF00, 0xF0, 0xF}},
    {SDL_PIXELFORMAT_RGB332, {8, 0xE0, 0x1C, 0x3}},
};

void SetColour(SDL_Renderer* r, uint32_t argb, bool opaque) {
  SDL_SetRenderDrawColor(r, static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                         static_cast<uint8_t>(argb), opaque ? 255 : static_cast<uint8_t>(argb >> 24));
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePng(const std::filesystem::path& path, const uint8_t* argb, int width, int height,
              int pitch) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + static_cast<std::size_t>(width) * 3));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const uint8_t* row = argb + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      uint32_t p;
      std::memcpy(&p, row + x * 4, 4);
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    return false;
  }
  packed.resize(packedSize);
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  return utils::WriteFileBytes(path, file) == Status::ok;
}

SaverDisplay::~SaverDisplay() { Close(); }

void SaverDisplay::Close() {
  for (auto& [id, text] : m_texts) SDL_DestroyTexture(text.texture);
  m_texts.clear();
  if (m_screen) SDL_DestroyTexture(m_screen);
  m_screen = nullptr;
  if (m_scaled) SDL_DestroyTexture(m_scaled);
  m_scaled = nullptr;
  m_scaledWidth = 0;
  m_scaledHeight = 0;
  m_source = nullptr;
  m_pendingRows = RowBand{};
  m_software = false;
  m_direct = false;
  m_pendingSource = RowBand{};
  m_pendingColumns = ColumnSpan{};
  m_directSurface = nullptr;
  if (m_renderer) SDL_DestroyRenderer(m_renderer);
  m_renderer = nullptr;
  if (m_surface) SDL_FreeSurface(m_surface);
  m_surface = nullptr;
  if (m_window) SDL_DestroyWindow(m_window);
  m_window = nullptr;
  if (m_font) TTF_CloseFont(m_font);
  m_font = nullptr;
  if (m_ttfStarted) TTF_Quit();
  m_ttfStarted = false;
  if (m_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  m_videoStarted = false;
}

bool SaverDisplay::OpenFont() {
  if (TTF_Init() != 0) return false;
  m_ttfStarted = true;
  for (const char* file : kFontFiles) {
    m_font = TTF_OpenFont(file, kFontHeight);
    if (m_font) break;
  }
  if (!m_font) {
    VelvyLog::Get().Log(1, "[SCRN] No DejaVu Sans Bold font found: overlay texts are not drawn");
  }
  return m_font != nullptr;
}

bool SaverDisplay::OpenHeadless(int width, int height) {
  Close();
  m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!m_surface) return false;
  m_renderer = SDL_CreateSoftwareRenderer(m_surface);
  if (!m_renderer) return false;
  m_software = true;
  OpenFont();
  return true;
}

bool SaverDisplay::OpenWindow(const WindowRequest& request) {
  Close();
  m_lastError.clear();
  // Where OpenGL is Mesa's software rasteriser (a virtual X server, a machine
  // without a graphics driver) it is only tried and given up: none of its
  // worker threads are started for that, unless the user chose otherwise.
  // Drivers other than Mesa's ignore the variable.
  setenv("LP_NUM_THREADS", "0", 0);
  auto fail = [this](const std::string& what) {
    m_lastError = what + SDL_GetError();
    VelvyLog::Get().Log(2, "[SCRN] " + m_lastError);
    return false;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("Unable to start the video system: ");
  m_videoStarted = true;
  // Without a display the video system falls back to drawing into memory,
  // where the saver would play unseen for ever: only a driver asked for by
  // name draws there.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      (asked == nullptr || *asked == '\0')) {
    const char* display = std::getenv("DISPLAY");
    m_lastError = "There is no display to show the picture on: " +
                  (display == nullptr || *display == '\0'
                       ? std::string("DISPLAY is not set")
                       : "the X display \"" + std::string(display) + "\" could not be opened");
    VelvyLog::Get().Log(2, "[SCRN] " + m_lastError);
    return false;
  }
  if (request.foreignWindow != 0) {
    m_window = SDL_CreateWindowFrom(
        reinterpret_cast<const void*>(static_cast<uintptr_t>(request.foreignWindow)));
  } else {
    const bool ownMode = request.fullScreen && request.modeWidth > 0 && request.modeHeight > 0;
    const Uint32 flags = !request.fullScreen ? SDL_WINDOW_RESIZABLE
                         : ownMode           ? SDL_WINDOW_FULLSCREEN
                                             : SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A full-screen window covers the display it is placed on.
    SDL_Rect bounds = {0, 0, kPictureWidth, kPictureHeight};
    if (request.fullScreen && !ownMode && SDL_GetDisplayBounds(request.screen, &bounds) != 0) {
      return fail("Unable to find screen " + std::to_string(request.screen + 1) + ": ");
    }
    const int at = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(request.screen));
    m_window = SDL_CreateWindow(request.title.c_str(), request.fullScreen && !ownMode ? bounds.x : at,
                                request.fullScreen && !ownMode ? bounds.y : at,
                                ownMode ? request.modeWidth : bounds.w, ownMode ? request.modeHeight : bounds.h,
                                flags);
  }
  if (!m_window) return fail("Unable to create the window: ");
  if (request.fullScreen) SDL_ShowCursor(SDL_DISABLE);
  const Uint32 vsync = request.verticalSync ? SDL_RENDERER_PRESENTVSYNC : 0;
  if (!request.softwareOnly) {
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | vsync);
    // OpenGL drawn by the processor costs several times what SDL's own
    // drawing does for the same picture: that is used instead.
    if (m_renderer && OpenGLDrawsInSoftware()) {
      VelvyLog::Get().Log(0, "[SCRN] OpenGL is drawn in software here: drawing without it");
      SDL_DestroyRenderer(m_renderer);
      m_renderer = nullptr;
    }
  }
  // SDL's own drawing puts its pixels straight into the window (by default
  // it would hand them to OpenGL to show).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
  if (!m_renderer) return fail("Unable to create a renderer: ");
  SDL_RendererInfo info;
  m_vsync = SDL_GetRendererInfo(m_renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  m_software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  VelvyLog::Get().Log(0, std::string("[SCRN] Drawing with the ") + info.name + " renderer" +
                             (m_vsync ? ", in step with the display" : ""));
  OpenFont();
  return true;
}

SaverDisplay::TextureResult SaverDisplay::CreateScreenTexture(TexelFormat& format) {
  format = TexelFormat();
  m_formatName = "";
  if (m_screen) SDL_DestroyTexture(m_screen);
  m_screen = nullptr;
  SDL_RendererInfo info;
  if (!m_renderer || SDL_GetRendererInfo(m_renderer, &info) != 0) return TextureResult::noFormat;
  uint32_t chosen = 0;
  // SDL's own drawing takes the target surface's format where it is one of
  // ours: the picture is then enlarged into the surface as it is.
  m_direct = false;
  m_directSurface = nullptr;
  const SDL_Surface* target = m_software ? TargetSurface() : nullptr;
  for (const FormatRow& row : kFormats) {
    if (target != nullptr && row.sdl == target->format->format) {
      chosen = row.sdl;
      format = row.format;
      m_direct = true;
    }
  }
  for (Uint32 i = 0; i < info.num_texture_formats && chosen == 0; ++i) {
    for (const FormatRow& row : kFormats) {
      if (row.sdl == info.texture_formats[i]) {
        chosen = row.sdl;
        format = row.format;
        break;
      }
    }
  }
  if (chosen == 0) return TextureResult::noFormat;
  m_textureFormat = chosen;
  m_screenFilled = false;
  m_screen = SDL_CreateTexture(m_renderer, chosen, SDL_TEXTUREACCESS_STREAMING, kPictureWidth,
                               kPictureHeight);
  if (!m_screen) {
    m_lastError = SDL_GetError();
    return TextureResult::failed;
  }
  // The picture is opaque: copied, never blended (its texels carry no alpha).
  SDL_SetTextureBlendMode(m_screen, SDL_BLENDMODE_NONE);
  // "SDL_PIXELFORMAT_" left out.
  m_formatName = SDL_GetPixelFormatName(chosen) + 16;
  VelvyLog::Get().Log(0, std::string("[SpDs] Texture width 352, height 296, format ") + m_formatName +
                             " created OK");
  return TextureResult::created;
}

void SaverDisplay::UploadScreen(const ScreenTexture& screen) {
  if (!m_screen || !screen.IsValid()) return;
  // The rows that changed; a texture not yet filled takes them all.
  const RowBand rows = m_screenFilled ? screen.ChangedRows() : RowBand{0, ScreenTexture::kHeight};
  const ColumnSpan columns = m_screenFilled ? screen.ChangedColumns() : ColumnSpan{0, ScreenTexture::kWidth};
  m_screenFilled = true;
  if (rows.count == 0) return;
  if (m_software) {
    m_source = &screen;
    if (m_direct) {
      // Enlarged at the next drawing, with the texels uploaded before it.
      const bool none = m_pendingSource.count == 0;
      const uint32_t end = std::max(m_pendingSource.first + m_pendingSource.count, rows.first + rows.count);
      const uint32_t first = none ? rows.first : std::min(m_pendingSource.first, rows.first);
      m_pendingSource = RowBand{first, end - first};
      const uint32_t right = std::max(m_pendingColumns.first + m_pendingColumns.count, columns.first + columns.count);
      const uint32_t left = none ? columns.first : std::min(m_pendingColumns.first, columns.first);
      m_pendingColumns = ColumnSpan{left, right - left};
      return;
    }
    ScaleRows(screen, rows);
    return;
  }
  const SDL_Rect band = {0, static_cast<int>(rows.first), kPictureWidth, static_cast<int>(rows.count)};
  SDL_UpdateTexture(m_screen, &band, screen.Texels() + std::size_t{rows.first} * screen.Pitch(),
                    static_cast<int>(screen.Pitch()));
}

namespace {

// Target texels of one row enlarged: `columns` holds the source texel of
// each of the `count` target texels.
template <class T>
void EnlargeRow(const uint8_t* in, uint8_t* out, const int* columns, std::size_t count) {
  const T* from = reinterpret_cast<const T*>(in);
  T* to = reinterpret_cast<T*>(out);
  for (std::size_t x = 0; x < count; ++x) *to++ = from[columns[x]];
}

// Source texels of one row of 32-bit texels enlarged by runs: the source
// texel `in` holds at c fills the next `runs[c]` target texels (0 to 4).
// Each texel is stored four times over and the next run starts where this
// one ends, so `out` needs three texels to spare after the row.
void EnlargeRowByRuns(const uint8_t* in, uint8_t* out, const uint8_t* runs, std::size_t count) {
  const uint32_t* from = reinterpret_cast<const uint32_t*>(in);
  uint32_t* to = reinterpret_cast<uint32_t*>(out);
  for (std::size_t c = 0; c < count; ++c) {
    const uint8_t run = runs[c];
    const uint32_t texel = *from++;
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_set1_epi32(static_cast<int>(texel)));
#else
    to[0] = texel;
    to[1] = texel;
    to[2] = texel;
    to[3] = texel;
#endif
    to += run;
  }
}

constexpr std::size_t kCacheLine = 64;

// Copies a row into the target surface without reading the target's lines
// into the cache first: the surface is written each drawing and read next
// by the display (the X server), never by us. Only whole lines of the cache
// are streamed (a line streamed in part costs a read of it from memory and
// more); the parts of lines at the ends are stored as usual.
void StreamRow(uint8_t* to, const uint8_t* from, std::size_t bytes) {
#if defined(__SSE2__)
  const std::size_t head =
      std::min(bytes, (kCacheLine - (reinterpret_cast<uintptr_t>(to) & (kCacheLine - 1))) & (kCacheLine - 1));
  std::memcpy(to, from, head);
  std::size_t at = head;
  for (; at + kCacheLine <= bytes; at += kCacheLine) {
    for (std::size_t part = 0; part < kCacheLine; part += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + at + part),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + part)));
    }
  }
  std::memcpy(to + at, from + at, bytes - at);
#else
  std::memcpy(to, from, bytes);
#endif
}

}  // namespace

SDL_Surface* SaverDisplay::TargetSurface() const {
  if (m_surface != nullptr) return m_surface;
  return m_window != nullptr ? SDL_GetWindowSurface(m_window) : nullptr;
}

void SaverDisplay::MapColumns(int width) {
  if (m_columns.size() == static_cast<std::size_t>(width)) return;
  m_columns.resize(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) m_columns[static_cast<std::size_t>(x)] = x * kPictureWidth / width;
  // The same as runs of target texels per source texel, where none is
  // longer than 4.
  std::vector<int> runs(kPictureWidth, 0);
  for (const int column : m_columns) ++runs[static_cast<std::size_t>(column)];
  const bool short_ = std::all_of(runs.begin(), runs.end(), [](int run) { return run <= 4; });
  m_runs.assign(short_ ? runs.begin() : runs.end(), runs.end());
}

SDL_Rect SaverDisplay::EnlargeInto(SDL_Surface* surface, const SDL_Rect& rect, RowBand rows, ColumnSpan columns) {
  if (m_source == nullptr || surface == nullptr || rows.count == 0 || columns.count == 0 || rect.w <= 0 ||
      rect.h <= 0 || rect.x < 0 || rect.y < 0 || rect.x + rect.w > surface->w || rect.y + rect.h > surface->h ||
      surface->format->BytesPerPixel != m_source->GetFormat().bitDepth / 8) {
    return SDL_Rect{0, 0, 0, 0};
  }
  MapColumns(rect.w);
  // The target rows and columns whose source texels are in the band:
  // nearest pixels, the same for any band.
  const int first = static_cast<int>(rows.first);
  const int end = first + static_cast<int>(rows.count);
  const int y0 = (first * rect.h + kPictureHeight - 1) / kPictureHeight;
  const int y1 = std::min(rect.h, (end * rect.h + kPictureHeight - 1) / kPictureHeight);
  const int left = static_cast<int>(columns.first);
  const int right = left + static_cast<int>(columns.count);
  const int x0 = (left * rect.w + kPictureWidth - 1) / kPictureWidth;
  const int x1 = std::min(rect.w, (right * rect.w + kPictureWidth - 1) / kPictureWidth);
  if (y1 <= y0 || x1 <= x0 || right > kPictureWidth) return SDL_Rect{0, 0, 0, 0};
  // What the renderer was asked to draw lands before the picture's pixels.
  SDL_RenderFlush(m_renderer);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return SDL_Rect{0, 0, 0, 0};
  const std::size_t bytes = surface->format->BytesPerPixel;
  // The band widened to whole lines of the cache, where every row starts
  // alike in them (a pitch of whole lines), within the picture's rectangle:
  // the texels added are the picture's own, and the rows are streamed
  // without a line in part at their ends.
  int xa = x0;
  int xb = x1;
  const std::size_t lineTexels = kCacheLine / bytes;
  const std::size_t misaligned = reinterpret_cast<uintptr_t>(surface->pixels) & (kCacheLine - 1);
  if (static_cast<std::size_t>(surface->pitch) % kCacheLine == 0 && misaligned % bytes == 0) {
    // The texels of the target's rows that start a line: phase, phase + lineTexels, ...
    const int line = static_cast<int>(lineTexels);
    const int phase = static_cast<int>(((kCacheLine - misaligned) & (kCacheLine - 1)) / bytes);
    const int at = rect.x + x0;
    const int to = rect.x + x1;
    xa = std::max(rect.x, at - ((at - phase) % line + line) % line) - rect.x;
    xb = std::min(rect.x + rect.w, to + ((phase - to) % line + line) % line) - rect.x;
  }
  const std::size_t bandBytes = static_cast<std::size_t>(xb - xa) * bytes;
  uint8_t* origin = static_cast<uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(rect.y) * surface->pitch +
                    static_cast<std::ptrdiff_t>(rect.x + xa) * static_cast<std::ptrdiff_t>(bytes);
  // The source texels of the band's first and after its last target texel,
  // and that first texel's place in the source texel's run.
  const int sourceFirst = m_columns[static_cast<std::size_t>(xa)];
  const int sourceEnd = m_columns[static_cast<std::size_t>(xb - 1)] + 1;
  const int runStart = (sourceFirst * rect.w + kPictureWidth - 1) / kPictureWidth;
  const std::size_t from = static_cast<std::size_t>(sourceFirst) * bytes;
  // Each source row is enlarged once, here, and copied to the target rows
  // it covers.
  m_row.resize(static_cast<std::size_t>(rect.w) * bytes + 4 * sizeof(uint32_t));
  const bool byRuns = bytes == 4 && !m_runs.empty();
  const std::size_t skip = byRuns ? static_cast<std::size_t>(xa - runStart) * bytes : 0;
  int previousRow = -1;
  for (int y = y0; y < y1; ++y) {
    const int source = y * kPictureHeight / rect.h;
    const uint8_t* row = m_source->Texels() + static_cast<std::size_t>(source) * m_source->Pitch();
    if (rect.w == kPictureWidth) {
      // Rows as wide as the picture's go as they are.
      StreamRow(origin + static_cast<std::ptrdiff_t>(y) * surface->pitch, row + from, bandBytes);
      continue;
    }
    if (source != previousRow) {
      if (byRuns) {
        EnlargeRowByRuns(row + from, m_row.data(), m_runs.data() + sourceFirst,
                         static_cast<std::size_t>(sourceEnd - sourceFirst));
      } else {
        const int* targets = m_columns.data() + xa;
        const std::size_t count = static_cast<std::size_t>(xb - xa);
        switch (bytes) {
          case 1: EnlargeRow<uint8_t>(row, m_row.data(), targets, count); break;
          case 2: EnlargeRow<uint16_t>(row, m_row.data(), targets, count); break;
          default: EnlargeRow<uint32_t>(row, m_row.data(), targets, count); break;
        }
      }
      previousRow = source;
    }
    StreamRow(origin + static_cast<std::ptrdiff_t>(y) * surface->pitch, m_row.data() + skip, bandBytes);
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed rows are in the surface before the display reads it
#endif
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return SDL_Rect{rect.x + xa, rect.y + y0, xb - xa, y1 - y0};
}

void SaverDisplay::ScaleRows(const ScreenTexture& screen, RowBand rows) {
  const SDL_Rect rect = PictureRect();
  if (rect.w <= 0 || rect.h <= 0) return;
  if (!m_scaled || m_scaledWidth != rect.w || m_scaledHeight != rect.h) {
    if (m_scaled) SDL_DestroyTexture(m_scaled);
    m_scaled = SDL_CreateTexture(m_renderer, m_textureFormat, SDL_TEXTUREACCESS_STREAMING, rect.w, rect.h);
    if (!m_scaled) return;
    SDL_SetTextureBlendMode(m_scaled, SDL_BLENDMODE_NONE);
    m_scaledWidth = rect.w;
    m_scaledHeight = rect.h;
    MapColumns(rect.w);
    rows = RowBand{0, ScreenTexture::kHeight};
  }
  // The target rows whose source row is in the band: nearest pixels, the
  // same for any band.
  const int first = static_cast<int>(rows.first);
  const int end = first + static_cast<int>(rows.count);
  const int y0 = (first * rect.h + kPictureHeight - 1) / kPictureHeight;
  const int y1 = std::min(rect.h, (end * rect.h + kPictureHeight - 1) / kPictureHeight);
  if (y1 <= y0) return;
  SDL_Rect band = {0, y0, rect.w, y1 - y0};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(m_scaled, &band, &pixels, &pitch) != 0) return;
  const std::size_t bytes = screen.GetFormat().bitDepth / 8;
  const uint8_t* previous = nullptr;
  int previousRow = -1;
  for (int y = y0; y < y1; ++y) {
    uint8_t* out = static_cast<uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y - y0) * pitch;
    const int source = y * kPictureHeight / rect.h;
    if (source == previousRow) {
      std::memcpy(out, previous, static_cast<std::size_t>(rect.w) * bytes);
    } else {
      const uint8_t* in = screen.Texels() + static_cast<std::size_t>(source) * screen.Pitch();
      switch (bytes) {
        case 1: EnlargeRow<uint8_t>(in, out, m_columns.data(), m_columns.size()); break;
        case 2: EnlargeRow<uint16_t>(in, out, m_columns.data(), m_columns.size()); break;
        default: EnlargeRow<uint32_t>(in, out, m_columns.data(), m_columns.size()); break;
      }
      previousRow = source;
    }
    previous = out;
  }
  SDL_UnlockTexture(m_scaled);
  // What the next drawing of changed rows alone covers.
  const int top = m_pendingRows.count == 0 ? y0 : std::min(y0, static_cast<int>(m_pendingRows.first));
  const int bottom = m_pendingRows.count == 0 ? y1
                                              : std::max(y1, static_cast<int>(m_pendingRows.first + m_pendingRows.count));
  m_pendingRows = RowBand{static_cast<uint32_t>(top), static_cast<uint32_t>(bottom - top)};
}

void SaverDisplay::DrawSceneDirect(const std::vector<TextOverlayItem>& texts, uint32_t background, bool whole) {
  const SDL_Rect rect = PictureRect();
  SDL_Surface* surface = TargetSurface();
  const RowBand rows = m_pendingSource;
  const ColumnSpan columns = m_pendingColumns;
  m_pendingSource = RowBand{};
  m_pendingColumns = ColumnSpan{};
  // Only the texels that changed, where the surface holds the picture whole
  // at the same place: the band from the first to the last of them enlarged
  // again and the texts over it.
  const bool rowsAlone = !whole && surface != nullptr && surface == m_directSurface && rect.x == m_directRect.x &&
                         rect.y == m_directRect.y && rect.w == m_directRect.w && rect.h == m_directRect.h;
  if (!rowsAlone) {
    ClearBesidePicture(background);
    m_directSurface =
        EnlargeInto(surface, rect, RowBand{0, ScreenTexture::kHeight}, ColumnSpan{0, ScreenTexture::kWidth}).w != 0
            ? surface
            : nullptr;
    m_directRect = rect;
    for (const TextOverlayItem& item : texts) DrawText(item);
    Present();
    return;
  }
  const SDL_Rect band = EnlargeInto(surface, rect, rows, columns);
  if (band.w == 0) return;
  SDL_RenderSetClipRect(m_renderer, &band);
  for (const TextOverlayItem& item : texts) DrawText(item);
  SDL_RenderSetClipRect(m_renderer, nullptr);
  // Only the rows of the band go to the display (in full screen the rest is
  // most of the screen), the whole width of the window: what the surface
  // holds beside the band is what the display shows already, and an X
  // server copies whole rows of the image it is sent at less cost than a
  // part of them (measured: narrower than the window, a narrower band cost
  // it more).
  const SDL_Rect wholeRows = {0, band.y, surface->w, band.h};
  const bool sent = m_window != nullptr && SDL_RenderFlush(m_renderer) == 0 &&
                    SDL_UpdateWindowSurfaceRects(m_window, &wholeRows, 1) == 0;
  if (!sent) Present();
}

void SaverDisplay::DrawScene(const std::vector<TextOverlayItem>& texts, uint32_t background, bool whole) {
  if (!m_renderer) return;
  if (m_direct) {
    DrawSceneDirect(texts, background, whole);
    return;
  }
  const SDL_Rect rect = PictureRect();
  // Where only the picture's rows changed, SDL's own drawing (which keeps
  // what it drew) draws those rows again and the texts over them.
  const bool rowsAlone = !whole && m_software && m_scaled && m_scaledWidth == rect.w && m_scaledHeight == rect.h;
  const RowBand drawn = m_pendingRows;
  if (rowsAlone) {
    if (drawn.count == 0) return;
    const SDL_Rect band = {rect.x, rect.y + static_cast<int>(drawn.first), rect.w, static_cast<int>(drawn.count)};
    SDL_RenderSetClipRect(m_renderer, &band);
  } else {
    ClearBesidePicture(background);
  }
  DrawPicture();
  for (const TextOverlayItem& item : texts) DrawText(item);
  m_pendingRows = RowBand{};
  if (!rowsAlone) {
    Present();
    return;
  }
  SDL_RenderSetClipRect(m_renderer, nullptr);
  // SDL's own drawing draws into the window's surface, and its presenting
  // sends all of that surface to the display: only the band that changed
  // goes there instead (in full screen the rest is most of the screen).
  const SDL_Rect band = {rect.x, rect.y + static_cast<int>(drawn.first), rect.w, static_cast<int>(drawn.count)};
  const bool sent = m_window != nullptr && SDL_RenderFlush(m_renderer) == 0 &&
                    SDL_UpdateWindowSurfaceRects(m_window, &band, 1) == 0;
  if (!sent) Present();
}

int SaverDisplay::GetWidth() const {
  int w = 0;
  int h = 0;
  if (m_renderer) SDL_GetRendererOutputSize(m_renderer, &w, &h);
  return w;
}

int SaverDisplay::GetHeight() const {
  int w = 0;
  int h = 0;
  if (m_renderer) SDL_GetRendererOutputSize(m_renderer, &w, &h);
  return h;
}

SDL_Rect SaverDisplay::PictureRect() const {
  const int cw = GetWidth();
  const int ch = GetHeight();
  double s = static_cast<double>(cw) / kPictureWidth;
  if (s * kPictureHeight > ch) s = static_cast<double>(ch) / kPictureHeight;
  SDL_Rect rect;
  rect.w = static_cast<int>(kPictureWidth * s + 0.5);
  rect.h = static_cast<int>(kPictureHeight * s + 0.5);
  rect.x = (cw - rect.w) / 2;
  rect.y = (ch - rect.h) / 2;
  return rect;
}

void SaverDisplay::Clear(uint32_t argb) {
  if (!m_renderer) return;
  SetColour(m_renderer, argb, true);
  SDL_RenderClear(m_renderer);
}

void SaverDisplay::ClearBesidePicture(uint32_t argb) {
  if (!m_renderer) return;
  if (!m_screen) {
    Clear(argb);
    return;
  }
  // The bands above and below the picture, then those left and right of it.
  const SDL_Rect p = PictureRect();
  const int w = GetWidth();
  const int h = GetHeight();
  const SDL_Rect bands[] = {{0, 0, w, p.y}, {0, p.y + p.h, w, h - p.y - p.h}, {0, p.y, p.x, p.h},
                            {p.x + p.w, p.y, w - p.x - p.w, p.h}};
  SetColour(m_renderer, argb, true);
  for (const SDL_Rect& band : bands) {
    if (band.w > 0 && band.h > 0) SDL_RenderFillRect(m_renderer, &band);
  }
}

void SaverDisplay::DrawPicture() {
  if (!m_renderer || !m_screen) return;
  const SDL_Rect rect = PictureRect();
  if (!m_software) {
    SDL_RenderCopy(m_renderer, m_screen, nullptr, &rect);
    return;
  }
  // SDL's own drawing: the picture enlarged here, copied as it is.
  if (m_source && (!m_scaled || m_scaledWidth != rect.w || m_scaledHeight != rect.h)) {
    ScaleRows(*m_source, RowBand{0, ScreenTexture::kHeight});
  }
  if (m_scaled) SDL_RenderCopy(m_renderer, m_scaled, nullptr, &rect);
}

SDL_Texture* SaverDisplay::TextTexture(const TextOverlayItem& item, int& w, int& h) {
  CachedText& cached = m_texts[item.id];
  if (cached.rendered && cached.text == item.text && cached.colour == item.colour) {
    w = cached.w;
    h = cached.h;
    return cached.texture;
  }
  if (cached.texture) SDL_DestroyTexture(cached.texture);
  cached = CachedText();
  cached.rendered = true;
  cached.text = item.text;
  cached.colour = item.colour;
  if (item.text.empty()) return nullptr;
  const SDL_Color colour = {static_cast<uint8_t>(item.colour >> 16), static_cast<uint8_t>(item.colour >> 8),
                            static_cast<uint8_t>(item.colour), static_cast<uint8_t>(item.colour >> 24)};
  // A text that is not UTF-8 (a Latin-1 file name) shows its bytes as Latin-1.
  const std::string shown = utils::DisplayUTF8(item.text);
  SDL_Surface* surface = TTF_RenderUTF8_Blended(m_font, shown.c_str(), colour);
  if (!surface) return nullptr;
  cached.texture = SDL_CreateTextureFromSurface(m_renderer, surface);
  cached.w = surface->w;
  cached.h = surface->h;
  SDL_FreeSurface(surface);
  w = cached.w;
  h = cached.h;
  return cached.texture;
}

std::size_t SaverDisplay::TextDrawingCost(const std::string& text) const {
  if (!m_font || text.empty()) return 0;
  int w = 0;
  int h = 0;
  if (TTF_SizeUTF8(m_font, text.c_str(), &w, &h) != 0 || w <= 0 || h <= 0) {
    // Measured as no wider than a square a character.
    return text.size() * kFontHeight * kFontHeight * 4;
  }
  return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;  // 32-bit texels
}

void SaverDisplay::DrawText(const TextOverlayItem& item) {
  if (!m_renderer || !m_font) return;
  int w = 0;
  int h = 0;
  SDL_Texture* texture = TextTexture(item, w, h);
  if (!texture) return;
  const SDL_Rect rect = {static_cast<int>(item.x), static_cast<int>(item.y), w, h};
  SDL_RenderCopy(m_renderer, texture, nullptr, &rect);
}

void SaverDisplay::DrawMessageBox(const std::string& text) {
  if (!m_renderer) return;
  const int cw = GetWidth();
  const int ch = GetHeight();
  SDL_Rect box = {cw / 6, ch / 2 - 30, cw * 2 / 3, 60};
  SetColour(m_renderer, 0xFF404040, true);
  SDL_RenderFillRect(m_renderer, &box);
  SetColour(m_renderer, 0xFFFFFFFF, true);
  SDL_RenderDrawRect(m_renderer, &box);
  if (!m_font) return;
  TextOverlayItem item;
  item.text = text;
  item.colour = 0xFFFFFFFF;
  item.id = -1;
  int w = 0;
  int h = 0;
  SDL_Texture* texture = TextTexture(item, w, h);
  if (!texture) return;
  const SDL_Rect rect = {box.x + (box.w - w) / 2, box.y + (box.h - h) / 2, w, h};
  SDL_RenderCopy(m_renderer, texture, nullptr, &rect);
}

void SaverDisplay::PruneTexts(const TextOverlay& overlay) {
  for (auto it = m_texts.begin(); it != m_texts.end();) {
    if (it->first >= 0 && !overlay.IsActive(it->first)) {
      SDL_DestroyTexture(it->second.texture);
      it = m_texts.erase(it);
    } else {
      ++it;
    }
  }
}

void SaverDisplay::Present() {
  if (m_renderer) SDL_RenderPresent(m_renderer);
}

bool SaverDisplay::Dump(const std::filesystem::path& path) {
  if (!m_renderer) return false;
  SDL_Surface* picture = nullptr;
  bool owned = false;
  if (m_surface) {
    picture = m_surface;
  } else {
    const int w = GetWidth();
    const int h = GetHeight();
    picture = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!picture) return false;
    owned = true;
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, picture->pixels,
                             picture->pitch) != 0) {
      SDL_FreeSurface(picture);
      return false;
    }
  }
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  bool ok = false;
  if (extension == ".png") {
    ok = WritePng(path, static_cast<const uint8_t*>(picture->pixels), picture->w, picture->h,
                  picture->pitch);
  } else if (extension == ".bmp") {
    // Written aside, as every file: a failure leaves an earlier one as it was.
    utils::ReplacementFile file;
    ok = file.Open(path) == Status::ok && SDL_SaveBMP(picture, file.WritingPath().c_str()) == 0 &&
         file.Commit() == Status::ok;
  }
  if (owned) SDL_FreeSurface(picture);
  return ok;
}
