/*
 * Delivers the audio of a wave stream as PCM frames or floats. The constructor settles the PCM
 * format and, for encoded sources, opens a codec and sizes its buffers; a null codec_ marks data
 * that needs no decoding. Read is the one way to the frames and alone moves position_, either
 * straight from the stream or through a window of decoded blocks. The float methods fetch raw
 * frames into chunkBuffer_ with it, then convert them, so all of them continue from the same
 * position.
 */
#include "formats/PCMWaveReader.h"

#include <algorithm>
#include <cstring>

#include "formats/PcmValue.h"
#include "formats/SampleLength.h"
#include "formats/WaveChecks.h"
#include "platform/LittleEndian.h"
#include "platform/codec/CodecRegistry.h"

namespace tamboro {

namespace {

constexpr int32_t kReadFrames = 12000;
// 8 bytes for each of kReadFrames frames, as 32-bit stereo needs; wider frames come fewer at a
// time.
constexpr int32_t kReadBufferBytes = 96000;

bool IsPassThrough(uint16_t tag) { return tag == kWaveFormatPcm || tag == kWaveFormatIeeeFloat; }

// Bytes that one sample takes in a frame: 20- and 24-bit samples sit in 3 bytes, or in 4
// when the frame leaves room for 4 per channel.
int SampleBytes(const WaveFormatEx& f) {
  // Stereo at 24 bits takes 3 bytes a sample with a block alignment of 6, and 4 with 8. The
  // channel count must not be 0.
  if (f.wBitsPerSample == 20 || f.wBitsPerSample == 24) {
    return f.nBlockAlign / f.nChannels >= 4 ? 4 : 3;
  }
  return f.wBitsPerSample / 8;
}

uint32_t Load24(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16;
}

// The value of one sample in -1..1 (float data passes unchanged).
float SampleValue(const uint8_t* p, uint16_t tag, uint16_t bits) {
  switch (bits) {
    case 8:
      return PcmValue(p[0], 8);
    case 16:
      return PcmValue(static_cast<int16_t>(GetLe16(p)), 16);
    case 20: {
      // The 20 bits sit at the top of the 3 bytes, so the low 4 are dropped. Values from 2^19 up
      // are negative: 00 00 80 gives 524288, less 1048576 is -524288, which becomes -1.0.
      int32_t v = static_cast<int32_t>(Load24(p) >> 4);
      if (v >= 524288) v -= 1048576;
      return PcmValue(v, 20);
    }
    case 24: {
      int32_t v = static_cast<int32_t>(Load24(p));
      // Sign extension from 24 bits: FF FF FF is 16777215, less 16777216 is -1.
      if (v >= 8388608) v -= 16777216;
      return PcmValue(v, 24);
    }
    default: {
      uint32_t word;
      // Copied rather than cast, since p need not be aligned. Only 32-bit samples get here, as
      // CheckPcmFormat admits no other depth.
      std::memcpy(&word, p, 4);
      if (tag == kWaveFormatIeeeFloat) {
        float f;
        std::memcpy(&f, &word, 4);
        return f;
      }
      return PcmValue(static_cast<int32_t>(word), 32);
    }
  }
}

}  // namespace

// The order matters: the codec needs the checked PCM format, the buffers need the codec, and
// Prepare needs their final sizes. Without a codec framesPerBlock_ stays 1, so a block is a frame.
TPCMWaveReader::TPCMWaveReader(TWaveStream& stream) : stream_(stream) {
  const WaveFormatEx& source = stream_.format();
  if (IsPassThrough(source.wFormatTag)) {
    pcmFormat_ = source.Head();
    CheckPcmFormat();
  } else {
    if (!SuggestPcmFormat(source, pcmFormat_)) Fail("Error 26: Cannot suggest pcm format.");
    CheckPcmFormat();
    codec_ = OpenCodec(source, pcmFormat_);
    if (codec_ == nullptr) Fail("Error 27: Cannot open acm stream.");
    AllocateBuffers();
    if (!codec_->Prepare(static_cast<uint32_t>(sourceBuffer_.size()),
                         static_cast<uint32_t>(pcmBuffer_.size()))) {
      Fail("Error 28: Cannot prepare headers.");
    }
    // The PCM frames of the full buffer shared out over its source blocks. With 256-byte blocks
    // that each give 1010 bytes of 16-bit mono, 19 blocks fill 4864 source and 19190 PCM bytes:
    // 256 * 19190 / (2 * 4864) = 505.
    framesPerBlock_ = ClampToInt32(static_cast<int64_t>(source.nBlockAlign) *
                                   static_cast<int64_t>(pcmBuffer_.size()) /
                                   (static_cast<int64_t>(pcmFormat_.nBlockAlign) *
                                    static_cast<int64_t>(sourceBuffer_.size())));
  }
  totalFrames_ = ClampToInt32(static_cast<int64_t>(stream_.length()) * framesPerBlock_);
}

TPCMWaveReader::~TPCMWaveReader() = default;

void TPCMWaveReader::CheckPcmFormat() const {
  const WaveFormatEx& f = pcmFormat_;
  const bool isFloat = f.wFormatTag == kWaveFormatIeeeFloat;
  const uint16_t bits = f.wBitsPerSample;
  const bool known =
      isFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 20 || bits == 24 || bits == 32);
  // The channel count is tested before SampleBytes divides by it.
  if (f.nChannels == 0 || !known) Fail("Error 07: Unsupported sample format.");
  // A larger alignment is accepted: ConvertFrames steps by it and so passes over the padding.
  if (f.nBlockAlign < f.nChannels * SampleBytes(f)) Fail("Error 06: Invalid block alignment.");
}

