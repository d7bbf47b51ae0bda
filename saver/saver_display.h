#pragma once

// The saver's picture on SDL2: a window (full screen, a test window, or
// drawn into another program's X window for the preview) or, headless, a
// software renderer into an image in memory. The emulated picture goes
// through one streaming texture in a texel format the renderer offers, or,
// with SDL's own drawing into a surface of one of its texel formats,
// straight into that surface; scaled to fit with its aspect kept. Overlay
// texts are drawn with SDL2_ttf in DejaVu Sans Bold.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "screen_texture.h"

typedef struct _TTF_Font TTF_Font;
struct TextOverlayItem;
class TextOverlay;

class SaverDisplay {
 public:
  SaverDisplay() = default;
  ~SaverDisplay();
  SaverDisplay(const SaverDisplay&) = delete;
  SaverDisplay& operator=(const SaverDisplay&) = delete;

  // A software renderer into a width x height image; needs no display.
  bool OpenHeadless(int width, int height);
  struct WindowRequest {
    bool fullScreen = false;
    uint64_t foreignWindow = 0;  // draw into this X window; 0 none
    bool verticalSync = true;
    bool softwareOnly = false;   // SDL's software renderer
    int modeWidth = 0;           // full-screen mode; 0 the desktop's
    int modeHeight = 0;
    int screen = 0;              // the display (monitor) to cover, from 0
    std::string title;
  };
  // A window: full screen, a plain window (test), or the given X window.
  // On failure GetLastError tells why.
  bool OpenWindow(const WindowRequest& request);
  void Close();

  // The streaming texture for the picture; the texel format chosen from the
  // renderer's list (bit depth 0 when it offers none of ours).
  enum class TextureResult { created, noFormat, failed };
  TextureResult CreateScreenTexture(TexelFormat& format);
  // The screen texture's texel format by name; empty when there is none.
  const char* GetTextureFormatName() const { return m_formatName; }
  const std::string& GetLastError() const { return m_lastError; }
  // The rows of the picture that changed (all of them into a texture not
  // filled yet).
  void UploadScreen(const ScreenTexture& screen);

  void Clear(uint32_t argb);
  // Draws the picture with the texts over it and presents it: all of the
  // target when `whole` (the picture and the background beside it), else,
  // with SDL's own drawing, which keeps what it drew, only the rows the
  // uploads since the last drawing changed (where the picture is enlarged
  // straight into the target: from the first to the last column they
  // changed), and only that band is sent to the display.
  void DrawScene(const std::vector<TextOverlayItem>& texts, uint32_t background, bool whole);
  // Fills what the picture leaves of the target (all of it without a
  // picture).
  void ClearBesidePicture(uint32_t argb);
  // The picture, centred and as large as fits with its aspect kept.
  void DrawPicture();
  void DrawText(const TextOverlayItem& item);
  // The bytes the drawn form of a text holds while it is listed (its
  // texture: one line, as wide as the text is long); 0 without a font.
  std::size_t TextDrawingCost(const std::string& text) const;
  // Boxed message in the middle (the error mode's text).
  void DrawMessageBox(const std::string& text);
  // Forgets the rendered texts of items no longer listed.
  void PruneTexts(const TextOverlay& overlay);
  void Present();

  // Writes the last presented picture as BMP, or PNG for a ".png" name.
  bool Dump(const std::filesystem::path& path);

  // The rectangle the picture is drawn in.
  SDL_Rect PictureRect() const;
  int GetWidth() const;
  int GetHeight() const;
  bool HasFont() const { return m_font != nullptr; }
  bool IsHeadless() const { return m_surface != nullptr; }
  SDL_Window* GetWindow() const { return m_window; }
  // SDL's id of the window; 0 without one.
  uint32_t GetWindowId() const { return m_window != nullptr ? SDL_GetWindowID(m_window) : 0; }

 private:
  bool OpenFont();
  // SDL's own drawing: the source rows of the band enlarged into the
  // picture's texture of the target's size (made anew, and filled whole,
  // when that size changed).
  void ScaleRows(const ScreenTexture& screen, RowBand rows);
  // The surface SDL's own drawing draws into (the window's, or the image in
  // memory); null without one.
  SDL_Surface* TargetSurface() const;
  // The target columns' source texels for a picture `width` wide.
  void MapColumns(int width);
  // The source texels of the band (rows by columns) enlarged straight into
  // the target surface at the picture's rectangle; the target rectangle
  // written (0 wide when none).
  SDL_Rect EnlargeInto(SDL_Surface* surface, const SDL_Rect& rect, RowBand rows, ColumnSpan columns);
  void DrawSceneDirect(const std::vector<TextOverlayItem>& texts, uint32_t background, bool whole);
  SDL_Texture* TextTexture(const TextOverlayItem& item, int& w, int& h);

  SDL_Window* m_window = nullptr;
  SDL_Surface* m_surface = nullptr;  // headless target
  SDL_Renderer* m_renderer = nullptr;
  SDL_Texture* m_screen = nullptr;
  bool m_screenFilled = false;  // the screen texture holds a whole picture
  // SDL's own drawing (no OpenGL): the picture is enlarged here into a
  // texture of the size it is drawn at, row by row as rows change.
  bool m_software = false;
  SDL_Texture* m_scaled = nullptr;
  int m_scaledWidth = 0;
  int m_scaledHeight = 0;
  std::vector<int> m_columns;               // source texel of each target column
  std::vector<uint8_t> m_runs;              // target columns of each source texel; empty when one has more than 4
  // Where the target surface is in one of our texel formats, the picture is
  // enlarged straight into it (no texture between, no copy of it each
  // drawing), the rows uploaded since the last drawing at the next.
  bool m_direct = false;
  RowBand m_pendingSource;                 // source rows uploaded, not drawn yet,
  ColumnSpan m_pendingColumns;             // and the columns they changed
  std::vector<uint8_t> m_row;              // one source row enlarged
  SDL_Surface* m_directSurface = nullptr;  // the surface holding the whole picture
  SDL_Rect m_directRect = {0, 0, 0, 0};    // at this rectangle
  const ScreenTexture* m_source = nullptr;  // the texels last uploaded
  RowBand m_pendingRows;                    // target rows enlarged since the last drawing
  TTF_Font* m_font = nullptr;
  bool m_ttfStarted = false;
  bool m_videoStarted = false;
  bool m_vsync = false;
  const char* m_formatName = "";
  uint32_t m_textureFormat = 0;  // SDL's pixel format of the screen texture
  std::string m_lastError;
  struct CachedText {
    bool rendered = false;  // also when drawing it failed: not tried again each frame
    SDL_Texture* texture = nullptr;
    int w = 0;
    int h = 0;
    std::string text;
    uint32_t colour = 0;
  };
  std::map<int32_t, CachedText> m_texts;
};

// Writes 32-bit ARGB pixels (pitch in bytes) as a PNG file.
bool WritePng(const std::filesystem::path& path, const uint8_t* argb, int width, int height,
              int pitch);
