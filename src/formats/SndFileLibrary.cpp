/*
 * Loads libsndfile on first use and hands every caller the same table of its functions.
 */
#include "formats/SndFileLibrary.h"

#include "platform/SharedLibrary.h"

namespace tamboro {

const SndFileFunctions& SndFile() {
  // Initialising a local static is thread-safe, and one whose initialiser throws stays
  // uninitialised, so the next call runs it again.
  static const SndFileFunctions functions = [] {
    const SharedLibrary library("libsndfile.so.1",
                                "FLAC, Ogg, Opus, AIFF, CAF and W64 samples cannot be read");
    SndFileFunctions loaded{};
    library.Resolve(loaded.sf_open_fd, "sf_open_fd");
    library.Resolve(loaded.sf_strerror, "sf_strerror");
    library.Resolve(loaded.sf_command, "sf_command");
    library.Resolve(loaded.sf_readf_int, "sf_readf_int");
    library.Resolve(loaded.sf_readf_float, "sf_readf_float");
    library.Resolve(loaded.sf_close, "sf_close");
    return loaded;
  }();
  return functions;
}

}  // namespace tamboro
