#pragma once

// Writes the emulated picture to a GIF file: a still picture (0 frames per
// second) or an animation of emulated frames at 1 to 50 frames per second.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/foundations/file_utils.h"
#include "core/foundations/status.h"
#include "core/machine/display_render.h"
#include "core/machine/gif_stream.h"
#include "core/machine/machine_context.h"

struct st_gif;
struct st_gifconfig;
struct st_frameconfig;

class Machine;

class GifRecorder {
 public:
  // Frame rates above this are refused.
  static constexpr uint32_t kMaxFramesPerSecond = 50;

  GifRecorder();
  // Finishes an open file.
  ~GifRecorder();
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // Opens a file (finishing any open one first) sized to the machine's
  // picture, with or without its border. 2 (bad_param) for a frame rate
  // above 50 or an empty path, 7 (unsupported) for a picture the format
  // cannot take, and when the file cannot be created read_only (the file or
  // the file system is read-only) or error_opening_file, the cause logged. A
  // file this recorder created and could not complete (a frame or the close
  // failed) is removed again. What killed recordings of the same name left
  // is kept, mended and named (KeptFiles). The optimisations are the
  // machine's settings (GIFOptimiseTransparency, GIFOptimiseSubWindow) as
  // they are now.
  Status Begin(Machine& machine, const std::filesystem::path& path, uint32_t framesPerSecond,
               bool includeBorder);
  // Renders the machine's display and adds it as a frame. A change of picture
  // size or an encoder failure closes the file with the frames written so
  // far. Nothing happens while no file is open.
  void AddFrame(Machine& machine);
  // Closes an open file.
  void Finish();

  bool IsOpen() const { return m_gif != nullptr; }

  // The recording schedule: the owner counts emulated frames and adds one
  // every frame interval (50 / rate; 1 for a still picture).
  uint32_t GetFrameInterval() const { return m_frameInterval; }
  uint32_t GetFrameCounter() const { return m_frameCounter; }
  void SetFrameCounter(uint32_t counter) { m_frameCounter = counter; }
  // One emulated frame has run: counts it and adds a frame when the
  // interval is reached. Nothing happens while no file is open.
  void CountFrame(Machine& machine);

  uint64_t GetFramesEncoded() const { return m_framesEncoded; }
  uint32_t GetFramesPerSecond() const { return m_framesPerSecond; }
  uint16_t GetFrameDelay() const { return m_frameDelay; }
  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  const std::filesystem::path& GetPath() const { return m_path; }
  // What the last Begin kept of killed recordings of its name, for the
  // recorder's owner to tell the user.
  const std::vector<utils::KeptFile>& KeptFiles() const { return m_output.KeptFiles(); }
  // Whether the last AddFrame added its frame, and whether the last close
  // completed the file.
  bool LastFrameAdded() const { return m_lastFrameAdded; }
  bool LastCloseSucceeded() const { return m_lastCloseOk; }
  // Whether a frame of the file begun last could not be written or the file
  // could not be completed.
  bool Failed() const { return m_failed; }

 private:
  void FreeConfigurations();
  // ": writing \"FILE\" failed: CAUSE" after a write that failed, else empty.
  std::string WriteCause() const;
  // Whether a frame that repeats the one before can be written without the
  // encoder: an animation whose frames show only what changed.
  bool WritesRepeats() const { return m_framesPerSecond > 0 && m_optimiseSubWindow; }
  void AddRepeat();

  st_gif* m_gif = nullptr;
  std::unique_ptr<st_gifconfig> m_config;
  std::unique_ptr<st_frameconfig> m_frameConfig;
  std::filesystem::path m_path;
  std::string m_pathUTF8;
  std::vector<uint8_t> m_palette;
  std::vector<uint8_t> m_frame;
  // An animation's last frame, and what its picture was rendered from: a
  // picture that did not change is not rendered, and not compared pixel by
  // pixel, again.
  std::vector<uint8_t> m_previousFrame;
  IndexedPictureInputs m_previousInputs;
  // A still picture's last frame: the same picture again adds nothing.
  std::vector<uint8_t> m_stillFrame;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  uint64_t m_framesEncoded = 0;
  uint32_t m_framesPerSecond = 0;
  uint32_t m_frameCounter = 0;
  uint32_t m_frameInterval = 1;
  uint16_t m_frameDelay = 0;
  bool m_includeBorder = false;
  bool m_optimiseTransparency = false;
  bool m_optimiseSubWindow = false;
  bool m_lastFrameAdded = false;
  bool m_lastCloseOk = true;
  bool m_failed = false;
  // The file while it is written, and the name the encoder writes it under.
  utils::ReplacementFile m_output;
  std::string m_writingPath;
  GifStream m_stream;  // what the encoder writes goes through it
};

// The recorder as the machine's screenshot code uses it: frame and close
// failures come back as Status values so that a save fails as a whole.
class MachineGifRecorderAdapter : public MachineGifRecorder {
 public:
  Status Begin(Machine& machine, const std::filesystem::path& path, uint32_t framesPerSecond,
               bool includeBorder) override;
  // codec_error when the frame could not be added.
  Status AddFrame(Machine& machine) override;
  // error_saving_file when the file could not be completed.
  Status Finish() override;

  GifRecorder& Recorder() { return m_recorder; }

 private:
  GifRecorder m_recorder;
};
