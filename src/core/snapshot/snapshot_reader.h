#pragma once

// SnapshotReader: decodes one snapshot file into the machine of its host.
//
// A load has two steps. Decode judges the file whole: the format reads it
// into the reader's own state (an image) and touches nothing of the host, so
// that a file refused there leaves the user's machine as it was. Parse then
// creates a machine of the file's model through the host and writes memory,
// registers, paging and add-on state. Load drives both and then finishes
// the machine so that it can run.
// The reader outlives the load: the host keeps it as its current reader and
// the emulation loop asks it the playback questions every frame, which only
// the input-recording player answers differently from the defaults here.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/foundations/enums.h"
#include "core/foundations/status.h"
#include "core/machine/peripheral.h"
#include "core/snapshot/snapshot_base.h"
#include "core/snapshot/snapshot_image.h"

class Machine;
namespace velvz80 {
class Z80;
}

class SnapshotReader : public SnapshotBase {
 public:
  SnapshotReader(MachineContext& context, FileType type, std::shared_ptr<DataSource> source);
  ~SnapshotReader() override;

  // ---- Virtual operations ----------------------------------------------------

  virtual bool IsPlaying() const { return m_playing; }
  // Reads the whole file into the reader (DecodeImage), the host's machine
  // untouched; called only by Load, or by the host before Apply. The
  // default reads nothing, for a reader that decides as it applies.
  virtual Status Decode() { return Status::ok; }
  // Builds the machine and applies what Decode read; called only by Apply.
  // The default applies the decoded image to a new machine of its model; a
  // reader with neither a format nor an image answers unsupported.
  virtual Status Parse();
  // Colour state, memory map and the first frame's copy of screen memory.
  virtual void FinaliseMachine();

  // Playback of an input recording; the defaults answer as a reader that
  // plays nothing.
  virtual Status StartPlayback() { return Status::ok; }
  virtual void StopPlayback() {}
  virtual bool NextFrame() { return false; }
  virtual int32_t GetFrameFetchCount() const { return 0; }
  virtual void OnFrameEnd() {}
  // Whether the frame being played is the recording's last.
  virtual bool IsPlayingLastFrame() const { return false; }
  // The last frame's fetches ran out before the machine's frame end: the
  // recording ends there, within the frame.
  virtual void OnEndWithinFrame() {}
  virtual uint8_t ReadPort(uint16_t port) {
    (void)port;
    return 255;
  }
  virtual int32_t GetRemainingPortReads() const { return 0; }
  virtual int32_t GetProgressPercent() const { return 100; }
  virtual int32_t GetPartNumber() const { return 0; }
  // False only for a file that shows a picture and leaves the machine alone.
  virtual bool ReplacesMachineState() const { return true; }
  // Delivers a level of a multi-level file into memory.
  virtual Status LoadLevel(uint16_t address, uint8_t level);

  // ---- The loading driver ----------------------------------------------------

  // Decodes the file and applies it (Decode, then Apply).
  Status Load();
  // Parses what Decode read into the host's machine and makes the machine
  // ready to run. Answers the first failure of the parse; the machine is
  // then left as the parse left it.
  Status Apply();

  // ---- Services for the format readers ---------------------------------------

