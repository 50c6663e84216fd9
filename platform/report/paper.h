#pragma once

#include <string_view>

#include "platform/report/length.h"

namespace plat::report {

enum class PaperSize { kLetter, kA4, kCustom };
enum class Orientation { kPortrait, kLandscape };

// The page a layout prints on. Width and height are those of the paper as it
// is held (landscape swaps them); margins are inside the paper.
class TQRPage {
 public:
  PaperSize Size() const { return size_; }
  // Letter and A4 take their fixed dimensions; custom keeps the current ones
  // until SetCustomSize.
  void SetSize(PaperSize size);
  void SetCustomSize(Length width, Length height);
  Orientation GetOrientation() const { return orientation_; }
  void SetOrientation(Orientation orientation) { orientation_ = orientation; }

  Length Width() const;
  Length Height() const;

  Length TopMargin() const { return top_; }
  Length BottomMargin() const { return bottom_; }
  Length LeftMargin() const { return left_; }
  Length RightMargin() const { return right_; }
  void SetTopMargin(Length value) { top_ = value; }
  void SetBottomMargin(Length value) { bottom_ = value; }
  void SetLeftMargin(Length value) { left_ = value; }
  void SetRightMargin(Length value) { right_ = value; }

 private:
  PaperSize size_ = PaperSize::kA4;
  Orientation orientation_ = Orientation::kPortrait;
  Length width_ = Length::Mm(210);
  Length height_ = Length::Mm(297);
  Length top_ = Length::Mm(10), bottom_ = Length::Mm(10);
  Length left_ = Length::Mm(10), right_ = Length::Mm(10);
};

// "Letter", "A4" or "Custom", without regard to case; false for other names.
bool PaperSizeFromName(std::string_view name, PaperSize& size);

}  // namespace plat::report
