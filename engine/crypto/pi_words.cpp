#include "engine/crypto/pi_words.h"

#include <algorithm>

namespace rz {
namespace {

// A non-negative fixed-point number: word 0 the integer part, word k the
// k-th 32-bit fraction word.
using Fixed = std::vector<uint32_t>;

// Divides in place from word first on (the words before it are zero) and
// returns the index of the first word that may still be non-zero.
size_t DivideInPlace(Fixed& value, size_t first, uint32_t divisor) {
  uint64_t remainder = 0;
  for (size_t i = first; i < value.size(); ++i) {
    const uint64_t current = remainder << 32 | value[i];
    value[i] = static_cast<uint32_t>(current / divisor);
    remainder = current % divisor;
  }
  while (first < value.size() && value[first] == 0) ++first;
  return first;
}

void AddTo(Fixed& sum, const Fixed& term, bool subtract) {
  uint64_t carry = 0;
  for (size_t i = sum.size(); i-- > 0;) {
    if (subtract) {
      const uint64_t borrow = carry;
      carry = uint64_t{sum[i]} < uint64_t{term[i]} + borrow;
      sum[i] = static_cast<uint32_t>(uint64_t{sum[i]} - term[i] - borrow);
    } else {
      const uint64_t total = uint64_t{sum[i]} + term[i] + carry;
      sum[i] = static_cast<uint32_t>(total);
      carry = total >> 32;
    }
  }
}

// sum += factor * arctan(1 / x), by its series sum (-1)^k / ((2k+1) x^(2k+1)).
void AddArctangent(Fixed& sum, uint32_t factor, uint32_t x) {
  Fixed power(sum.size(), 0);
  power[0] = factor;
  size_t first = DivideInPlace(power, 0, x);
  Fixed term(sum.size());
  for (uint32_t k = 0; first < power.size(); ++k) {
    std::copy(power.begin(), power.end(), term.begin());
    DivideInPlace(term, first, 2 * k + 1);
    AddTo(sum, term, k % 2 == 1);
    first = DivideInPlace(power, first, x * x);
  }
}

}  // namespace

std::vector<uint32_t> PiFractionWords(int count) {
  // Machin: pi = 16 arctan(1/5) - 4 arctan(1/239). The guard words absorb
  // the truncation of every division.
  constexpr int kGuardWords = 4;
  Fixed pi(1 + count + kGuardWords, 0);
  AddArctangent(pi, 16, 5);
  Fixed negative(pi.size(), 0);
  AddArctangent(negative, 4, 239);
  AddTo(pi, negative, true);
  return std::vector<uint32_t>(pi.begin() + 1, pi.begin() + 1 + count);
}

}  // namespace rz
