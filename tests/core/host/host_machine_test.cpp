// Creating machines, refusing what cannot be built, resets and peripherals.

#include <gtest/gtest.h>

#include "core/basic/spectrum_texts.h"
#include "core/database/config.h"
#include "core/models/spectrum/speccy.h"
#include "core/tape/tape_deck.h"
#include "host_fixture.h"
#include "settings_value.h"

namespace {

using hosttest::Ev;
using hosttest::FakePeripheralFactory;
using hosttest::HostTest;
using hosttest::HostLogCapture;
using Events = std::vector<std::pair<int, int>>;

constexpr const char* kPrevented =
    "[HOST] A machine creation has been prevented: probably an attempt to change the current "
    "machine in a snippet run by a breakpoint";

TEST_F(HostTest, CreationAnnouncesTheModelAndFollowsPauseOnCreation) {
  ASSERT_NE(host->CreateMachine(Model::spectrum_16k), nullptr);
  EXPECT_EQ(host->GetModel(), Model::spectrum_16k);
  EXPECT_EQ(observer.events, (Events{Ev(ObserverEvent::ExecutionStateChanged, 0),
                                     Ev(ObserverEvent::MachineCreated, 0)}));

  host->SetPauseOnCreation(true);
  observer.events.clear();
  ASSERT_NE(host->CreateMachine(Model::spectrum_48k), nullptr);
  EXPECT_EQ(host->GetExecutionState(), ExecutionState::Paused);
  EXPECT_EQ(observer.events, (Events{Ev(ObserverEvent::ExecutionStateChanged, 1),
                                     Ev(ObserverEvent::MachineCreated, 1)}));
}

TEST_F(HostTest, ModelsThatCannotBeBuiltLeaveTheCurrentMachineInPlace) {
  Machine& before = Make48K();
  HostLogCapture log;
  // Numbers outside the models, as a damaged snapshot could carry.
  for (int32_t n : {9, 12, -1}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(host->CreateMachine(static_cast<Model>(n)), nullptr);
    EXPECT_EQ(host->InstantiateMachine(static_cast<Model>(n)), nullptr);
    EXPECT_EQ(host->GetMachine(), &before);
    EXPECT_EQ(host->GetModel(), Model::spectrum_48k);
  }
  EXPECT_TRUE(observer.Of({ObserverEvent::MachineCreated}).empty());
  EXPECT_TRUE(log.Contains("there is no such model"));
}

// The Jupiter Ace listens to its host: the hit of its hidden error
// breakpoint is announced (code 31) without pausing the run, and the
// machine turns it into one error report.
TEST_F(HostTest, TheJupiterAceHearsItsErrorBreakpointThroughTheHost) {
  Machine* ace = host->CreateMachine(Model::ace);
  ASSERT_NE(ace, nullptr);
  EXPECT_EQ(host->GetModel(), Model::ace);
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.JupiterShowSystemErrors = true; });
  EXPECT_FALSE(ace->GetErrorReport());
  ASSERT_EQ(ace->Breakpoints().GetBreakpoints().size(), 1u);
  const uint32_t id = ace->Breakpoints().GetBreakpoints()[0].id;
  observer.events.clear();

  // The ROM's error restart: POP HL / LD A,(HL) / LD (0x3C3D),A, entered
  // with the code's address on the stack.
  velvz80::Z80& z80 = ace->GetZ80();
  z80.IX.W = 0x3C00;
  z80.SP = 0x7000;
  ace->WriteByte(0x7000, 0x00);
  ace->WriteByte(0x7001, 0x71);
  ace->WriteByte(0x7100, 13);
  z80.PC = 0x0020;
  z80.IFF1 = z80.IFF2 = 0;
  for (int i = 0; i < 3; ++i) ace->RunFrame(FrameRunOptions{true, false, FrameRunOptions::kNoStop});
  EXPECT_EQ(observer.Of({ObserverEvent::SingleStepped}).size(), 0u);
  EXPECT_EQ(host->GetExecutionState(), ExecutionState::Running);
  bool heard = false;
  for (const auto& [code, value] : observer.events) {
    if (code == kObserverEventAceBreakpoint && value == static_cast<int>(id)) heard = true;
  }
  EXPECT_TRUE(heard);
  EXPECT_EQ(ace->GetErrorReport(), "System error 13 (Word not found)");
  EXPECT_FALSE(ace->GetErrorReport());
}

TEST_F(HostTest, CreationIsRefusedWhileABreakpointSnippetRuns) {
  Machine& before = Make48K();
  HostLogCapture log;
  host->BeginSnippet();
  EXPECT_EQ(host->CreateMachine(Model::spectrum_16k), nullptr);
  host->ResetMachine(true);
  EXPECT_EQ(host->GetMachine(), &before);
  EXPECT_EQ(host->GetExecutionState(), ExecutionState::Running);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_TRUE(log.Has(1, kPrevented));
  host->EndSnippet();
}

