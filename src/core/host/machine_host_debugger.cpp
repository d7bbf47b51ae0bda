// The host's side of the debugger's expressions: what its evaluator reads of
// the host (machine, symbols, border, tape deck, printer) and snippet-text
// expansion.

#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/symbol_collection.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/models/spectrum/speccy.h"
#include "core/tape/tape_deck.h"

namespace {

class HostEvalOwner final : public DebuggerEvalOwner {
 public:
  explicit HostEvalOwner(MachineHost& host) : m_host(host) {}

  Machine* GetEvalMachine() override { return m_host.GetMachine(); }
  SymbolCollection* GetEvalSymbols() override { return &m_host.GetSymbols(); }

  int32_t GetBorderColour() override {
    const auto* spectrum = dynamic_cast<const Speccy*>(m_host.GetMachine());
    return spectrum ? (spectrum->GetLastPortFEWrite() & 7) : -1;
  }

  bool GetTapeState(int64_t& blockPlusOne, int32_t& status) override {
    const TapeDeck* deck = m_host.GetTapeDeck();
    if (!deck) return false;
    blockPlusOne = static_cast<int64_t>(deck->GetDisplayBlockNumber());
    status = static_cast<int32_t>(deck->GetStatus());
    return true;
  }

  // No ZX Printer is emulated by this build's peripherals.
  bool GetPrinterState(int32_t&, int32_t&, int32_t&) override { return false; }

 private:
  MachineHost& m_host;
};

}  // namespace

void MachineHost::CreateDebuggerEvaluator() {
  m_evalOwner = std::make_unique<HostEvalOwner>(*this);
  m_evaluator = std::make_unique<DebuggerEvalExpr>(*m_evalOwner);
}

void MachineHost::ExpandText(std::string& text) {
  if (m_evaluator) m_evaluator->ExpandText(text);
}
