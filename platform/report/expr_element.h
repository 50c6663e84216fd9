#pragma once

#include <string>

#include "platform/report/text_elements.h"

namespace plat::report {

// A calculated value over the report's own dataset: "SUM(FIELD)" adds the
// field over the records the run reaches (Null adds nothing), "COUNT" counts
// them, and a bare field name prints the field. The aggregates print through Mask as a number
// format pattern. With ResetAfterPrint the aggregate starts again from zero each time its band has
// printed, so a group footer sums its own group.
class TQRExpr : public TQRTextElement {
 public:
  using TQRTextElement::TQRTextElement;

  const QString& Expression() const { return expression_; }
  // Raises plat::Exception for a text that is neither an aggregate nor a
  // field name.
  void SetExpression(const QString& expression);
  const QString& Mask() const { return mask_; }
  void SetMask(const QString& mask) { mask_ = mask; }
  bool ResetAfterPrint() const { return reset_after_print_; }
  void SetResetAfterPrint(bool value) { reset_after_print_ = value; }
  // The run calls these: once per record reached, with the dataset on it,
  // and at the start of a pass.
  void Accumulate(TDataSet& data);
  void Reset() { value_ = 0; }
  double Value() const { return value_; }
  // Where a page made again starts, the value is what it was there.
  void SetValue(double value) { value_ = value; }

  QString PrintText(const PrintContext& context) override;
  void Place(const PrintContext& context, QPoint band_origin,
             std::vector<PlacedItem>& out) override;

 private:
  enum class Kind { kField, kSum, kCount };
  QString expression_;
  Kind kind_ = Kind::kField;
  std::string field_;
  QString mask_;
  bool reset_after_print_ = false;
  double value_ = 0;
};

}  // namespace plat::report
