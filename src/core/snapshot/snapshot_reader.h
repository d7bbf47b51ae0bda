#pragma once

// SnapshotReader: decodes one snapshot file into the machine of its host.
//
// A format reader overrides Parse, which creates a machine of the file's
// model through the host and writes memory, registers, paging and add-on
// state. Load drives it and then finishes the machine so that it can run.
// The reader outlives the load: the host keeps it as its current reader and
// the emulation loop asks it the playback questions every frame, which only
// the input-recording player answers differently from the defaults here.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
  // The format's decoder; called only by Load. A reader without a format
  // answers unsupported.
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

  // Parses the file into the host's machine and makes the machine ready to
  // run. Answers the first failure of the parse; the machine is then left as
  // the parse left it.
  Status Load();

  // ---- Services for the format readers ---------------------------------------

  // Has the host build a machine of the model (its configured peripherals
  // are not attached). True when the host then has a machine of exactly
  // that model.
  bool CreateMachine(Model model);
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
  // Runs the decoder over the file with this reader listening: the machine
  // of the model the file names is built as soon as the decoder knows it,
  // messages go to the load messages and the log, and the creator record is
  // kept and shown. A decoded image is then applied to the machine; after a
  // failure the new machine is left as it was built.
  Status DecodeAndApply(const Decoder& decoder);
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

 private:
  // Makes the type the emulated joystick of the input's active profile,
  // moving the input to its "Default" profile first when it has one.
  void OverrideProfileJoystick(EmulatedJoystick type, uint32_t input);
};
