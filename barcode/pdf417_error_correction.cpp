#include "barcode/pdf417_error_correction.h"

#include <cstddef>

namespace barcode {
namespace {

constexpr int kPrime = 929;
constexpr int kGenerator = 3;

int Mod(long long value) { return static_cast<int>(((value % kPrime) + kPrime) % kPrime); }

// Coefficients of (x - 3)(x - 3^2)...(x - 3^count), highest power first.
std::vector<int> GeneratorPolynomial(int count) {
  std::vector<int> poly = {1};
  int root = 1;
  for (int i = 0; i < count; ++i) {
    root = Mod(static_cast<long long>(root) * kGenerator);
    std::vector<int> next(poly.size() + 1, 0);
    for (size_t j = 0; j < poly.size(); ++j) {
      next[j] = Mod(next[j] + poly[j]);
      next[j + 1] = Mod(next[j + 1] - static_cast<long long>(poly[j]) * root);
    }
    poly = std::move(next);
  }
  return poly;
}

}  // namespace

std::vector<int> PDF417ErrorCorrection(const std::vector<int>& data, int level) {
  const int count = 1 << (level + 1);
  const std::vector<int> g = GeneratorPolynomial(count);
  // The remainder of data(x) * x^count divided by g(x), highest power first.
  std::vector<int> remainder(count, 0);
  for (int d : data) {
    const int factor = Mod(d + remainder[0]);
    for (int j = 0; j + 1 < count; ++j) {
      remainder[j] = Mod(remainder[j + 1] - static_cast<long long>(factor) * g[j + 1]);
    }
    remainder[count - 1] = Mod(-static_cast<long long>(factor) * g[count]);
  }
  // Subtracting the remainder makes the whole codeword divisible by g(x).
  for (int& r : remainder) r = Mod(-r);
  return remainder;
}

}  // namespace barcode
