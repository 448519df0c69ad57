/*
 * Masters each rendered pad to the kit's format, writes it as a WAV file and collects the file
 * names for the kit file. The kit file is written last, so if a sample fails with an exception, no
 * new listing names it.
 */
#include "KitWriter.h"

#include <fstream>
#include <stdexcept>

#include "Mastering.h"
#include "Transients.h"

namespace kitgen {

void WriteKit(const std::filesystem::path& folder, const TKit& kit) {
  std::string listing = kit.name + "\n";
  for (std::size_t i = 0; i < kit.pads.size(); ++i) {
    const std::string sampleName = kit.samplePrefix + "-" + kPadNames[i] + ".wav";
    const TPad& pad = kit.pads[i];
    WriteWave(folder / sampleName, kit.format,
              Master(pad.sound, kit.format.rate, pad.pan, kit.format.channels));
    listing += sampleName + "\n";
  }
  // Binary mode keeps each line end a single byte on every platform.
  std::ofstream file(folder / kit.fileName, std::ios::binary | std::ios::trunc);
  file << listing;
  // Closing flushes the buffer, so a late write error also shows in the check below.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + (folder / kit.fileName).string());
}

void WriteMetronome(const std::filesystem::path& folder) {
  const TWaveFormat format{44100, 16, 1};
  const TSound click =
      RenderClick({.hz = 1700, .decaySeconds = 0.03, .lengthSeconds = 0.04}, format.rate);
  WriteWave(folder / "metro.nome", format, Master(click, format.rate, 0, format.channels));
}

}  // namespace kitgen
