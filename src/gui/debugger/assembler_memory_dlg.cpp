/*
 * Runs the modal dialog that pokes one byte or assembled statements into the host's machine.
 * Whichever mode is active, the bytes to write are gathered in m_bytes, by SetSingleByte or by
 * AssembleText, and OnPoke writes just that vector. Machine memory, the assembler and the debugger
 * are reached through OnHost, while the controls are handled outside it. The settings that outlive
 * the dialog are kept in Config, some stored as they change and the rest in the destructor.
 */
#include <tuple>

#include "debugger/assembler_memory_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/devtools/asm_instruction.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/symbol_collection.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "host_lock.h"
#include "debugger/poke_text.h"
#include "debugger/select_symbol_dlg.h"
#include "tool_windows.h"
#include "widgets.h"

namespace {

constexpr int kPokeMemoryCommand = 1061;

}  // namespace

AssemblerMemoryDlg::AssemblerMemoryDlg(wxWindow* parent, HostHandle host,
                                       const PageDescriptor* start)
    : AssemblerForm(parent, _("Poke Memory")), m_host(host), m_start(start) {
  m_textCtrlMnemonic->SetMaxLength(256);
  Config& config = Config::Get();
  {
    // The assembler is made on the host's thread with the host's evaluator,
    // and used there only (AssembleText).
    const auto [recording, symbols] = OnHost(host, [this](MachineHost& owned) {
      // The assembler keeps a raw pointer to the debugger's evaluator, so it must not be used once
      // that evaluator is gone.
      m_assembler = std::make_unique<velvz80::Z80Instruction>(&owned.Debugger().GetDebuggerEvaluator(),
                                                              velvz80::Z80Instruction::OperandCallback());
      return std::pair(owned.IsRZXRecording(), owned.Debugger().GetSymbols().HasSymbols());
    });
    // OnPoke tests this button's state too, so disabling it also blocks the write itself. The
    // recording state is sampled here once, when the dialog opens.
    if (recording) m_buttonPoke->Enable(false);
    m_buttonSymbol->Enable(symbols);
    const bool pokeMode = config.DebuggerProdMode == 1;
    m_radioBtnPoke->SetValue(pokeMode);
    m_radioBtnAssemble->SetValue(!pokeMode);
    if (pokeMode) {
      m_spinCtrlValue->SetFocus();
    } else {
      m_textCtrlMnemonic->SetFocus();
    }
    const uint16_t address = start != nullptr ? start->address : config.DebuggerLastPokeAddress;
    SetBase(config.DebuggerResolveInHex ? 16 : 10);
    m_spinCtrlAddress->SetValue(address);
    // Setting a spin control from code raises no spin event, so the byte has to be fetched
    // explicitly after the address is set.
    ShowByteAtAddress();
    // False because the mnemonic field is still empty here; the last statement of the constructor
    // fills it and starts the assembly. In poke mode this call already makes the shown byte the
    // pending one.
    ApplyMode(false);
  }
  m_checkBoxAutoIncrement->SetValue(config.DebuggerAssemblyAutoIncrement);
  m_checkBoxHexadecimal->SetValue(config.DebuggerResolveInHex);

  // The handlers are bound after the fields have their starting values, so filling them above
  // triggers none of these. The mnemonic is the exception and is set after the binding on purpose.
  Bind(wxEVT_TEXT, &AssemblerMemoryDlg::OnMnemonicChanged, this, kMnemonicTextId);
  Bind(wxEVT_SPINCTRL, &AssemblerMemoryDlg::OnAddressChanged, this, kAddressSpinId);
  Bind(wxEVT_SPINCTRL, &AssemblerMemoryDlg::OnValueChanged, this, kValueSpinId);
  Bind(wxEVT_BUTTON, &AssemblerMemoryDlg::OnSymbol, this, kSymbolButtonId);
  Bind(wxEVT_BUTTON, &AssemblerMemoryDlg::OnPoke, this, kPokeButtonId);
  Bind(wxEVT_RADIOBUTTON, &AssemblerMemoryDlg::OnAssembleMode, this, kAssembleRadioId);
  Bind(wxEVT_RADIOBUTTON, &AssemblerMemoryDlg::OnPokeMode, this, kPokeRadioId);
  Bind(wxEVT_CHECKBOX, &AssemblerMemoryDlg::OnToggleHex, this, kHexadecimalId);

  // Raises the text event, which assembles it in assemble mode.
  m_textCtrlMnemonic->SetValue(wxString(config.DebuggerLastAssembly.c_str(), wxConvLibc));
}

