// kitgen FOLDER: synthesizes the shipped sounds into FOLDER (created when missing).

#include <exception>
#include <filesystem>
#include <iostream>

#include "Kit.h"
#include "KitWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kitgen FOLDER\n";
    // Wrong usage exits with 2, a failure while generating with 1.
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    kitgen::WriteMetronome(folder);
    // Each kit is built just before it is written. An exception ends the run, leaving the later
    // kits unwritten and the files already finished in place.
    for (const auto make : {kitgen::MakeAnalogKit, kitgen::MakeAcousticKit, kitgen::MakeLofiKit,
                            kitgen::MakeDanceKit}) {
      kitgen::WriteKit(folder, make());
    }
  } catch (const std::exception& error) {
    std::cerr << "kitgen: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
