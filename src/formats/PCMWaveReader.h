#pragma once
// Turns the sample data of a WAV stream into PCM frames whatever its encoding: PCM and IEEE
// float pass straight through, every other encoding is decoded by a codec a buffer of whole
// source blocks at a time. On top, the whole file as 32-bit floats in -1..1. One reader
// lives for one decoding on one thread; it does not own the stream.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/WaveStream.h"
#include "platform/WaveFormat.h"
#include "platform/codec/Codec.h"

namespace tamboro {

class TPCMWaveReader {
 public:
  // Builds the PCM format, opens the conversion and sizes its buffers.
  explicit TPCMWaveReader(TWaveStream& stream);
  ~TPCMWaveReader();
  TPCMWaveReader(const TPCMWaveReader&) = delete;
  TPCMWaveReader& operator=(const TPCMWaveReader&) = delete;

  // Copies up to `count` PCM frames (of pcmFormat()) from position() on; 0 at the end.
  int32_t Read(void* destination, int32_t count);

  // The whole file from the current position as floats, interleaved (one per frame, the mean
  // of its channels, with `mixToMono`), up to FrameLimit() frames. Holds at least floatCount()
  // values.
  std::unique_ptr<float[]> ReadAllAsFloat(bool mixToMono);

  // Up to `count` frames (count > 0) from position() on as floats, interleaved, as
  // ReadAllAsFloat gives them; 0 at the end. For reading a file a chunk at a time.
  int32_t ReadFloats(float* destination, int32_t count);

  // The frames that the whole file is expected to give: the header's count, bounded by what
  // the file's size can hold, by the size hint and by FrameLimit(). At least 1.
  int64_t FrameRoom() const;
  // The most frames a sample of this file's rate and channels may keep (SampleLength.h).
  int64_t FrameLimit() const;
  // Whether the last ReadAllAsFloat stopped at FrameLimit() with more frames in the file.
  bool cut() const { return cut_; }

  const WaveFormatEx& pcmFormat() const { return pcmFormat_; }
  int32_t position() const { return position_; }
  int32_t totalFrames() const { return totalFrames_; }
  int32_t framesPerBlock() const { return framesPerBlock_; }
  int32_t floatCount() const { return floatCount_; }
  // Frames the float output makes room for at once.
  void SetSizeHint(int32_t frames) { sizeHint_ = frames; }

 private:
  void CheckPcmFormat() const;
  void AllocateBuffers();
  void FreeBuffers();
  void FillBuffer(int32_t block);
  int32_t ReadConverted(uint8_t* destination, int32_t count);
  // Up to `count` frames (at least 1, as many as fit) into chunkBuffer_; 0 at the end.
  int32_t ReadIntoChunk(int32_t count);
  void ConvertFrames(const uint8_t* frames, int32_t count, bool mixToMono, float* out) const;

  int32_t position_ = 0;
  TWaveStream& stream_;
  int32_t totalFrames_ = 0;
  int32_t targetBufferBytes_ = 20000;
  std::unique_ptr<Codec> codec_;
  WaveFormatEx pcmFormat_;
  int32_t sizeHint_ = 0;
  int32_t floatCount_ = 0;
  std::vector<uint8_t> sourceBuffer_;
  std::vector<uint8_t> chunkBuffer_;
  int32_t sourceBlocks_ = 0;
  std::vector<uint8_t> pcmBuffer_;
  int32_t pcmBufferFrames_ = 0;
  int32_t framesPerBlock_ = 1;
  int32_t PCMBufferSamplePos_ = 0;
  bool cut_ = false;
};

// Decodes a whole WAV file: the floats (interleaved, at least `count` of them), the file's
// sample rate and channel count, and the number of floats (frames × channels). A file longer
// than a sample may last is cut, and says so through `cut` when given.
std::unique_ptr<float[]> LoadWaveAsFloat(const std::string& fileName, int32_t& sampleRate,
                                         int32_t& channels, int32_t& count, bool* cut = nullptr);

}  // namespace tamboro