TEST_F(HostTest, SoftResetKeepsTheMachineAndHardResetRebuildsTheSameModel) {
  Machine& m = Make48K(Model::spectrum_16k);
  for (int i = 0; i < 5; ++i) host->UpdateNow();
  ASSERT_GT(m.GetTotalTStates(), 0u);

  observer.events.clear();
  host->ResetMachine(false);
  EXPECT_EQ(host->GetMachine(), &m);
  EXPECT_EQ(m.GetCompletedFrameTStates(), 0u);
  EXPECT_EQ(observer.events, (Events{Ev(ObserverEvent::MachineStateChanged, 0)}));

  observer.events.clear();
  host->ResetMachine(true);
  ASSERT_NE(host->GetMachine(), nullptr);
  EXPECT_EQ(host->GetModel(), Model::spectrum_16k);
  EXPECT_EQ(observer.Of({ObserverEvent::MachineCreated}),
            (Events{Ev(ObserverEvent::MachineCreated, 0)}));
}

TEST_F(HostTest, ConfiguredPeripheralsAreAttachedAfterTheCreationInIdOrder) {
  FakePeripheralFactory factory(*host);
  // 0 and 2 are wanted, 9 is not a 48K peripheral.
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) {
    s.model_peripherals[Model::spectrum_48k] = (1 << 0) | (1 << 2) | (1 << 9);
  });
  ASSERT_NE(host->CreateMachineWithPeripherals(Model::spectrum_48k), nullptr);
  EXPECT_EQ(observer.Of({ObserverEvent::MachineCreated, ObserverEvent::PeripheralAttached}),
            (Events{Ev(ObserverEvent::MachineCreated, 1),
                    Ev(ObserverEvent::PeripheralAttached, 0),
                    Ev(ObserverEvent::PeripheralAttached, 2)}));
  EXPECT_EQ(host->GetMachine()->GetAttachedPeripheralMask(), (1u << 0) | (1u << 2));

  // A hard reset rebuilds with the settings' set, not with what was attached.
  host->SetPeripherals(1u << 4, true, false);
  host->ResetMachine(true);
  EXPECT_EQ(host->GetMachine()->GetAttachedPeripheralMask(), (1u << 0) | (1u << 2));
}

TEST_F(HostTest, PeripheralSetsAttachExactlyTheIdsGiven) {
  FakePeripheralFactory factory(*host);
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.model_peripherals[Model::spectrum_48k] = 1 << 6; });
  ASSERT_NE(host->CreateMachineWithPeripheralSet(Model::spectrum_48k, {31, 2}), nullptr);
  EXPECT_EQ(host->GetMachine()->GetAttachedPeripheralMask(), 0u);

  observer.events.clear();
  ASSERT_NE(host->CreateMachineWithPeripheralSet(Model::spectrum_48k, {2, 0}), nullptr);
  EXPECT_EQ(observer.Of({ObserverEvent::PeripheralAttached}),
            (Events{Ev(ObserverEvent::PeripheralAttached, 0),
                    Ev(ObserverEvent::PeripheralAttached, 2)}));

  // An empty set means the configured peripherals.
  ASSERT_NE(host->CreateMachineWithPeripheralSet(Model::spectrum_48k, {}), nullptr);
  EXPECT_EQ(host->GetMachine()->GetAttachedPeripheralMask(), 1u << 6);
}

TEST_F(HostTest, SetPeripheralsReportsWhenAResetIsNeeded) {
  FakePeripheralFactory factory(*host);
  factory.hardReset = {4};
  factory.paging = {13};
  Make48K();
  EXPECT_FALSE(host->SetPeripherals(0, false, true));  // nothing attached yet

  HostLogCapture log;
  EXPECT_TRUE(host->SetPeripherals((1u << 0) | (1u << 4) | (1u << 13), true, true));
  EXPECT_EQ(host->GetMachine()->GetAttachedPeripheralMask(), (1u << 0) | (1u << 4) | (1u << 13));
  EXPECT_TRUE(log.Contains(" is being attached, requiring machine to be reset"));
  // The paging peripheral shows in the address space.
  EXPECT_EQ(host->GetMachine()->ReadByte(0x0000), 0xA5);

  EXPECT_FALSE(host->SetPeripherals(0, true, true));  // add only: nothing changes
  EXPECT_EQ(host->GetMachine()->GetAttachedPeripheralMask(), (1u << 0) | (1u << 4) | (1u << 13));

  observer.events.clear();
  EXPECT_TRUE(host->SetPeripherals(0, false, true));
  EXPECT_EQ(host->GetMachine()->GetAttachedPeripheralMask(), 0u);
  EXPECT_EQ(observer.Of({ObserverEvent::PeripheralDetached}),
            (Events{Ev(ObserverEvent::PeripheralDetached, 0),
                    Ev(ObserverEvent::PeripheralDetached, 4),
                    Ev(ObserverEvent::PeripheralDetached, 13)}));
  EXPECT_TRUE(log.Contains(" is being detached, requiring machine to be reset"));
  EXPECT_NE(host->GetMachine()->ReadByte(0x0000), 0xA5);  // the ROM again
}

}  // namespace

