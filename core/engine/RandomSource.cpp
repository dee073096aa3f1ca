#include "core/engine/RandomSource.h"

#include <random>

namespace {

// Each thread draws from a generator of its own, so concurrent runs never share state.
class SystemRandomSource : public RandomSource {
 public:
  uint32_t nextUInt32() override {
    thread_local std::mt19937 generator{std::random_device{}()};
    return static_cast<uint32_t>(generator());
  }
};

}  // namespace

std::shared_ptr<RandomSource> RandomSource::system() {
  static const std::shared_ptr<RandomSource> source = std::make_shared<SystemRandomSource>();
  return source;
}
