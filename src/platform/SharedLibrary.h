#pragma once
// A shared library opened by its soname on first use instead of linked, so that a program
// which never reads a format does not pay at start-up for the library and the codecs it pulls
// in. The library stays loaded for the rest of the process: the functions resolved from it
// are kept in tables that live as long.

#include <string>

#include "platform/TamboroError.h"

namespace tamboro {

// The library or one of its functions is missing: nothing of that library can be used.
class MissingLibraryError : public TamboroError {
 public:
  using TamboroError::TamboroError;
};

class SharedLibrary {
 public:
  // Opens `soname`; a MissingLibraryError "<soname> is not installed: <withoutIt>" when it
  // cannot be loaded. `withoutIt` says what the user cannot do then.
  SharedLibrary(const std::string& soname, const std::string& withoutIt);

  // Sets `function` to the library's function `name`, declared with the type the library's
  // header gives it; a MissingLibraryError when the library has no such function.
  template <typename Function>
  void Resolve(Function*& function, const char* name) const {
    function = reinterpret_cast<Function*>(Address(name));
  }

 private:
  void* Address(const char* name) const;

  void* handle_;
  std::string soname_;
  std::string withoutIt_;
};

}  // namespace tamboro