namespace {

TEST_F(HostTest, AHardResetEndsATapeRecordingBeforeTheMachineGoes) {
  Make48K();
  host->GetTapeDeck()->CreateBlankTape();
  ASSERT_EQ(host->GetTapeDeck()->ToggleRecording(), Status::ok);
  ASSERT_EQ(host->GetTapeDeck()->GetStatus(), TapeDeckStatus::recording);
  observer.events.clear();
  host->ResetMachine(true);
  EXPECT_NE(host->GetTapeDeck()->GetStatus(), TapeDeckStatus::recording);
  // The deck reports its stop before the new machine is announced.
  const auto seen = observer.Of({ObserverEvent::TapeStateChanged, ObserverEvent::MachineCreated});
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front().first, ToCode(ObserverEvent::TapeStateChanged));
  EXPECT_EQ(seen.back(), Ev(ObserverEvent::MachineCreated, 1));

  // A soft reset leaves a recording alone.
  ASSERT_EQ(host->GetTapeDeck()->ToggleRecording(), Status::ok);
  host->ResetMachine(false);
  EXPECT_EQ(host->GetTapeDeck()->GetStatus(), TapeDeckStatus::recording);
}

}  // namespace

namespace {

// A TZX whose first block selects between the two standard-speed blocks
// after it.
std::shared_ptr<DataSource> SelectTape() {
  std::vector<uint8_t> bytes = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20,
                                0x28, 13, 0, 2, 1, 0, 3, 'O', 'n', 'e', 2, 0, 3, 'T', 'w', 'o'};
  for (uint8_t n = 1; n <= 2; ++n) bytes.insert(bytes.end(), {0x10, 0xE8, 0x03, 3, 0, 0xFF, n, n});
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData("select.tzx", bytes);
  return source;
}

// Only a host with an owner (the main window's) waits at a select block for
// a choice; any other host's deck stops there.
TEST_F(HostTest, ASelectBlockWaitsForAChoiceOnlyOnAHostWithAnOwner) {
  for (bool owner : {false, true}) {
    SCOPED_TRACE(owner);
    Make48K();
    host->SetHasOwner(owner);
    EXPECT_EQ(host->HasOwner(), owner);
    TapeDeck& deck = *host->GetTapeDeck();
    ASSERT_EQ(deck.InsertTape(SelectTape()), Status::ok);
    ASSERT_EQ(deck.GetBlocks().size(), 3u);
    observer.events.clear();
    deck.Play();
    EXPECT_EQ(deck.GetPhase(), owner ? TapePhase::AwaitingSelection : TapePhase::Stopped);
    EXPECT_EQ(observer.Of({ObserverEvent::TZXSelectBlock}).size(), owner ? 1u : 0u);
    EXPECT_EQ(deck.GetSelectTexts(), owner ? (std::vector<std::string>{"One", "Two"}) : std::vector<std::string>{});
    if (owner) {
      EXPECT_TRUE(deck.MoveToBlock(2));
      EXPECT_EQ(deck.GetCurrentBlock(), 2u);
      EXPECT_EQ(deck.GetStatus(), TapeDeckStatus::playing);
    }
  }
}

// Each machine keeps the keys its own host handed it: two hosts side by side
// see only their own (the ROM's LAST K takes the key on one only), a machine
// built in place of another takes over the keys held, and letting go is seen
// at the next read.
TEST_F(HostTest, EachHostsMachineKeepsTheKeysItsHostHandedIt) {
  constexpr uint16_t kLastK = 0x5C08;
  Machine& first = Make48K();
  MachineHost other;
  Machine* second = other.CreateMachine(Model::spectrum_48k);
  ASSERT_NE(second, nullptr);
  for (int i = 0; i < 100; ++i) {
    host->UpdateNow();
    other.UpdateNow();
  }
  ASSERT_NE(first.ReadByte(kLastK), '1');

  KeyboardState keys;
  first.PressKey(keys, ZXKeyFromName("1"));  // half-row 0xF7FE, bit 0
  host->SetKeyboardState(keys);
  for (int i = 0; i < 5; ++i) {
    host->UpdateNow();
    other.UpdateNow();
  }
  EXPECT_EQ(first.ReadByte(kLastK), '1');
  EXPECT_NE(second->ReadByte(kLastK), '1');
  EXPECT_EQ(second->GetInputState(), KeyboardState{});

  Machine* replaced = host->CreateMachine(Model::spectrum_128k);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->GetInputState(), keys);
  auto& spectrum = dynamic_cast<Speccy&>(*replaced);
  EXPECT_EQ(spectrum.ReadPort(0xF7FE) & 0x1F, 0x1E);
  host->SetKeyboardState(KeyboardState{});
  EXPECT_EQ(spectrum.ReadPort(0xF7FE) & 0x1F, 0x1F);

  // Without a machine the keys go nowhere.
  host->DestroyMachine();
  host->SetKeyboardState(keys);
  EXPECT_EQ(host->CreateMachine(Model::spectrum_48k)->GetInputState(), KeyboardState{});
}

}  // namespace
