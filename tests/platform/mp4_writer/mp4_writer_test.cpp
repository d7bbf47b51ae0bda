/*
 * Encodes a short clip through the writer and then examines the file with outside tools: ffprobe
 * for the stream properties, ffmpeg for the decoded sound. The calls go in the order Open,
 * pictures and sound in turn, Finish, and only then the probing, because the file is complete only
 * once it is finished. A second test makes Open fail in several ways and checks that the error
 * text begins with the step that failed.
 */
#include "platform/mp4_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

platform::Mp4WriterSettings Settings(const std::string& path, uint32_t w, uint32_t h) {
  platform::Mp4WriterSettings s;
  s.pathUTF8 = path;
  s.sourceWidth = w;
  s.sourceHeight = h;
  // Sixteen colours of three bytes each; the largest value is 47 * 5 = 235, so none wraps.
  for (std::size_t i = 0; i < 48; ++i) s.paletteRGB[i] = static_cast<uint8_t>(i * 5);
  return s;
}

std::string ProbeValue(const std::filesystem::path& path, const std::string& select,
                       const std::string& entry) {
  std::string out;
  // The -count_frames switch makes ffprobe read the stream through, which nb_read_frames depends
  // on.
  velvtest::RunCommand("ffprobe -v error -count_frames -select_streams " + select +
                           " -show_entries stream=" + entry + " -of csv=p=0 '" + path.string() +
                           "'",
                       &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
  return out;
}

// A name that FFmpeg would take for a protocol is a file name; odd picture
// sizes are rounded up; sound in blocks that do not divide the encoder's
// frames comes out whole.
TEST(Mp4Writer, NamesSizesAndSoundBlocks) {
  VELV_REQUIRE_TOOL("ffprobe");
  VELV_REQUIRE_TOOL("ffmpeg");
  const auto dir = velvtest::MakeTempDir("mp4w");
  const auto old = std::filesystem::current_path();
  // The name must be given without a folder in front to look like a protocol, so the test moves
  // into the target folder.
  std::filesystem::current_path(dir);
  platform::Mp4Writer writer;
  std::string error;
  const int opened = writer.Open(Settings("pipe:1.mp4", 255, 191), error);
  // Restored before the assertion, which would otherwise leave the process in the temporary folder
  // on failure.
  std::filesystem::current_path(old);
  ASSERT_EQ(opened, 0) << error;
  EXPECT_TRUE(writer.IsOpen());
  EXPECT_EQ(writer.EncodedWidth(), 256u);
  EXPECT_EQ(writer.EncodedHeight(), 192u);
  std::vector<uint8_t> picture(255 * 191);
  // An AAC frame holds 1024 samples, so blocks of 882 keep straddling frame borders.
  std::vector<int16_t> sound(882);
  for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<int16_t>((i % 100) * 100);
  for (int frame = 0; frame < 30; ++frame) {
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>((i + frame) % 16);
    ASSERT_EQ(writer.WriteVideoFrame(picture.data(), error), 0) << error;
    ASSERT_EQ(writer.WriteAudio(sound.data(), sound.size(), error), 0) << error;
  }
  EXPECT_EQ(writer.VideoFramesWritten(), 30u);
  EXPECT_EQ(writer.AudioSamplesWritten(), 30u * 882u);
  ASSERT_EQ(writer.Finish(error), 0) << error;
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(writer.Finish(error), 0);  // nothing open: nothing to do

  const auto path = dir / "pipe:1.mp4";
  ASSERT_TRUE(std::filesystem::exists(path));
  // ffprobe prints fields in its own order, so the aspect ratio comes before the frame count.
  EXPECT_EQ(ProbeValue(path, "v:0", "width,height,nb_read_frames,sample_aspect_ratio"),
            "256,192,1:1,30");
  EXPECT_EQ(ProbeValue(path, "a:0", "codec_name,sample_rate,channels"), "aac,44100,1");
  std::string decoded;
  velvtest::RunCommand("ffmpeg -v error -i '" + path.string() + "' -map 0:a:0 -f s16le -", &decoded);
  // Mono 16-bit samples take two bytes, hence the halving. The tolerance around 26460 samples is
  // one AAC frame, for the encoder's padding.
  EXPECT_NEAR(static_cast<double>(decoded.size() / 2), 30.0 * 882, 1024.0);
}

TEST(Mp4Writer, FailuresNameTheirStep) {
  platform::Mp4Writer writer;
  std::string error;
  EXPECT_LT(writer.Open(Settings("/nonexistent-folder/x.mp4", 256, 192), error), 0);
  EXPECT_EQ(error.rfind("opening the file: ", 0), 0u) << error;
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_LT(writer.Open(Settings("x.mp4", 0, 192), error), 0);
  EXPECT_EQ(error.rfind("checking the stream parameters: ", 0), 0u) << error;
  auto s = Settings("x.mp4", 256, 192);
  s.x264Preset = "no-such-preset";
  EXPECT_LT(writer.Open(s, error), 0);
  EXPECT_EQ(error.rfind("opening the H.264 encoder: ", 0), 0u) << error;
  // One byte is enough because no file is open and the call must fail without reading a picture.
  const uint8_t px = 0;
  EXPECT_LT(writer.WriteVideoFrame(&px, error), 0);
  EXPECT_FALSE(std::filesystem::exists("x.mp4"));
}

}  // namespace
