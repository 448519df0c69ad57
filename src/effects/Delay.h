#pragma once
// Placeholder until the effect is built: the engine state holds one of these.

namespace tamboro {

class TDelay {
 public:
  void Create() {}
  void Clear() {}
};

}  // namespace tamboro
