/*
 * Supplies an icon as SVG text: a page with a folded corner bearing three rows of three rounded
 * squares, six orange and three blue.
 */
#include "files/BeatFileIcon.h"

namespace tamboro {

// Returns a string literal, so the caller must not free it. The text starts right after the
// parenthesis because nothing may precede an XML declaration.
const char* BeatFileIconSvg() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <path d="M12 4h30l12 12v44H12z" fill="#f4f1ea" stroke="#3b3b3b" stroke-width="2"/>
  <path d="M42 4v12h12" fill="#d9d4c7" stroke="#3b3b3b" stroke-width="2"/>
  <g fill="#e0582a">
    <rect x="18" y="22" width="8" height="8" rx="2"/>
    <rect x="29" y="22" width="8" height="8" rx="2"/>
    <rect x="40" y="22" width="8" height="8" rx="2" fill="#2a8ae0"/>
    <rect x="18" y="33" width="8" height="8" rx="2" fill="#2a8ae0"/>
    <rect x="29" y="33" width="8" height="8" rx="2"/>
    <rect x="40" y="33" width="8" height="8" rx="2"/>
    <rect x="18" y="44" width="8" height="8" rx="2"/>
    <rect x="29" y="44" width="8" height="8" rx="2" fill="#2a8ae0"/>
    <rect x="40" y="44" width="8" height="8" rx="2"/>
  </g>
</svg>
)";
}

}  // namespace tamboro
