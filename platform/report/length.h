#pragma once

// Lengths of a report layout. A layout is written in one unit of its choice;
// inside, every length is kept in tenths of a millimetre, the unit of the page
// model, so converting back and forth never drifts.
namespace plat::report {

// "Layout units" are the screen pixels of the original designer, 1/96 inch:
// the printouts set band heights and left edges in them (69 units = 18.3 mm).
enum class ReportUnit { kMillimetres, kInches, kNative, kLayout };

class Length {
 public:
  constexpr Length() = default;
  static constexpr Length In(ReportUnit unit, double value) {
    return Length(value * TenthsPer(unit));
  }
  static constexpr Length Mm(double value) { return In(ReportUnit::kMillimetres, value); }
  static constexpr Length Tenths(double value) { return Length(value); }

  constexpr double To(ReportUnit unit) const { return tenths_ / TenthsPer(unit); }
  constexpr double Tenths() const { return tenths_; }
  constexpr double Mm() const { return tenths_ / 10.0; }

 private:
  constexpr explicit Length(double tenths) : tenths_(tenths) {}
  static constexpr double TenthsPer(ReportUnit unit) {
    switch (unit) {
      case ReportUnit::kMillimetres:
        return 10.0;
      case ReportUnit::kInches:
        return 254.0;
      case ReportUnit::kNative:
        return 1.0;
      case ReportUnit::kLayout:
        return 254.0 / 96.0;
    }
    return 1.0;
  }

  double tenths_ = 0;
};

}  // namespace plat::report
