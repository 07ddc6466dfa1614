#include "emblem/emblem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace emblem {
namespace {

// The drawing is laid out on a 16 x 16 grid, the smallest size, so that at 16 px (and its multiples) the
// towers' straight edges fall on whole pixels and stay sharp.
constexpr double kGrid = 16.0;
constexpr double kCentre = 8.0;
constexpr double kBadgeRadius = 8.0;
constexpr double kRimWidth = 1.1;
// Up to the right, where the title has it, half behind the keep.
constexpr double kMoonU = 10.6, kMoonV = 4.4, kMoonRadius = 2.3;

struct Colour {
  double r, g, b;
};

// The title picture's colours, widened from the DAC's six bits to eight.
constexpr Colour kGoldLight{255, 214, 80}, kGoldDark{182, 98, 8};
constexpr Colour kRimOutline{40, 12, 0};
constexpr std::array<Colour, 4> kSky{{{24, 16, 121}, {89, 40, 146}, {186, 81, 121}, {251, 162, 81}}};
constexpr Colour kMoonLit{255, 251, 202}, kMoonShade{214, 206, 170};
constexpr Colour kCastle{8, 4, 32};
constexpr Colour kLitWindow{255, 194, 65};
constexpr Colour kStar{255, 255, 255};

// What a size can still show: a detail thinner than about a pixel only blurs the outline of the castle.
struct Detail {
  double pixelsPerUnit;  // of the 16 x 16 grid
  bool rimOutline;       // a dark line around the rim, against light panels
  bool battlements;      // teeth along the wall
  bool windows;          // lit windows in the towers
  bool pennant;          // the flag on the keep
  bool stars;
};

Detail DetailFor(int size) {
  return {.pixelsPerUnit = size / kGrid,
          .rimOutline = size >= 32, .battlements = size >= 32, .windows = size >= 32, .pennant = size >= 48,
          .stars = size >= 48};
}

Colour Mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Dusk as in the title: deep blue at the top of the badge to the glow at the horizon behind the hill.
Colour SkyAt(double v) {
  const double t = std::clamp((v - 1.0) / 9.0, 0.0, 1.0) * (kSky.size() - 1);
  const size_t stop = std::min(static_cast<size_t>(t), kSky.size() - 2);
  return Mix(kSky[stop], kSky[stop + 1], t - stop);
}

// An edge moved to the nearest pixel boundary of this size, so that the towers stay sharp at 22 and 24 px too;
// rounded away from the middle on both sides, so that the castle stays symmetric.
double Snap(double edge, const Detail& detail) {
  return kCentre + std::round((edge - kCentre) * detail.pixelsPerUnit) / detail.pixelsPerUnit;
}

bool InRect(double u, double v, double left, double top, double right, double bottom, const Detail& detail) {
  return u >= Snap(left, detail) && u < Snap(right, detail) && v >= Snap(top, detail) && v < Snap(bottom, detail);
}

bool InCircle(double u, double v, double cu, double cv, double radius) {
  return (u - cu) * (u - cu) + (v - cv) * (v - cv) < radius * radius;
}

// A tower with battlements: its body from `top` down, one tooth at each edge above it, a notch between.
bool InTower(double u, double v, double left, double right, double top, double tooth, const Detail& detail) {
  if (InRect(u, v, left, top, right, kGrid, detail)) return true;
  return InRect(u, v, left, top - 1, left + tooth, top, detail) ||
         InRect(u, v, right - tooth, top - 1, right, top, detail);
}

// The pennant flies from a pole on the keep's left tooth, towards the moon: a triangle narrowing to its tip.
bool InPennant(double u, double v, const Detail& detail) {
  constexpr double kPoleRight = 6.65, kTop = 0.9, kBottom = 2.1, kLength = 1.7;
  if (InRect(u, v, 6.35, kTop, kPoleRight, 3, detail)) return true;
  if (v < kTop || v >= kBottom || u < kPoleRight) return false;
  const double halfHeight = (kBottom - kTop) / 2;
  return u < kPoleRight + kLength * (1 - std::abs(v - kTop - halfHeight) / halfHeight);
}

// The castle of the title: a tall keep between two lower towers, all with battlements, joined by a wall.
bool InCastle(double u, double v, const Detail& detail) {
  const bool keep = InTower(u, v, 6, 10, 4, 1, detail);
  const bool towers = InTower(u, v, 2, 5, 8, 1, detail) || InTower(u, v, 11, 14, 8, 1, detail);
  bool wall = InRect(u, v, 5, 10, 11, kGrid, detail);
  if (detail.battlements) {
    for (double tooth : {5.25, 10.25}) wall = wall || InRect(u, v, tooth, 9.5, tooth + 0.5, 10, detail);
  }
  return keep || towers || wall || (detail.pennant && InPennant(u, v, detail));
}

bool InLitWindow(double u, double v, const Detail& detail) {
  if (InRect(u, v, 7, 11, 9, 14, detail)) return true;  // the gate
  if (detail.windows && InCircle(u, v, 8, 11, 1)) return v < 11;  // its arch
  if (!detail.windows) return false;
  return InRect(u, v, 7.5, 6, 8.5, 7.5, detail) || InRect(u, v, 3, 10, 4, 11.5, detail) ||
         InRect(u, v, 12, 10, 13, 11.5, detail);
}

bool OnStar(double u, double v, const Detail& detail) {
  const double radius = std::max(0.2, 0.7 / detail.pixelsPerUnit);  // at least a pixel across
  constexpr std::array<std::array<double, 2>, 5> kStars{{{3.5, 4.5}, {5.3, 2.4}, {9.4, 1.7}, {1.9, 6.3},
                                                         {14.1, 6.4}}};
  for (const auto& star : kStars)
    if (InCircle(u, v, star[0], star[1], radius)) return true;
  return false;
}

// The colour at one point of the grid, or none outside the badge.
std::optional<Colour> ColourAt(double u, double v, const Detail& detail) {
  const double distance = std::hypot(u - kCentre, v - kCentre);
  if (distance >= kBadgeRadius) return std::nullopt;
  const double rimInside = kBadgeRadius - kRimWidth;
  if (distance >= rimInside) {
    if (detail.rimOutline && distance >= kBadgeRadius - 0.3) return kRimOutline;
    return Mix(kGoldLight, kGoldDark, v / kGrid);
  }
  if (InLitWindow(u, v, detail)) return kLitWindow;
  if (InCastle(u, v, detail)) return kCastle;
  if (InCircle(u, v, kMoonU, kMoonV, kMoonRadius)) return Mix(kMoonLit, kMoonShade, (u - kMoonU + kMoonRadius) / 6);
  if (detail.stars && OnStar(u, v, detail)) return kStar;
  return SkyAt(v);
}

uint32_t Channel(double value) { return static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

std::vector<uint32_t> DrawEmblem(int size) {
  if (size <= 0) return {};
  const Detail detail = DetailFor(size);
  // Enough samples a pixel that every size gets smooth edges: 16 x 16 at 16 px, 4 x 4 from 64 px on.
  const int samples = std::clamp(256 / size, 4, 16);
  const double step = kGrid / size / samples;
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Colour sum{0, 0, 0};
      int covered = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          const double u = (x * samples + sx + 0.5) * step, v = (y * samples + sy + 0.5) * step;
          if (const std::optional<Colour> colour = ColourAt(u, v, detail)) {
            sum = {sum.r + colour->r, sum.g + colour->g, sum.b + colour->b};
            ++covered;
          }
        }
      }
      if (covered == 0) {
        pixels.push_back(0);
        continue;
      }
      // The colour of what the pixel covers, and how much of it is covered: not premultiplied.
      const uint32_t alpha = Channel(255.0 * covered / (samples * samples));
      pixels.push_back(alpha << 24 | Channel(sum.r / covered) << 16 | Channel(sum.g / covered) << 8 |
                       Channel(sum.b / covered));
    }
  }
  return pixels;
}

}  // namespace emblem
