#pragma once

// HostPart: a unique_ptr to a part of a host whose class lives in another
// subsystem, so that the host's headers need only its name. Each overload of
// the deleter is defined next to the code that builds that part.

#include <memory>

class GifRecorder;
class LuaInterface;
class SGDPokeManager;
class SnapshotReader;
class TestHarness;
class VideoRecorder;
class WavRecorder;
namespace velvz80 {
class Z80Assembler;
}  // namespace velvz80

struct HostPartDeleter {
  void operator()(SnapshotReader* reader) const;
  void operator()(LuaInterface* lua) const;
  void operator()(GifRecorder* recorder) const;
  void operator()(WavRecorder* recorder) const;
  void operator()(VideoRecorder* recorder) const;
  void operator()(TestHarness* harness) const;
  void operator()(velvz80::Z80Assembler* assembler) const;
  void operator()(SGDPokeManager* manager) const;
};
template <class T>
using HostPart = std::unique_ptr<T, HostPartDeleter>;
