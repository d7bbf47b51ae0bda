#pragma once

// The Spectrum models the snapshot tests' hosts build when a reader asks:
// the 16K and 48K, and the 128K and +2. Other models are not made, as a
// host without them would answer.

#include <memory>

#include "core/machine/machine_context.h"
#include "core/models/spectrum/speccy128.h"
#include "core/models/spectrum/speccy48.h"

namespace snaptest {

// A newly built machine of the model (on the shared ROMs the host's base
// folder points at); null for a model not made here or one that fails to
// start.
// Whether MakeSpectrum makes the model (what the hosts answer a reader that
// judges a file).
inline bool MakesSpectrum(Model model) {
  return model == Model::spectrum_16k || model == Model::spectrum_48k ||
         model == Model::spectrum_128k || model == Model::spectrum_plus2;
}

inline std::unique_ptr<Speccy> MakeSpectrum(Model model, MachineContext& context) {
  std::unique_ptr<Speccy> m;
  if (model == Model::spectrum_16k || model == Model::spectrum_48k) {
    m = std::make_unique<Speccy48>(static_cast<int32_t>(model), context);
  } else if (model == Model::spectrum_128k || model == Model::spectrum_plus2) {
    m = std::make_unique<Speccy128>(static_cast<int32_t>(model), context);
  }
  if (m && m->Initialise() != Status::ok) m.reset();
  return m;
}

}  // namespace snaptest
