// A random source for tests: returns the given numbers in turn, starting again
// after the last, so an effect's chance choices are fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "core/engine/RandomSource.h"

class SequenceRandomSource : public RandomSource {
 public:
  explicit SequenceRandomSource(std::vector<uint32_t> numbers) : numbers_(std::move(numbers)) {}
  uint32_t nextUInt32() override {
    std::lock_guard lock(mutex_);
    const uint32_t n = numbers_.empty() ? 0 : numbers_[next_ % numbers_.size()];
    ++next_;
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<uint32_t> numbers_;
  std::size_t next_ = 0;
};
