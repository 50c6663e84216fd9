/*
 * Derives the length limit of an entry box from the field behind it. A null field, a type that is
 * not text and a size of zero or less all give kUnlimited.
 */
#include "platform/ui/data_aware/text_limit.h"

#include "platform/data/field.h"

namespace plat::ui {
namespace {

constexpr int kUnlimited = 32767;

bool IsText(const TField& field) {
  return field.DataType() == TFieldType::ftString || field.DataType() == TFieldType::ftFixedChar ||
         field.DataType() == TFieldType::ftWideString;
}

}  // namespace

int TextLimitOf(const TField* field) {
  return field != nullptr && IsText(*field) && field->Size() > 0 ? field->Size() : kUnlimited;
}

}  // namespace plat::ui