// Asks the codec what one source block decodes to, fits as many blocks as targetBufferBytes_
// holds, then asks again for the PCM size of them all.
void TPCMWaveReader::AllocateBuffers() {
  FreeBuffers();
  const uint32_t sourceAlign = stream_.format().nBlockAlign;
  uint32_t blockPcmBytes = 0;
  if (!codec_->SourceToPcmBytes(sourceAlign, blockPcmBytes)) {
    Fail("Error 29: Cannot recommend an acm stream size.");
  }
  uint32_t blockSourceBytes = 0;
  if (!codec_->PcmToSourceBytes(blockPcmBytes, blockSourceBytes)) {
    Fail("Error 30: Cannot recommend an acm stream size.");
  }
  // Blocks of 1010 PCM bytes give 20000 / 1010 = 19; a block that decodes to more than the target
  // is still taken whole.
  sourceBlocks_ = std::max<int32_t>(1, targetBufferBytes_ / static_cast<int64_t>(blockPcmBytes));
  const uint64_t sourceBytes = static_cast<uint64_t>(sourceBlocks_) * blockSourceBytes;
  uint32_t pcmBytes = 0;
  // The product is made in 64 bits because the codec takes 32-bit sizes.
  if (sourceBytes > UINT32_MAX ||
      !codec_->SourceToPcmBytes(static_cast<uint32_t>(sourceBytes), pcmBytes)) {
    Fail("Error 31: Cannot recommend an acm stream size.");
  }
  sourceBuffer_.resize(sourceBytes);
  pcmBuffer_.resize(pcmBytes);
}

void TPCMWaveReader::FreeBuffers() {
  // An empty window, so no frame is taken from buffers that are gone.
  pcmBufferFrames_ = 0;
  sourceBuffer_ = {};
  pcmBuffer_ = {};
}

// Decodes from `block` on and moves the window, which covers pcmBufferFrames_ frames from
// PCMBufferSamplePos_.
void TPCMWaveReader::FillBuffer(int32_t block) {
  const uint16_t sourceAlign = stream_.format().nBlockAlign;
  stream_.SetPosition(block);
  const int32_t blocks = stream_.Read(sourceBuffer_.data(), sourceBlocks_);
  uint32_t used = 0;
  if (!codec_->Convert(sourceBuffer_.data(), static_cast<uint32_t>(blocks) * sourceAlign,
                       pcmBuffer_.data(), used)) {
    Fail("Error 34: Unable to convert sample.");
  }
  // Counted from what the codec delivered, so a short read at the end of the stream makes a short
  // window.
  pcmBufferFrames_ = static_cast<int32_t>(used / pcmFormat_.nBlockAlign);
  PCMBufferSamplePos_ = ClampToInt32(static_cast<int64_t>(block) * framesPerBlock_);
}

