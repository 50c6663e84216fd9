#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/length.h"
#include "platform/report/printable.h"

namespace plat::report {

enum class BandType {
  kTitle,         // first page only, after the page header
  kPageHeader,    // every page (the first one only with FirstPageHeader)
  kColumnHeader,  // every page, after the title
  kDetail,        // once per record, or once without a dataset
  kGroupHeader,   // when its group field's value changes
  kGroupFooter,   // after the last record of a group
  kSummary,       // after the last record
  kPageFooter,    // at the foot of every page (the last one only with LastPageFooter)
};

// A horizontal strip of a page holding elements. BeforePrint runs each time
// the band is about to print, in both passes, and may change the band (its
// height, its elements) or stop it printing by setting print_band to false.
class TQRBand {
 public:
  using BeforePrintEvent = std::function<void(TQRBand& sender, bool& print_band)>;

  TQRBand(QString name, BandType type) : name_(std::move(name)), type_(type) {}

  const QString& Name() const { return name_; }
  BandType Type() const { return type_; }
  Length Height() const { return height_; }
  void SetHeight(Length height) { height_ = height; }
  QColor Color() const { return color_; }  // invalid: not filled
  void SetColor(QColor color) { color_ = color; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

  // Group headers: the field whose change starts a new group, and the band
  // that closes the group.
  const std::string& GroupField() const { return group_field_; }
  void SetGroupField(std::string field) { group_field_ = std::move(field); }
  TQRBand* FooterBand() const { return footer_band_; }
  void SetFooterBand(TQRBand* band) { footer_band_ = band; }

  TQRPrintable& Add(std::unique_ptr<TQRPrintable> element);
  const std::vector<std::unique_ptr<TQRPrintable>>& Elements() const { return elements_; }

  BeforePrintEvent BeforePrint;

 private:
  QString name_;
  BandType type_;
  Length height_;
  QColor color_;
  bool enabled_ = true;
  std::string group_field_;
  TQRBand* footer_band_ = nullptr;
  std::vector<std::unique_ptr<TQRPrintable>> elements_;
};

}  // namespace plat::report
