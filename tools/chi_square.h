// SPDX-License-Identifier: MIT
#pragma once

// Chi-square tail probabilities, shared by the statistical tests and the tools that count pads.

#include <cmath>
#include <cstdint>
#include <span>

namespace otpad {

// P(X >= x) for X chi-square distributed with `df` degrees of freedom: Q(df / 2, x / 2), by the
// series for P below a + 1 and by Lentz's continued fraction for Q above it. Both need a number of
// steps that grows with the square root of df; the cap leaves room for the 36^5 cells of a whole
// chunk, and they stop as soon as they have converged.
inline double ChiSquareTail(double x, double df) {
  const double a = df / 2;
  const double z = x / 2;
  if (z <= 0) return 1;
  const double log_prefix = -z + a * std::log(z) - std::lgamma(a);
  constexpr double kEpsilon = 1e-15;
  constexpr int kMaxSteps = 100'000;
  if (z < a + 1) {
    double term = 1 / a;
    double sum = term;
    for (int n = 1; n < kMaxSteps && std::fabs(term) > std::fabs(sum) * kEpsilon; ++n) {
      term *= z / (a + n);
      sum += term;
    }
    return 1 - sum * std::exp(log_prefix);
  }
  constexpr double kTiny = 1e-300;
  double b = z + 1 - a;
  double c = 1 / kTiny;
  double d = 1 / b;
  double h = d;
  for (int i = 1; i < kMaxSteps; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1) < kEpsilon) break;
  }
  return std::exp(log_prefix) * h;
}

// Pearson's statistic for `counts` against equal expected counts in every cell; it has
// counts.size() - 1 degrees of freedom.
template <typename Count>
double ChiSquareUniform(std::span<const Count> counts) {
  double total = 0;
  for (const Count n : counts) total += static_cast<double>(n);
  if (total == 0) return 0;
  const double expected = total / static_cast<double>(counts.size());
  double statistic = 0;
  for (const Count n : counts) {
    const double d = static_cast<double>(n) - expected;
    statistic += d * d;
  }
  return statistic / expected;
}

}  // namespace otpad
