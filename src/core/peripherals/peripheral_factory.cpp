#include "core/peripherals/peripheral_factory.h"

#include "core/machine/machine.h"
#include "core/peripherals/colour_boards.h"
#include "core/peripherals/paging_boards.h"
#include "core/peripherals/sound_boards.h"
#include "core/peripherals/speech_boards.h"
#include "core/storage/interface1.h"

namespace {

std::unique_ptr<Peripheral> Build(Machine& machine, PeripheralId id, std::optional<int32_t> option) {
  switch (id) {
    case PeripheralId::fuller_box: return std::make_unique<FullerBox>(machine);
    case PeripheralId::qsboard: return std::make_unique<QSSoundBoard>(machine);
    case PeripheralId::eme_soundbox: return std::make_unique<EMESoundBox>(machine);
    case PeripheralId::didaktic_melodik: return std::make_unique<DidaktikMelodik>(machine);
    case PeripheralId::cheetah_specdrum: return std::make_unique<CheetahSpecDrum>(machine);
    case PeripheralId::dk_3channel_sound: return std::make_unique<DK3ChannelSound>(machine);
    case PeripheralId::zx_128_ay: return std::make_unique<ZX128AY>(machine);
    case PeripheralId::lex_van_ay: return std::make_unique<LexVanAY>(machine);
    case PeripheralId::zon_x81: return std::make_unique<ZONX81>(machine);

    // Speech boards: their Initialise loads the allophone pack and fails
    // without one.
    case PeripheralId::fuller_orator: return std::make_unique<FullerOrator>(machine);
    case PeripheralId::dk_speech_synth: return std::make_unique<DKSpeechSynth>(machine);
    case PeripheralId::big_mouth: return std::make_unique<BigMouth>(machine);
    case PeripheralId::cheetah_sweet_talker: return std::make_unique<CheetahSweetTalker>(machine);
    case PeripheralId::datel_vox_box: return std::make_unique<DatelVoxBox>(machine);

    // Colour boards.
    case PeripheralId::chroma_80: return std::make_unique<Chroma80>(machine);
    case PeripheralId::chroma_81: return std::make_unique<Chroma81>(machine);
    case PeripheralId::eti_colorvideo: return std::make_unique<ETIColourVideo>(machine);

    // The option is the number of microdrive units (the setting without one).
    case PeripheralId::zx_if1: return std::make_unique<Interface1>(machine, option);

    case PeripheralId::multiface: {
      // The model is decided first; one outside 0 to 2 builds nothing.
      const int32_t model = option.value_or(machine.GetMultifaceModel());
      if (model < 0 || model > 2) return nullptr;
      return std::make_unique<Multiface>(machine, model);
    }

    // Memory-paging boards: all but the Interface 2 need their ROM.
    case PeripheralId::zx_if2: return std::make_unique<Interface2>(machine);
    case PeripheralId::currah_uspeech: return std::make_unique<CurrahSpeech>(machine);
    case PeripheralId::currah_usource: return std::make_unique<CurrahSource>(machine);
    case PeripheralId::specmate: return std::make_unique<SpecMate>(machine);

    // Classes this build does not have yet; each arrives as its own case.
    case PeripheralId::kempston_joystick:
    case PeripheralId::kempston_mouse:
    case PeripheralId::zx_printer:
    case PeripheralId::boldfield_joystick:
    case PeripheralId::kempston_55_joystick:
    case PeripheralId::mikrogen_analogue_joystick:
    case PeripheralId::mikrogen_digital_joystick:
    case PeripheralId::zebra_joystick:
    case PeripheralId::none:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Peripheral> CorePeripheralFactory::Create(Machine& machine, int32_t id,
                                                          std::optional<int32_t> option) {
  if (id < 0 || id >= kPeripheralIdCount) return nullptr;
  std::unique_ptr<Peripheral> device = Build(machine, static_cast<PeripheralId>(id), option);
  if (device && !device->Initialise()) return nullptr;
  return device;
}

CorePeripheralFactory& CorePeripheralFactory::Instance() {
  static CorePeripheralFactory factory;
  return factory;
}
