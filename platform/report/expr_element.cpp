/*
 * Works out sums, counts and field values for a report's text elements. SetExpression sorts the
 * expression into one of three kinds, Accumulate adds a record to the running value, and PrintText
 * formats that value or reads the field from the report's current record. Accumulate has to run
 * for a record before the band that shows its total is placed.
 */
#include "platform/report/expr_element.h"

#include <QRegularExpression>

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/report/report.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format_float.h"

namespace plat::report {

void TQRExpr::SetExpression(const QString& expression) {
  static const QRegularExpression kSum(
      QStringLiteral(R"(^\s*SUM\s*\(\s*([A-Za-z_][\w.]*)\s*\)\s*$)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kCount(QStringLiteral(R"(^\s*COUNT\s*(\(\s*\))?\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kField(QStringLiteral(R"(^\s*([A-Za-z_][\w.]*)\s*$)"));
  QRegularExpressionMatch match;
  // COUNT also looks like a field name, so the field pattern is tried last. A text that matches
  // nothing throws before any member has changed.
  if ((match = kSum.match(expression)).hasMatch()) {
    kind_ = Kind::kSum;
  } else if (kCount.match(expression).hasMatch()) {
    kind_ = Kind::kCount;
  } else if ((match = kField.match(expression)).hasMatch()) {
    kind_ = Kind::kField;
  } else {
    throw Exception("Invalid report expression: " + expression.toStdString());
  }
  // A field may be written with its dataset's name in front ("Query1.PRICE").
  field_ = kind_ == Kind::kCount ? std::string() : match.captured(1).section('.', -1).toStdString();
  expression_ = expression;
  value_ = 0;
}

void TQRExpr::Accumulate(TDataSet& data) {
  if (kind_ == Kind::kCount) {
    value_ += 1;
  } else if (kind_ == Kind::kSum) {
    TField* field = data.FieldByName(field_);
    if (!field->IsNull()) value_ += field->AsFloat();
  }
}

QString TQRExpr::PrintText(const PrintContext& context) {
  if (kind_ != Kind::kField)
    return QString::fromStdString(FormatFloat(mask_.toStdString(), value_));
  TDataSet* data = context.report != nullptr ? context.report->DataSet() : nullptr;
  // A field without an open, filled dataset prints as empty text.
  if (data == nullptr || !data->Active() || data->IsEmpty()) return {};
  return FieldPrintText(*data->FieldByName(field_), mask_);
}

void TQRExpr::Place(const PrintContext& context, QPoint band_origin, std::vector<PlacedItem>& out) {
  TQRTextElement::Place(context, band_origin, out);
  // The base class has to place the text first, since it shows the value that Reset clears.
  if (reset_after_print_) Reset();
}

}  // namespace plat::report