int32_t TPCMWaveReader::Read(void* destination, int32_t count) {
  if (count < 1) return 0;
  // Summed in 64 bits, as position_ + count can pass the int32 range.
  if (static_cast<int64_t>(position_) + count >= totalFrames_) count = totalFrames_ - position_;
  if (count <= 0) return 0;
  if (codec_ == nullptr) {
    stream_.SetPosition(position_);
    count = stream_.Read(destination, count);
  } else {
    count = ReadConverted(static_cast<uint8_t*>(destination), count);
  }
  // Moves by the frames delivered, which may be fewer than asked for.
  position_ += count;
  return count;
}

// Copies from the PCM buffer, refilling it whenever the wanted frame is not in it. A fill
// that brings nothing new (a damaged or missing block) ends the reading.
int32_t TPCMWaveReader::ReadConverted(uint8_t* destination, int32_t count) {
  // With blocks of 505 frames and a window of 0..9594, a read of 1000 frames at 9000 first copies
  // 595. It then fills from block 9595 / 505 = 19 and copies the other 405.
  const size_t frameBytes = pcmFormat_.nBlockAlign;
  auto copyFromBuffer = [&](int32_t copied) {
    const int64_t wanted = static_cast<int64_t>(position_) + copied;
    const int64_t bufferEnd = static_cast<int64_t>(PCMBufferSamplePos_) + pcmBufferFrames_;
    // Outside the window nothing is copied, and the 0 tells the loop below to stop if a fill has
    // just been made.
    if (wanted < PCMBufferSamplePos_ || wanted >= bufferEnd) return 0;
    const auto frames = static_cast<int32_t>(
        std::min<int64_t>(bufferEnd, static_cast<int64_t>(position_) + count) - wanted);
    std::memcpy(destination + static_cast<size_t>(copied) * frameBytes,
                pcmBuffer_.data() + static_cast<size_t>(wanted - PCMBufferSamplePos_) * frameBytes,
                static_cast<size_t>(frames) * frameBytes);
    return frames;
  };
  int32_t copied = copyFromBuffer(0);
  while (copied < count) {
    // position_ stands still until Read returns, so the frames copied so far are added. The
    // division rounds down to the block that holds the wanted frame.
    FillBuffer((position_ + copied) / framesPerBlock_);
    if (static_cast<int64_t>(position_) + copied < PCMBufferSamplePos_) {
      Fail("Error 33: Position smaller than PCMBufferSamplePos");
    }
    const int32_t frames = copyFromBuffer(copied);
    if (frames == 0) break;
    copied += frames;
  }
  return copied;
}

// Writes one value a frame when mixing, else one for each channel; `out` must have room for them.
void TPCMWaveReader::ConvertFrames(const uint8_t* frames, int32_t count, bool mixToMono,
                                   float* out) const {
  const int channels = pcmFormat_.nChannels;
  const int32_t frameBytes = pcmFormat_.nBlockAlign;
  const int sampleBytes = SampleBytes(pcmFormat_);
  for (int32_t f = 0; f < count; ++f) {
    const uint8_t* frame = frames + static_cast<size_t>(f) * frameBytes;
    if (mixToMono) {
      float sum = 0.0f;
      for (int c = 0; c < channels; ++c) {
        sum +=
            SampleValue(frame + c * sampleBytes, pcmFormat_.wFormatTag, pcmFormat_.wBitsPerSample);
      }
      *out++ = sum / static_cast<float>(channels);
    } else {
      for (int c = 0; c < channels; ++c) {
        *out++ =
            SampleValue(frame + c * sampleBytes, pcmFormat_.wFormatTag, pcmFormat_.wBitsPerSample);
      }
    }
  }
}

// Frames of up to 65535 bytes: always at least one fits the buffer.
int32_t TPCMWaveReader::ReadIntoChunk(int32_t count) {
  // Each call overwrites the chunk of the one before. Frames of 256 bytes come at most 96000 / 256
  // = 375 at a time.
  chunkBuffer_.resize(kReadBufferBytes);
  return Read(chunkBuffer_.data(),
              std::max(1, std::min(count, kReadBufferBytes / pcmFormat_.nBlockAlign)));
}