AssemblerMemoryDlg::~AssemblerMemoryDlg() {
  Config& config = Config::Get();
  config.DebuggerLastAssembly = WxStringToNarrow(m_textCtrlMnemonic->GetValue());
  config.DebuggerAssemblyAutoIncrement = m_checkBoxAutoIncrement->GetValue();
  // An address handed in by the caller does not replace the remembered one. Only the pointer's
  // being null matters here; it is not dereferenced after construction.
  if (m_start == nullptr) {
    config.DebuggerLastPokeAddress = static_cast<uint16_t>(m_spinCtrlAddress->GetValue());
  }
}

// The poke button alone decides the mode, and all other methods ask here.
bool AssemblerMemoryDlg::IsAssembleMode() const { return !m_radioBtnPoke->GetValue(); }

uint8_t AssemblerMemoryDlg::ReadMemory(uint16_t address) {
  return OnHost(*m_host, [address](MachineHost& host) -> uint8_t {
    const Machine* machine = host.GetMachine();
    // Without a machine the byte reads as 0xFF.
    return machine != nullptr ? machine->ReadByte(address) : 0xFF;
  });
}

void AssemblerMemoryDlg::ShowByteAtAddress() {
  m_spinCtrlValue->SetValue(ReadMemory(static_cast<uint16_t>(m_spinCtrlAddress->GetValue())));
}

void AssemblerMemoryDlg::SetBase(int base) {
  // The toolkit may read the shown text back in the new base: keep the
  // numbers themselves.
  const int address = m_spinCtrlAddress->GetValue();
  const int value = m_spinCtrlValue->GetValue();
  m_spinCtrlAddress->SetBase(base);
  m_spinCtrlValue->SetBase(base);
  // For example, 16384 shown in decimal and read back as hexadecimal would become 0x16384, which
  // no longer fits a 16-bit address.
  m_spinCtrlAddress->SetValue(address);
  m_spinCtrlValue->SetValue(value);
}

void AssemblerMemoryDlg::ApplyMode(bool assembleNow) {
  const bool assemble = IsAssembleMode();
  m_staticTextMnemonicLabel->Enable(assemble);
  m_textCtrlMnemonic->Enable(assemble);
  m_staticTextValueLabel->Enable(!assemble);
  m_spinCtrlValue->Enable(!assemble);
  // Entering poke mode drops any assembled bytes in favour of the value field, whatever
  // assembleNow says; the flag only matters for assemble mode.
  if (!assemble) {
    SetSingleByte(m_spinCtrlValue->GetValue());
  } else if (assembleNow) {
    AssembleText();
  }
}

void AssemblerMemoryDlg::SetSingleByte(int value) {
  m_bytes.assign(1, static_cast<uint8_t>(value));
  // ChangeValue, unlike SetValue, raises no text event.
  m_textCtrlHexOutput->ChangeValue(poke_text::ByteText(m_bytes.front()));
}

