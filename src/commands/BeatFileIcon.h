#pragma once
// The icon of beat files: a page with a three-by-three grid of drum pads, as SVG.

namespace tamboro {

const char* BeatFileIconSvg();

}  // namespace tamboro