// May give fewer frames than asked for before the end, so callers loop until 0. `destination`
// needs room for `count` frames of all channels.
int32_t TPCMWaveReader::ReadFloats(float* destination, int32_t count) {
  const int32_t read = ReadIntoChunk(count);
  ConvertFrames(chunkBuffer_.data(), read, false, destination);
  return read;
}

// The frames that the float output makes room for at first: the size hint, but never more
// than the file's bytes can hold nor than a sample may last, so a damaged header cannot ask
// for gigabytes. The output grows when a source yields more.
int64_t TPCMWaveReader::FrameRoom() const {
  // A codec source gets one block more for a partial last one: 1000 bytes in 256-byte blocks of
  // 505 frames count as 3 + 1 blocks, 2020 frames.
  const int64_t dataBytes = std::max<int64_t>(0, stream_.fileSize() - stream_.dataStart());
  const int64_t fileFrames =
      (dataBytes / stream_.format().nBlockAlign + (codec_ != nullptr ? 1 : 0)) * framesPerBlock_;
  // With no size hint and nothing read yet, the first term is 0 and the result 1; the output then
  // grows from there.
  const int64_t room =
      std::min<int64_t>({std::max(floatCount_, sizeHint_), totalFrames_, fileFrames, FrameLimit()});
  return std::max<int64_t>(room, 1);
}

// Stereo at 44100 Hz gives 60 * 44100 = 2646000 frames, below the 11520000 that the value limit
// allows.
int64_t TPCMWaveReader::FrameLimit() const {
  return SampleFrameLimit(stream_.format().nSamplesPerSec, pcmFormat_.nChannels);
}

// `limit` and `frames` count frames, while `room`, `needed` and `written` count floats.
std::unique_ptr<float[]> TPCMWaveReader::ReadAllAsFloat(bool mixToMono) {
  const int channels = pcmFormat_.nChannels;
  const int valuesPerFrame = mixToMono ? 1 : channels;
  const int64_t limit = FrameLimit();
  int64_t room = FrameRoom() * valuesPerFrame;
  auto output = std::make_unique<float[]>(static_cast<size_t>(room));  // zero-filled
  int64_t written = 0;
  int64_t frames = 0;
  for (;;) {
    const int32_t read =
        frames < limit
            ? ReadIntoChunk(static_cast<int32_t>(std::min<int64_t>(kReadFrames, limit - frames)))
            : 0;
    if (read == 0) break;
    const int64_t needed = written + static_cast<int64_t>(read) * valuesPerFrame;
    if (needed > room) {
      // At least doubled, so that copying stays rare, and capped at the limit. The cap still holds
      // `needed`, because no read asks for frames past the limit.
      const int64_t grown = std::min(std::max(needed, 2 * room), limit * valuesPerFrame);
      auto larger = std::make_unique<float[]>(static_cast<size_t>(grown));
      std::copy(output.get(), output.get() + written, larger.get());
      output = std::move(larger);
      room = grown;
    }
    ConvertFrames(chunkBuffer_.data(), read, mixToMono, output.get() + written);
    written = needed;
    frames += read;
  }
  // One more frame is tried only at the limit. When there is one it is used up, so position_ ends
  // one past the frames returned.
  cut_ = frames == limit && ReadIntoChunk(1) > 0;
  // What was delivered: a truncated file yields fewer frames than its header promises.
  floatCount_ = ClampToInt32(written);
  return output;
}

std::unique_ptr<float[]> LoadWaveAsFloat(const std::string& fileName, int32_t& sampleRate,
                                         int32_t& channels, int32_t& count, bool* cut) {
  // Declared before the reader, which keeps a reference to it.
  TFileWaveStream stream(fileName, nullptr);
  TPCMWaveReader reader(stream);
  sampleRate = ClampToInt32(stream.format().nSamplesPerSec);
  channels = stream.format().nChannels;
  // Bytes taken as frames, a generous hint that FrameRoom bounds. A codec that gives more than one
  // frame a byte can outrun it, and the output grows then.
  reader.SetSizeHint(stream.fileSize());
  std::unique_ptr<float[]> output = reader.ReadAllAsFloat(false);
  count = reader.floatCount();
  if (cut != nullptr) *cut = reader.cut();
  return output;
}

}  // namespace tamboro
