#include "platform/mp4_writer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/mp4_backend.h"

// Where the build put the module; a copy beside the program comes first.
#ifndef VELV_MP4_MODULE_PATH
#define VELV_MP4_MODULE_PATH ""
#endif

namespace platform {

namespace {

// FFmpeg's error codes for system errors are the negated errno values.
constexpr int kModuleMissing = -ENOSYS;

struct Mp4Module {
  Mp4BackendCreate create = nullptr;
  std::string error;  // why it could not be loaded
};

std::string ProgramFolder() {
  std::vector<char> path(PATH_MAX + 1, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), PATH_MAX);
  if (length <= 0) return {};
  std::string program(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

// FFmpeg and the codecs it pulls in are hundreds of shared objects' worth of
// start-up work that most runs never use: they come in with the module, on
// the first recording, and stay for the rest of the process. Only absolute
// paths are tried, never the loader's search path.
const Mp4Module& LoadModule() {
  static const Mp4Module module = [] {
    Mp4Module loaded;
    std::vector<std::string> candidates;
    const std::string folder = ProgramFolder();
    if (!folder.empty()) candidates.push_back(folder + "/" + kMp4ModuleFileName);
    if (VELV_MP4_MODULE_PATH[0] != '\0') candidates.emplace_back(VELV_MP4_MODULE_PATH);
    for (const std::string& path : candidates) {
      if (access(path.c_str(), F_OK) != 0) continue;
      void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        const char* why = dlerror();
        loaded.error = why ? why : path;
        continue;
      }
      loaded.create = reinterpret_cast<Mp4BackendCreate>(dlsym(handle, kMp4BackendCreateSymbol));
      if (loaded.create) {
        loaded.error.clear();
        return loaded;
      }
      loaded.error = path + ": no " + kMp4BackendCreateSymbol;
    }
    if (loaded.error.empty()) loaded.error = std::string(kMp4ModuleFileName) + " not found";
    return loaded;
  }();
  return module;
}

}  // namespace

std::string FFmpegErrorText(int code) {
  const Mp4Module& module = LoadModule();
  if (module.create) {
    std::unique_ptr<Mp4Backend> backend(module.create());
    if (backend) return backend->ErrorText(code);
  }
  if (code < 0) return std::strerror(-code);
  return "error " + std::to_string(code);
}

Mp4Writer::Mp4Writer() = default;
Mp4Writer::~Mp4Writer() = default;

bool Mp4Writer::IsOpen() const { return m_backend && m_backend->IsOpen(); }
uint32_t Mp4Writer::EncodedWidth() const { return m_backend ? m_backend->EncodedWidth() : 0; }
uint32_t Mp4Writer::EncodedHeight() const { return m_backend ? m_backend->EncodedHeight() : 0; }
uint64_t Mp4Writer::VideoFramesWritten() const {
  return m_backend ? m_backend->VideoFramesWritten() : 0;
}
uint64_t Mp4Writer::AudioSamplesWritten() const {
  return m_backend ? m_backend->AudioSamplesWritten() : 0;
}

int Mp4Writer::Open(const Mp4WriterSettings& settings, std::string& error) {
  m_backend.reset();
  const Mp4Module& module = LoadModule();
  std::unique_ptr<Mp4Backend> backend(module.create ? module.create() : nullptr);
  if (!backend) {
    error = "loading the MP4 encoder: " + module.error;
    return kModuleMissing;
  }
  const int result = backend->Open(settings, error);
  if (result < 0) return result;
  m_backend = std::move(backend);
  return 0;
}

int Mp4Writer::WriteVideoFrame(const uint8_t* indices, std::string& error) {
  if (!IsOpen()) {
    error = "writing a picture: the file is not open";
    return -EINVAL;
  }
  return m_backend->WriteVideoFrame(indices, error);
}

int Mp4Writer::WriteAudio(const int16_t* samples, std::size_t count, std::string& error) {
  if (!IsOpen()) {
    error = "writing sound: the file is not open";
    return -EINVAL;
  }
  return m_backend->WriteAudio(samples, count, error);
}

int Mp4Writer::Finish(std::string& error) {
  if (!IsOpen()) return 0;
  const int result = m_backend->Finish(error);
  m_backend.reset();
  return result;
}

}  // namespace platform
