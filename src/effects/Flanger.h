#pragma once
// Placeholder until the effect is built: the engine state holds one of these.

namespace tamboro {

class TFlanger {
 public:
  void Create() {}
};

}  // namespace tamboro
