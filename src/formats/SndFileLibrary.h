#pragma once
// The libsndfile functions the sample reader calls, loaded when the first sample that is not
// WAV is read: a user with WAV kits never loads libsndfile and its codecs.

#include <sndfile.h>

namespace tamboro {

struct SndFileFunctions {
  decltype(&::sf_open_fd) sf_open_fd;
  decltype(&::sf_strerror) sf_strerror;
  decltype(&::sf_command) sf_command;
  decltype(&::sf_readf_int) sf_readf_int;
  decltype(&::sf_readf_float) sf_readf_float;
  decltype(&::sf_close) sf_close;
};

// Loaded once by the first caller of any thread; a MissingLibraryError when libsndfile or one
// of its functions is missing (and again on the next call, which tries again).
const SndFileFunctions& SndFile();

}  // namespace tamboro
