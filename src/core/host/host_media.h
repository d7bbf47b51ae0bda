#pragma once

// HostMedia: what a host's machine has inserted or loaded into it.
//
// It owns the host's cassette deck, the reader of the last loaded snapshot
// (which also plays an input recording or an SLT file's levels), the plain
// reader that stands in while none is loaded, and the POK trainers of the
// last POK file. It puts a decoded snapshot into a machine, inserts disk
// images into the +3's drive and microdrive cartridges into an Interface 1,
// making the machine they need when the current one cannot take them.
//
// Threads: it is part of its host and follows the host's rule: only the
// host's owning thread calls it (machine_host.h). Other threads reach it
// through a posted job.
//
// What it needs from the host: the host as the machine context the deck, the
// readers and the trainers are built on; the current machine, and making
// one for a tape, a disk or a cartridge; the load report and the observers;
// the settings; the debugger's companion symbols of a loaded snapshot. It
// reaches them through the host's public calls, and what only it may ask
// (a machine with the run's peripherals alone, one peripheral attached, the
// frame count after a snapshot) through HostMediaOwner, which the host hands
// it at construction. The host decides what a file is and which load takes
// it, drops the reader when it makes or destroys a machine and forgets the
// trainers then; the machine reaches the deck and the reader only through
// the host's machine context.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/foundations/enums.h"
#include "core/foundations/file_types.h"
#include "core/foundations/status.h"
#include "core/host/host_part.h"

class DataSource;
class Machine;
class MachineHost;
class TapeDeck;

// What the media part asks of its host beyond the host's public calls.
class HostMediaOwner {
 public:
  // A machine of the model for a disk or a cartridge, carrying the run's
  // peripherals alone (MachineHost::SetRunPeripherals); null when refused.
  virtual Machine* CreateMachineForMedia(Model model) = 0;
  // Attaches one peripheral, with its argument, when the machine takes it
  // and its slot is free; true when attached.
  virtual bool AttachMediaPeripheral(int32_t id, int32_t argument) = 0;
  // A snapshot has been put into the machine: the host brings its frame
  // count up to the processor's.
  virtual void OnSnapshotApplied() = 0;

 protected:
  ~HostMediaOwner() = default;
};

class HostMedia {
 public:
  // Empty until the host's constructor has it Open.
  HostMedia(MachineHost& host, HostMediaOwner& owner);
  ~HostMedia();
  HostMedia(const HostMedia&) = delete;
  HostMedia& operator=(const HostMedia&) = delete;

  // ---- The host's own --------------------------------------------------------

  // Builds the deck (rewound, empty) and the reader of no file; the host's
  // constructor calls it once its members are made.
  void Open();
  // Drops the deck (the host is going; the reader was dropped first).
  void Close();
  // Forgets the POK file and its trainers (a machine was made or destroyed).
  void ResetPokes();

  // ---- The tape ----------------------------------------------------------------

  // The host's deck; null before Open and after Close.
  TapeDeck* GetTapeDeck() const { return m_tapeDeck.get(); }
  // Whether the deck plays a tape now.
  bool IsTapePlaying() const;
  // Loads a tape as a load of its file does: the image is read whole (a
  // damaged one changes nothing), the tape in the deck ejected, and a
  // machine made for the tape where it needs one: with TapeAutoLoad on, a
  // new machine of the model the file is for (the current one's, else the
  // 48K), except that a machine of that model with disks in its drives is
  // kept; with it off, the model the file is for when the current machine
  // is another, and the 48K when there is none. Then the tape goes in and,
  // with TapeAutoLoad on, the machine is made to load it.
  Status LoadTape(const std::shared_ptr<DataSource>& source);

  // ---- Snapshots ------------------------------------------------------------

  // The reader of the last loaded snapshot; null when none.
  SnapshotReader* GetSnapshotReader() const { return m_snapshotReader.get(); }
  // The reader of the last loaded snapshot, or, when none is loaded, the
  // host's plain reader of no file (named "<no snapshot loaded>", file type
  // none, playing nothing); null only while the host is built or destroyed.
  SnapshotReader* GetSnapshotReaderOrDefault() const {
    return m_snapshotReader ? m_snapshotReader.get() : m_noSnapshotReader.get();
  }
  // Drops the reader of the last snapshot, letting the machine rebuild the
  // frame events a reader may have replaced.
  void DropSnapshotReader();
  // Whether an input recording is playing back.
  bool IsPlayingRecording() const;

  // Installs a reader that has decoded its file and applies it; then the
  // companion symbols, the side file's breakpoints and the pause the file
  // asks for (MachineStateChanged).
  Status LoadSnapshot(HostPart<SnapshotReader> decoded, const std::shared_ptr<DataSource>& source,
                      FileClass fileClass);
  // The reader of the source's type with the file judged whole (decoded):
  // nothing of the host changes. Null when no reader takes the type; the
  // decode's result in status.
  HostPart<SnapshotReader> DecodeSnapshotReader(const std::shared_ptr<DataSource>& source,
                                                Status& status);
  // Builds the machine from a decoded reader (a failure leaves a machine
  // the reader built reset).
  Status ApplySnapshotReader(SnapshotReader& reader);
  // Both: decodes the source into a machine; the reader is returned also
  // when its load failed (it may be null).
  HostPart<SnapshotReader> CreateSnapshotReader(const std::shared_ptr<DataSource>& source,
                                                Status& status);

  // ---- Disks, cartridges, trainers --------------------------------------------

  // Into the +3's first drive (a +3 made when the machine has no
  // controller; reset, or booted, as the settings ask).
  Status LoadDiskImage(const std::shared_ptr<DataSource>& source);
  // Into the first microdrive of an Interface 1 (the machine made or given
  // one as the settings ask), then the cartridge's run command typed.
  Status LoadMicrodriveCartridge(const std::shared_ptr<DataSource>& source);
  // Reads the trainers of a POK file into the trainer list.
  Status LoadPokFile(const std::shared_ptr<DataSource>& source);
  // The POK trainers of the last POK file (made on first use).
  SGDPokeManager& GetPokeManager();

 private:
  // Empties the POK trainer list (a snapshot was loaded).
  void ClearPokes();
  // Restores the breakpoints kept in a snapshot's side file.
  void LoadAuxiliaryFile(const std::filesystem::path& path);
  // A snapshot may ask for the machine to start paused or running.
  void ApplyRequestedPauseState();

  MachineHost& m_host;
  HostMediaOwner& m_owner;
  // Goes last: it stands in wherever a reader is needed and none is loaded.
  HostPart<SnapshotReader> m_noSnapshotReader;
  HostPart<SnapshotReader> m_snapshotReader;
  std::unique_ptr<TapeDeck> m_tapeDeck;
  HostPart<SGDPokeManager> m_pokeManager;
};
