/*
 * Loads a library at run time and looks up its functions by name; a failure of either becomes an
 * exception ending in the caller's explanation.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace tamboro {

// RTLD_NOW makes an undefined function inside the library fail here, not at its first call.
SharedLibrary::SharedLibrary(const std::string& soname, const std::string& withoutIt)
    : handle_(::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL)),
      soname_(soname),
      withoutIt_(withoutIt) {
  if (handle_ == nullptr) throw MissingLibraryError(soname_ + " is not installed: " + withoutIt_);
}

void* SharedLibrary::Address(const char* name) const {
  void* address = ::dlsym(handle_, name);
  if (address == nullptr) {
    throw MissingLibraryError(soname_ + " has no function " + name + ": " + withoutIt_);
  }
  return address;
}

}  // namespace tamboro
