#pragma once
// The system's own error messages ("Error 01: ...", "Error: file could not be opened!").
// Raised by the WAV classes and the file commands, caught at the boundary of the GUI handler
// or CLI command that started the work and shown with its text.

#include <stdexcept>
#include <string>

namespace tamboro {

class TamboroError : public std::runtime_error {
 public:
  explicit TamboroError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tamboro
