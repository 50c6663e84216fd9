/*
 * Describes the columns of a rental line once and builds on that table in two ways.
 * AddRentalLineFields gives a dataset typed fields for the columns asked for, plus calculated sums
 * and date texts. LineValues turns the current row into one string per column of the table, and
 * SameAsListed compares two such lists by position to tell whether a stored line is still the one
 * listed. Lists to be compared must therefore come from the same table order.
 */
#include "app/counter/rental_line_fields.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "app/shop/text/thai_date.h"
#include "platform/data/date_time_fields.h"
#include "platform/data/numeric_fields.h"
#include "platform/data/string_fields.h"
#include "platform/text/collation.h"

namespace app {
namespace {

enum class Kind { kInteger, kText, kDate, kFloat };

struct Column {
  const char* name;
  Kind kind;
  int size;  // text width
};

// The order fixes each value's place in LineValues, and the length fixes the size that
// SameAsListed checks. A column added here should also go into kAllLineColumns, which repeats
// these names.
constexpr Column kColumns[] = {
    {"AUTO", Kind::kInteger, 0},    {"V_BILL", Kind::kText, 11},   {"V_CODE", Kind::kText, 13},
    {"V_MEDIA", Kind::kText, 1},    {"R_BILL", Kind::kText, 11},   {"S_BILL", Kind::kText, 11},
    {"V_NAME", Kind::kText, 80},    {"M_CODE", Kind::kText, 13},   {"D_BORROW", Kind::kDate, 0},
    {"D_LIMIT", Kind::kDate, 0},    {"D_RETURN", Kind::kDate, 0},  {"QTY", Kind::kFloat, 0},
    {"P_PER_U", Kind::kFloat, 0},   {"PRICE", Kind::kFloat, 0},    {"M_DISPER", Kind::kFloat, 0},
    {"M_DISBATH", Kind::kFloat, 0}, {"M_F_VAT", Kind::kText, 1},   {"TAX_RATE", Kind::kFloat, 0},
    {"TOTAL", Kind::kFloat, 0},     {"TAX", Kind::kFloat, 0},      {"GRAND_TOTAL", Kind::kFloat, 0},
    {"FINE_C", Kind::kFloat, 0},    {"FINE_R", Kind::kFloat, 0},   {"FINE_BATH", Kind::kFloat, 0},
    {"EARN", Kind::kFloat, 0},      {"STK_POST", Kind::kFloat, 0}, {"STK_RET", Kind::kFloat, 0},
    {"F_END", Kind::kText, 1},      {"F_OK", Kind::kText, 1},
};

const Column& ColumnNamed(const std::string& name) {
  for (const Column& column : kColumns) {
    if (plat::SameText(column.name, name, true)) return column;
  }
  // A misspelt column name fails here while the fields are set up, before any row is read.
  throw std::invalid_argument("not a rental line column: " + name);
}

plat::TField* MakeField(plat::TComponent& owner, const Column& column) {
  switch (column.kind) {
    case Kind::kInteger:
      return new plat::TIntegerField(&owner);
    case Kind::kDate:
      return new plat::TDateField(&owner);
    case Kind::kFloat:
      return new plat::TFloatField(&owner);
    case Kind::kText:
      break;
  }
  auto* text = new plat::TStringField(&owner);
  text->SetSize(column.size);
  return text;
}

// Name and kind are set before the field joins the dataset, so it arrives complete. A calculated
// field has no column in the statement and gets its value from OnCalcFields.
plat::TField* Attach(plat::TField* field, const std::string& name, plat::TDataSet& lines,
                     bool calculated) {
  field->SetFieldName(name);
  if (calculated) field->SetFieldKind(plat::TFieldKind::fkCalculated);
  field->SetDataSet(&lines);
  return field;
}

double FourDecimals(double value) { return std::round(value * 10000) / 10000; }

}  // namespace

const std::initializer_list<const char*> kAllLineColumns = {
    "AUTO",     "V_BILL",   "V_CODE",   "V_MEDIA", "R_BILL",      "S_BILL", "V_NAME",   "M_CODE",
    "D_BORROW", "D_LIMIT",  "D_RETURN", "QTY",     "P_PER_U",     "PRICE",  "M_DISPER", "M_DISBATH",
    "M_F_VAT",  "TAX_RATE", "TOTAL",    "TAX",     "GRAND_TOTAL", "FINE_C", "FINE_R",   "FINE_BATH",
    "EARN",     "STK_POST", "STK_RET",  "F_END",   "F_OK"};

// Marks a column the dataset has no field for, which differs from a field that is null or empty.
constexpr char kNotListed[] = "<not listed>";

// Reads the dataset's current row and does not move it. A null, an empty text and a zero each give
// a different string, so a change between them counts as a change.
std::vector<std::string> LineValues(plat::TDataSet& lines) {
  std::vector<std::string> values;
  for (const Column& column : kColumns) {
    plat::TField* field = lines.FindField(column.name);
    if (field == nullptr) {
      values.emplace_back(kNotListed);
    } else if (field->IsNull()) {
      values.emplace_back("<null>");
    } else if (column.kind == Kind::kText) {
      values.push_back(field->AsString());
    } else {
      char exact[32];
      // Seventeen significant digits tell any two different doubles apart: 0.1 gives
      // 0.10000000000000001. Dates take this path too, as their day numbers.
      std::snprintf(exact, sizeof exact, "%.17g", field->AsFloat());
      values.emplace_back(exact);
    }
  }
  return values;
}

// Only the listed side may leave a column out: listed "7", "<not listed>" matches stored "7",
// "RENT2000001". The reverse does not match, nor do lists of different length, so an empty list is
// never taken as unchanged.
bool SameAsListed(const std::vector<std::string>& stored, const std::vector<std::string>& listed) {
  if (stored.size() != listed.size()) return false;
  for (size_t i = 0; i < listed.size(); ++i) {
    if (listed[i] != kNotListed && listed[i] != stored[i]) return false;
  }
  return true;
}

std::string ThaiDateOfField(plat::TField& field) {
  // A date of 0 is treated like null, as it would otherwise print as a real day in 1899.
  if (field.IsNull() || field.AsFloat() == 0) return {};
  return ThaiDateStr(field.AsDateTime());
}

void AddRentalLineFields(plat::TComponent& owner, plat::TDataSet& lines,
                         std::initializer_list<const char*> columns) {
  // The fields are bound here once: a report computes these for each of
  // tens of thousands of lines, where looking them up by name would cost
  // more than the sums themselves.
  struct ThaiDate {
    plat::TField* date;
    plat::TField* text;
  };
  std::vector<ThaiDate> dates;
  plat::TField *price = nullptr, *earn = nullptr, *quantity = nullptr;
  for (const char* name : columns) {
    const Column& column = ColumnNamed(name);
    plat::TField* field = Attach(MakeField(owner, column), column.name, lines, false);
    if (column.kind == Kind::kDate) dates.push_back({field, nullptr});
    if (plat::SameText(name, "PRICE", true)) price = field;
    if (plat::SameText(name, "EARN", true)) earn = field;
    if (plat::SameText(name, "QTY", true)) quantity = field;
  }
  // Exists only when both PRICE and QTY were asked for; the handler checks for null before it
  // fills the field.
  plat::TField* sum_price = price != nullptr && quantity != nullptr
                                ? Attach(new plat::TFloatField(&owner), "sum_price", lines, true)
                                : nullptr;
  plat::TField* sum_earn = earn != nullptr && quantity != nullptr
                               ? Attach(new plat::TFloatField(&owner), "sum_earn", lines, true)
                               : nullptr;
  // Taken by reference so that each text field is stored in `dates` before the handler copies it.
  // D_BORROW gets the companion D_BORROW_TH.
  for (ThaiDate& date : dates) {
    auto* text = new plat::TStringField(&owner);
    text->SetSize(10);
    date.text = Attach(text, date.date->FieldName() + "_TH", lines, true);
  }
  // Captures by value, because the handler runs long after these locals are gone. The fields
  // belong to `owner`, which must live as long as `lines` is read. Assigning here replaces a
  // handler set before.
  lines.OnCalcFields = [dates, price, earn, quantity, sum_price, sum_earn](plat::TDataSet*) {
    if (sum_price != nullptr) {
      // The unit price is rounded before it is multiplied: 12.34567 at 3 units gives 12.3457 * 3 =
      // 37.0371, where rounding only the product would give 37.037.
      sum_price->SetAsFloat(FourDecimals(FourDecimals(price->AsFloat()) * quantity->AsFloat()));
    }
    if (sum_earn != nullptr) sum_earn->SetAsFloat(earn->AsFloat() * quantity->AsFloat());
    for (const ThaiDate& date : dates) date.text->SetAsString(ThaiDateOfField(*date.date));
  };
}

}  // namespace app
