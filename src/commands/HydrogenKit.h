#pragma once
// A Hydrogen drumkit as its drumkit.xml describes it: every schema version in use, with or
// without the drumkit namespace, samples named by <filename> in the instrument, by <layer>s
// in it, or by <layer>s in its <instrumentComponent>s.

#include <optional>
#include <string>
#include <vector>

namespace tamboro {

struct HydrogenLayer {
  std::string fileName;  // relative to the drumkit's folder
  double min = 0.0;      // the velocities it covers, 0..1
  double max = 1.0;
  double gain = 1.0;
};

struct HydrogenInstrument {
  std::string name;
  std::optional<int> midiOutNote;
  double volume = 1.0;
  double gain = 1.0;
  int muteGroup = -1;  // -1: none
  std::vector<HydrogenLayer> layers;
};

struct HydrogenKit {
  std::string name;
  std::string author;
  std::string license;
  std::vector<HydrogenInstrument> instruments;
};

// Parses the text of a drumkit.xml. A TamboroError naming the problem when the XML is broken,
// is not a drumkit or has no name.
HydrogenKit ParseHydrogenKit(const std::string& xml);

// The layer an instrument plays at full velocity: the first whose range reaches 1, or else
// the one that reaches highest; nothing when it has no layers.
const HydrogenLayer* FullVelocityLayer(const HydrogenInstrument& instrument);

}  // namespace tamboro
