#pragma once

// What ffprobe and ffmpeg make of a media file we wrote.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace hosttest {

struct ProbedFile {
  bool ok = false;
  std::string output;  // ffprobe's text, for failure messages
  std::map<std::string, std::string> format;           // "duration", "tag:artist", ...
  std::vector<std::map<std::string, std::string>> streams;  // in file order

  // The first stream of the type ("audio", "video"); empty when none.
  std::map<std::string, std::string> Stream(const std::string& type) const {
    for (const auto& s : streams) {
      auto it = s.find("codec_type");
      if (it != s.end() && it->second == type) return s;
    }
    return {};
  }
};

// Runs ffprobe with the frames counted; every key of the flat output.
inline ProbedFile Probe(const std::filesystem::path& path) {
  ProbedFile probed;
  const int rc = velvtest::RunCommand(
      "ffprobe -v error -count_frames -show_format -show_streams -of flat=s=_ '" +
          path.string() + "' 2>&1",
      &probed.output);
  probed.ok = rc == 0;
  std::istringstream lines(probed.output);
  std::string line;
  while (std::getline(lines, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (key.rfind("format_", 0) == 0) {
      key = key.substr(7);
      if (key.rfind("tags_", 0) == 0) key = "tag:" + key.substr(5);
      probed.format[key] = value;
    } else if (key.rfind("streams_stream_", 0) == 0) {
      key = key.substr(15);
      const auto sep = key.find('_');
      const std::size_t index = std::stoul(key.substr(0, sep));
      if (probed.streams.size() <= index) probed.streams.resize(index + 1);
      probed.streams[index][key.substr(sep + 1)] = value;
    }
  }
  return probed;
}

// Decodes the file's first audio stream to signed 16-bit mono samples.
inline std::vector<int16_t> DecodeAudio(const std::filesystem::path& path) {
  std::string out;
  velvtest::RunCommand("ffmpeg -v error -i '" + path.string() +
                           "' -map 0:a:0 -f s16le -acodec pcm_s16le -ac 1 -",
                       &out);
  std::vector<int16_t> samples(out.size() / 2);
  std::memcpy(samples.data(), out.data(), samples.size() * 2);
  return samples;
}

// Decodes the first picture to RGB, top row first.
inline std::vector<uint8_t> DecodeFirstPicture(const std::filesystem::path& path) {
  std::string out;
  velvtest::RunCommand("ffmpeg -v error -i '" + path.string() +
                           "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -",
                       &out);
  return std::vector<uint8_t>(out.begin(), out.end());
}

// The presentation times of the video pictures, in seconds.
inline std::vector<double> VideoFrameTimes(const std::filesystem::path& path) {
  std::string out;
  velvtest::RunCommand("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time "
                       "-of csv=p=0 '" + path.string() + "'",
                       &out);
  std::vector<double> times;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) times.push_back(std::stod(line));
  }
  return times;
}

}  // namespace hosttest