  // Has the host build a machine of the model (its configured peripherals
  // are not attached). True when the host then has a machine of exactly
  // that model.
  bool CreateMachine(Model model);
  // Whether the host could build one (the model exists, its ROMs are
  // there); nothing is built. A refusal is reported.
  bool CanCreateMachine(Model model) const;
  // Sets the processor's interrupt mode from a file byte; a value above 2
  // becomes 1 when I holds the ROM's 0x3F and 2 otherwise, with a warning.
  void SetInterruptMode(uint8_t mode);
  // Applies a joystick a file records for one input (0 keyboard, 1 and 2
  // the controllers): attaches the interface it needs and, when controller
  // overrides are allowed and the host is no preview, makes it the input's
  // emulated joystick.
  void SelectJoystick(EmulatedJoystick type, uint32_t input);
  // The same for the joystick a file records for the keyboard (input 0):
  // nothing at all happens unless controller overrides are allowed and the
  // host is no preview; then the Kempston or Fuller interface is attached
  // when the machine takes it, and the keyboard's profile is set either way.
  void SelectKeyboardJoystick(EmulatedJoystick type);
  // Attaches an add-on the file records and reports whether it came.
  bool AttachPeripheral(PeripheralId id, int32_t parameter);
  void SetCustomData(const std::vector<uint8_t>& data);
  // Logs a creator's custom data readably: XML text elements, text lines or
  // hexadecimal.
  void InterpretAndDisplayCustomData(const std::vector<uint8_t>& data);
  // The host's machine; null when there is none.
  Machine* GetMachine() const;
  // The processor of the host's machine; only when a machine exists.
  velvz80::Z80& GetZ80() const;

  // Reports a message while a file loads: the text goes to the host's load
  // messages and, behind the tag, to the log with the severity.
  void Report(std::string_view tag, int32_t severity, const std::string& text) const;
  // The tag of the format's own messages ("[SNPR] " for a reader without
  // one); the machine reports what it cannot apply behind it.
  std::string_view GetFormatTag() const { return m_formatTag; }

  // A format's decoder: bytes to an image, telling the listener as it goes.
  using Decoder = std::function<Status(const uint8_t* bytes, std::size_t length,
                                       SnapshotImage& image, SnapshotDecodeListener& listener)>;
  // Runs the decoder over the file with this reader listening and keeps the
  // image for Parse: each model the decoder names must be one the host can
  // build, messages go to the load messages and the log, and the creator
  // record is kept and shown. Nothing of the host's machine changes.
  Status DecodeImage(const Decoder& decoder);
  // The image DecodeImage kept (empty before, and once Parse applied it),
  // handed over to a reader that applies it itself.
  std::optional<SnapshotImage> TakeDecodedImage() { return std::exchange(m_image, std::nullopt); }
  void SetDecodedImage(std::optional<SnapshotImage> image) { m_image = std::move(image); }
  // Applies an image to the host's machine; unexpected without a machine.
  Status ApplyImage(const SnapshotImage& image);

  // ---- Fields ----------------------------------------------------------------

  const std::shared_ptr<DataSource>& GetSource() const { return m_source; }
  // The loaded bytes of the source (empty when there is no source).
  const std::vector<uint8_t>& GetData() const;
  const std::string& GetCreator() const { return m_creator; }
  void SetCreator(std::string creator) { m_creator = std::move(creator); }
  const std::vector<uint8_t>& GetCustomData() const { return m_customData; }
  int32_t GetFramesPlayed() const { return m_framesPlayed; }
  // Set by an input recording on the readers of the snapshots it holds:
  // their tapes stay out of the host's deck.
  void SetWithinRecording(bool within) { m_withinRecording = within; }
  bool IsWithinRecording() const { return m_withinRecording; }
  const std::optional<bool>& GetPauseAfterLoad() const { return m_pauseAfterLoad; }
  bool GetPlaybackSucceeded() const { return m_playbackSucceeded; }
  bool GetSkipRedraw() const { return m_skipRedraw; }

 protected:
  static constexpr const char* kTag = "[SNPR] ";

  std::string_view m_formatTag = kTag;

  std::shared_ptr<DataSource> m_source;
  std::string m_creator;
  std::vector<uint8_t> m_customData;
  int32_t m_framesPlayed = 0;
  std::optional<bool> m_pauseAfterLoad;
  bool m_playing = false;
  bool m_playbackSucceeded = false;
  bool m_skipRedraw = false;
  bool m_withinRecording = false;
  std::optional<SnapshotImage> m_image;

 private:
  // Makes the type the emulated joystick of the input's active profile,
  // moving the input to its "Default" profile first when it has one.
  void OverrideProfileJoystick(EmulatedJoystick type, uint32_t input);
};
