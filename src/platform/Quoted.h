#pragma once
// A name or a path as messages show it: in double quotes, so its spaces and ends are plain.

#include <string>

namespace tamboro {

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace tamboro
