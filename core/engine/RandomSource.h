// Where an effect's chance choices come from (which side a pimple goes on, where a
// beauty mark sits). A transformation draws from the source it was given, or from
// the system source; tests give one that returns fixed numbers, so a run with
// random choices can be checked pixel for pixel.
#pragma once

#include <cstdint>
#include <memory>

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniformly distributed 32-bit number.
  virtual uint32_t nextUInt32() = 0;

  // Unpredictable numbers, safe to draw from several runs on several threads at once.
  static std::shared_ptr<RandomSource> system();
};