void AssemblerMemoryDlg::AssembleText() {
  const std::string text = WxStringToNarrow(m_textCtrlMnemonic->GetValue());
  // The assembler evaluates its operands with the host's evaluator.
  const auto address = static_cast<uint16_t>(m_spinCtrlAddress->GetValue());
  // The lambda borrows the local text by reference, which works because OnHost hands back the
  // result before this function goes on.
  const poke_text::Assembled result = OnHost(*m_host, [this, address, &text](MachineHost&) {
    return poke_text::AssembleStatements(*m_assembler, address, text);
  });
  // Replaces the pending bytes completely, so nothing from an earlier text can be poked; an empty
  // result makes OnPoke return at once.
  m_bytes = result.bytes;
  m_textCtrlHexOutput->ChangeValue(wxString::FromUTF8(poke_text::PreviewText(result)));
}

void AssemblerMemoryDlg::OnMnemonicChanged(wxCommandEvent&) {
  if (IsAssembleMode()) AssembleText();
}

void AssemblerMemoryDlg::OnAddressChanged(wxSpinEvent&) { ShowByteAtAddress(); }

void AssemblerMemoryDlg::OnValueChanged(wxSpinEvent& event) { SetSingleByte(event.GetPosition()); }

void AssemblerMemoryDlg::OnSymbol(wxCommandEvent&) {
  PageDescriptor where{static_cast<uint16_t>(m_spinCtrlAddress->GetValue()), RAMPage::any,
                       ROMType::any};
  std::string name;
  SelectSymbolDlg selector(*m_host, &where, &name, this);
  // The selector writes its choice into `where`; on cancel the address field is left alone.
  if (selector.ShowModal() != wxID_OK) return;
  m_spinCtrlAddress->SetValue(where.address);
  ShowByteAtAddress();
}

void AssemblerMemoryDlg::OnPoke(wxCommandEvent&) {
  if (m_bytes.empty() || !m_buttonPoke->IsEnabled()) return;
  const auto address = static_cast<uint16_t>(m_spinCtrlAddress->GetValue());
  OnHost(*m_host, [this, address](MachineHost& host) {
    if (Machine* machine = host.GetMachine()) {
      for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        // The cast wraps at the top of memory: two bytes poked at 0xFFFF go to 0xFFFF and 0x0000.
        machine->WriteByte(static_cast<uint16_t>(address + i), m_bytes[i]);
      }
    }
  });
  if (m_checkBoxAutoIncrement->GetValue()) {
    // Moves past what was written: three bytes at 32768 lead to 32771. It wraps at 65536 like the
    // write loop.
    m_spinCtrlAddress->SetValue(static_cast<uint16_t>(address + m_bytes.size()));
  }
  // Bytes can depend on the address: a relative jump to 32768 is 18 FE at 32768 but 18 FC at
  // 32770. Assembling again makes the pending bytes fit the address now shown.
  if (IsAssembleMode()) AssembleText();
  // Sent after the write, so observers that read memory again find the new bytes.
  OnHost(*m_host, [](MachineHost& host) { host.NotifyObservers(ObserverEvent::MemoryEdited, 0); });
}

void AssemblerMemoryDlg::OnAssembleMode(wxCommandEvent&) {
  // The constructor takes 1 as poke mode and every other value as assemble mode.
  Config::Get().DebuggerProdMode = 0;
  ApplyMode(true);
}

void AssemblerMemoryDlg::OnPokeMode(wxCommandEvent&) {
  Config::Get().DebuggerProdMode = 1;
  ApplyMode(true);
}

void AssemblerMemoryDlg::OnToggleHex(wxCommandEvent&) {
  const bool hex = m_checkBoxHexadecimal->GetValue();
  OnHost(*m_host, [hex](MachineHost& host) { host.Debugger().SetResolveInHex(hex); });
  SetBase(hex ? 16 : 10);
  ShowByteAtAddress();
}

void RegisterPokeMemoryDialog() {
  tool_windows::RegisterDialog(kPokeMemoryCommand, [](wxWindow* parent, HostHandle host) {
    // The dialog lives on the stack, so its destructor stores the settings as soon as the modal
    // loop ends.
    AssemblerMemoryDlg dialog(parent, host, nullptr);
    dialog.ShowModal();
  });
}
