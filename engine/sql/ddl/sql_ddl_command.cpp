/*
 * Holds the parse steps and the table component that the table and index statements share. The
 * parse steps work on one current token: each reads what it needs and leaves the token after it
 * for the next step, so their order is part of the grammar. An element list is split into columns
 * and keys, collected in columns_ and indexes_, and a key written as a column clause joins
 * indexes_ as well. Parsing changes no table; that happens later through TRZDDLTable and the
 * collected definitions.
 */
#include "engine/sql/ddl/sql_ddl_command.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/sql/statements/sql_messages.h"
#include "engine/values/data_types.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

constexpr char kSeparatorExpected[] =
    "')' or ',' symbol expected, but '%s' found at line %d, column %d";

constexpr int16_t kIf = rw::Index("IF");
constexpr int16_t kPrimary = rw::Index("PRIMARY");
constexpr int16_t kUnique = rw::Index("UNIQUE");
constexpr int16_t kIndex = rw::Index("INDEX");
constexpr int16_t kKey = rw::Index("KEY");

// True when the whole text is one number of type T.
template <typename T>
bool ParseWhole(std::string_view text, T& value) {
  // from_chars stops at the first character that does not fit, so the end is compared too: "12"
  // passes, "12x" does not. It takes a leading minus but no plus, which is why callers drop a plus
  // sign before they get here.
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  return error == std::errc() && end == last;
}

bool IsSign(const TToken& token) {
  // A sign arrives as an ordinary tktString token, so only its text tells it from a word.
  return token.type == TokenType::tktString && (token.text == "-" || token.text == "+");
}

// The autoincrement type of the width a type name after AUTOINC chooses;
// kNone for a type that chooses none.
AdvancedFieldType AutoincOfWidth(AdvancedFieldType type) {
  using A = AdvancedFieldType;
  switch (type) {
    case A::kShortint:
      return A::kAutoincShortint;
    case A::kSmallint:
      return A::kAutoincSmallint;
    case A::kInteger:
      return A::kAutoinc;
    case A::kLargeint:
      return A::kAutoincLargeint;
    case A::kByte:
      return A::kAutoincByte;
    case A::kWord:
      return A::kAutoincWord;
    case A::kCardinal:
      return A::kAutoincCardinal;
    default:
      // A type that is already an autoincrement type keeps its own width.
      return IsAutoincAdvancedType(type) ? type : A::kNone;
  }
}

uint8_t CompressionAlgorithmByName(const std::string& name) {
  // Case does not matter, and a name that is none of the three gives 0 rather than an error.
  const std::string upper = plat::UpperCase(name);
  if (upper == "ZLIB") return 1;
  if (upper == "BZIP") return 2;
  if (upper == "PPM") return 3;
  return 0;
}

}  // namespace

void RaiseFailureAs(int32_t code, plat::CheckedFormat<std::string> format,
                    const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    // The new exception carries the message of the old one as text; its type is lost and its code
    // gives way to the given one. Something thrown that is no std::exception passes through
    // unchanged.
    throw ERZException::CreateFmt(code, format.Text(), {std::string(e.what())});
  }
}

TRZDDLTable::TRZDDLTable(const TRZDDLTableName& name, const TRZQuerySettings& query) {
  std::string database_name = query.database_name;
  if (!name.database_file.empty()) {
    database_ = std::make_unique<TRZDatabase>();
    // The table finds its database by name, so the private one gets a generated name that cannot
    // be confused with the query's own. It shares the query's session name with the table, which
    // is set to the same one below.
    database_->SetDatabaseName(MakeUniqueName("ExternalDb"));
    database_->SetDatabaseFileName(name.database_file);
    database_->SetSessionName(query.session_name);
    database_->SetDisableTempFiles(query.disable_temp_files);
    database_name = database_->DatabaseName();
  }
  table_.SetDatabaseName(database_name);
  table_.SetSessionName(query.session_name);
  table_.SetTableName(name.name);
  // A table named in a file lives in that file, whatever the query's own
  // database is.
  if (name.in_memory || (query.in_memory && name.database_file.empty())) {
    table_.SetInMemory(true);
  }
}

void TRZDDLTable::WhileOpen(const std::function<void()>& action) {
  // Open stays outside the try block, so a table that failed to open is not closed here. The last
  // Close is outside as well, so an exception from it does not lead to a second Close.
  table_.Open();
  try {
    action();
  } catch (...) {
    table_.Close();
    throw;
  }
  table_.Close();
}

// ---------------------------------------------------------------------------
// Shared parse steps

void TRZDDLCommand::ParseTableName(TRZDDLTableName& table, int32_t missing_code,
                                   int32_t memory_code, bool allow_file) {
  if (!IsNameOrWord()) RaiseAtToken(missing_code, kTableNameExpected);
  // MEMORY in this place is read as the keyword, so a table name has to follow it.
  if (IsWord(rw::kMemory)) {
    table.in_memory = true;
    NextTokenExpect(kNameOrWord, memory_code, kTableNameExpected);
  }
  table.name = token_.text;
  NextToken();
  // Only the dot shows that the name just read was a database file, so it is moved over:
  // shop.orders first gives the name "shop", then the file "shop" and the name "orders". After
  // MEMORY a dot is left for the caller.
  if (allow_file && !table.in_memory && token_.type == TokenType::tktDot) {
    NextTokenExpect(kNameOrWord, missing_code, kTableNameExpected);
    table.database_file = table.name;
    table.name = token_.text;
    NextToken();
  }
}

void TRZDDLCommand::ExpectWord(int16_t word, std::string_view text, int32_t code) {
  if (!IsWord(word)) RaiseAtToken(code, kTokenExpected, text);
  NextToken();
}

int64_t TRZDDLCommand::NextInteger(int32_t not_integer_code, int32_t overflow_code,
                                   int32_t end_code) {
  if (!NextToken()) RaiseUnexpectedEnd(end_code);
  std::string text;
  if (IsSign(token_)) {
    // The minus goes in front of the digits before they are converted, because
    // -9223372036854775808 fits 64 bits while its digits alone do not. A plus is dropped.
    text = token_.text == "-" ? "-" : "";
    if (!NextToken()) RaiseUnexpectedEnd(end_code);
  }
  if (token_.type != TokenType::tktInt) RaiseAtToken(not_integer_code, kIntegerExpected);
  text += token_.text;
  int64_t value = 0;
  if (!ParseWhole(text, value)) RaiseAtToken(overflow_code, kIntegerExpected);
  NextToken();
  return value;
}

int64_t TRZDDLCommand::NextIntegerIn(int64_t low, int64_t high, int32_t not_integer_code,
                                     int32_t overflow_code) {
  // NextInteger moves past the number, so the token before it is kept for the message. An error
  // therefore shows the number's value with the position of the clause word.
  const TToken at = token_;
  const int64_t value = NextInteger(not_integer_code, overflow_code);
  if (value < low || value > high) {
    throw ERZException::CreateFmt(overflow_code, kIntegerExpected, std::to_string(value), at.line,
                                  at.column);
  }
  return value;
}

void TRZDDLCommand::NextValue(TRZVariant& value, bool numbers_only) {
  if (!NextToken()) RaiseUnexpectedEnd(30161);
  if (IsWord(rw::kNull)) {
    // NULL is a given value that is empty. In a column's optional fields this differs from a
    // clause that was not written at all.
    value.Clear();
    NextToken();
    return;
  }
  const bool is_signed = IsSign(token_);
  const std::string sign = is_signed && token_.text == "-" ? "-" : "";
  if (is_signed && !NextToken()) RaiseUnexpectedEnd(30161);
  // Sign and digits are converted as one text, so the smallest 64-bit integer is accepted here
  // too.
  const std::string text = sign + token_.text;
  if (token_.type == TokenType::tktInt) {
    int64_t number = 0;
    if (!ParseWhole(text, number)) RaiseAtToken(30291, kIntegerExpected);
    value.SetAsLargeint(number);
  } else if (token_.type == TokenType::tktFloat) {
    double number = 0;
    // from_chars does not depend on the locale, so the decimal separator is a point everywhere.
    if (!ParseWhole(text, number)) RaiseAtToken(30294, kUnexpectedToken);
    value.SetAsDouble(number);
  } else if (!numbers_only && !is_signed && IsNameOrWord() && !IsSign(token_)) {
    // Words and quoted text get here only without a sign and without numbers_only, so DEFAULT abc
    // stores the text abc, while MINVALUE abc raises 30294.
    value.SetAsString(token_.text);
  } else {
    RaiseAtToken(30294, kUnexpectedToken);
  }
  NextToken();
}

void TRZDDLCommand::ParseKeyColumns(std::vector<TRZIndexField>& columns, int32_t separator_code,
                                    std::string* password) {
  // Each round starts on the "(" or the "," and steps over it unchecked. The caller must therefore
  // have made sure that the current token is "(".
  do {
    NextToken();
    if (!IsName()) RaiseAtToken(30274, kFieldNameExpected);
    TRZIndexField column;
    column.column_name = token_.text;
    // Modifiers may come in any order and may repeat, and the last one of a kind wins: a DESC
    // NOCASE ASC is ascending and ignores case. The loop step moves past each modifier, including
    // the password text.
    for (NextToken();; NextToken()) {
      if (IsWord(rw::Index("ASC"))) {
        column.descending = false;
      } else if (IsWord(rw::Index("DESC"))) {
        column.descending = true;
      } else if (IsWord(rw::kCase)) {
        column.case_insensitive = false;
      } else if (IsWord(rw::Index("NOCASE"))) {
        column.case_insensitive = true;
      } else if (password != nullptr && IsWord(rw::Index("PASSWORD"))) {
        NextTokenExpect({TokenType::tktQuotedString}, 30275,
                        "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' "
                        "found at line %d, column %d");
        *password = token_.text;
      } else {
        break;
      }
    }
    columns.push_back(std::move(column));
    if (token_.type != TokenType::tktComma && token_.type != TokenType::tktRightParenthesis) {
      RaiseAtToken(separator_code, kSeparatorExpected);
    }
  } while (token_.type == TokenType::tktComma);
  // The loop ends only on ")", because the check above has refused everything but that and a
  // comma.
  NextToken();
}

// ---------------------------------------------------------------------------
// Columns and keys

void TRZDDLTableManipulation::ParseElementList() {
  if (token_.type != TokenType::tktLeftParenthesis) RaiseAtToken(30226, kTokenExpected, "(");
  // ParseElement returns only on "," or ")", so the loop needs no check of its own and the step
  // after it passes the closing parenthesis.
  do {
    if (!NextToken()) RaiseUnexpectedEnd(30161);
    ParseElement();
  } while (token_.type == TokenType::tktComma);
  NextToken();
}

void TRZDDLTableManipulation::ParseElement() {
  // The key words are tested first; what starts with none of them is read as a column.
  if (IsWord(kPrimary) || IsWord(kUnique) || IsWord(kIndex)) {
    ParseKeyClause();
    // A key clause ends after its own column list, so what follows is checked here. A column needs
    // no such check, since ParseColumnOptions stops only at these two tokens.
    if (token_.type != TokenType::tktComma && token_.type != TokenType::tktRightParenthesis) {
      RaiseAtToken(30229, kSeparatorExpected);
    }
  } else {
    ParseColumnDefinition();
  }
}

void TRZDDLTableManipulation::ParseKeyClause() {
  TRZDDLIndex index;
  if (IsWord(kPrimary)) {
    index.primary = true;
    NextToken();
    if (IsWord(kKey)) NextToken();
  } else if (IsWord(kUnique)) {
    index.unique = true;
    NextToken();
    // INDEX is required after UNIQUE. The code tells what stood there instead: UNIQUE (a) raises
    // 30267 because "(" is no reserved word, and another reserved word raises 30268.
    if (token_.type != TokenType::tktReservedWord) RaiseAtToken(30267, kIndexExpected);
    if (!IsWord(kIndex)) RaiseAtToken(30268, kIndexExpected);
    NextToken();
  } else {
    NextToken();
  }
  // The name is optional; TRZDDLIndex::AddTo builds one from the columns when it stays empty.
  if (IsName()) {
    index.name = token_.text;
    NextToken();
  }
  // ParseKeyColumns skips this token without looking at it, so the parenthesis has to be checked
  // before the call.
  if (token_.type != TokenType::tktLeftParenthesis) {
    RaiseAtToken(30269, "index name expected, but '%s' found at line %d, column %d");
  }
  ParseKeyColumns(index.columns, 30229);
  indexes_.push_back(std::move(index));
}

void TRZDDLTableManipulation::ParseColumnDefinition() {
  TSQLFieldDef column;
  if (IsWord(kIf)) {
    NextTokenExpect({}, 30488, {});
    ExpectWord(rw::kNot, "NOT", 30488);
    ExpectWord(rw::kExists, "EXISTS", 30489);
    column.if_not_exists = true;
  }
  if (!IsName()) RaiseAtToken(30227, kFieldNameExpected);
  column.name = token_.text;
  NextTokenExpect(kNameOrWord, 30228, "Field type expected, but '%s' found at line %d, column %d");
  // The type must be read before the options, because it takes the parentheses that belong to it,
  // and ParseColumnOptions would end the column at a ")".
  ParseColumnType(column);
  ParseColumnOptions(column);
  columns_.push_back(std::move(column));
}

void TRZDDLTableManipulation::ParseColumnType(TSQLFieldDef& column) {
  const AdvancedFieldType type = AdvancedFieldTypeByName(token_.text);
  if (type == AdvancedFieldType::kNone) {
    throw ERZException::CreateFmt(30232, "Unknown field type '%s' at line %d, column %d",
                                  token_.text, token_.line, token_.column);
  }
  column.data_type = type;
  // String and bytes types must state a size. For other types a "(" is not read here, and unless
  // the type is an autoincrement one, ParseColumnOptions refuses it with 30229.
  if (IsStringOrBytesAdvancedType(type)) {
    NextTokenExpect({TokenType::tktLeftParenthesis}, 30233,
                    "'(' symbol expected, but '%s' found at line %d, column %d");
    static constexpr char kDecimalExpected[] =
        "Decimal constant expected, but '%s' found at line %d, column %d";
    NextTokenExpect({TokenType::tktInt}, 30235, kDecimalExpected);
    int32_t size = 0;
    // The size has to fit 32 bits: 3000000000 is a valid integer token but raises 30235.
    if (!ParseWhole(token_.text, size)) RaiseAtToken(30235, kDecimalExpected);
    column.size = size;
    NextToken();
    if (token_.type != TokenType::tktRightParenthesis) RaiseAtToken(30236, kSeparatorExpected);
  }
  NextToken();
  if (IsAutoincAdvancedType(type) && token_.type == TokenType::tktLeftParenthesis) {
    ParseAutoincOptions(column);
  }
}

void TRZDDLTableManipulation::ParseAutoincOptions(TSQLFieldDef& column) {
  constexpr int32_t kEnd = 30290;
  constexpr int32_t kNotInteger = 30292;
  constexpr int32_t kOverflow = 30291;
  // Taken before the loop because a width option changes data_type. A type that already names its
  // width accepts no other, and of several widths after plain kAutoinc the last one counts.
  const bool width_allowed = column.data_type == AdvancedFieldType::kAutoinc;
  if (!NextToken()) RaiseUnexpectedEnd(kEnd);
  while (token_.type != TokenType::tktRightParenthesis) {
    // The options that read a number continue straight to the top of the loop, so a command that
    // ends after the number is caught here.
    if (token_.type == TokenType::tktNone) RaiseUnexpectedEnd(kEnd);
    // Commas are simply passed over, so they may separate the options but are not required.
    if (token_.type == TokenType::tktComma) {
      if (!NextToken()) RaiseUnexpectedEnd(kEnd);
      continue;
    }
    if (IsWord(rw::Index("INCREMENT"))) {
      column.increment = NextInteger(kNotInteger, kOverflow, kEnd);
      // NextInteger has already moved past the number; going on to the NextToken at the end of the
      // loop would skip the next option.
      continue;
    }
    if (IsWord(rw::Index("INITIALVALUE"))) {
      column.initial_value = NextInteger(kNotInteger, kOverflow, kEnd);
      continue;
    }
    if (IsWord(rw::Index("MINVALUE"))) {
      column.minimum = NextInteger(kNotInteger, kOverflow, kEnd);
      continue;
    }
    if (IsWord(rw::Index("MAXVALUE"))) {
      column.maximum = NextInteger(kNotInteger, kOverflow, kEnd);
      continue;
    }
    if (IsWord(rw::Index("CYCLED")) || IsWord(rw::Index("NOCYCLED"))) {
      column.cycled = IsWord(rw::Index("CYCLED"));
    } else if (IsWord(rw::Index("NOMINVALUE"))) {
      // The NO forms store the widest limit used here, 0 or INT64_MAX, and replace a limit given
      // earlier in the list.
      column.minimum = 0;
    } else if (IsWord(rw::Index("NOMAXVALUE"))) {
      column.maximum = INT64_MAX;
    } else {
      const AdvancedFieldType type =
          IsNameOrWord() ? AdvancedFieldTypeByName(token_.text) : AdvancedFieldType::kNone;
      if (!width_allowed || type == AdvancedFieldType::kNone) {
        RaiseAtToken(30294, kUnexpectedToken);
      }
      // A known type that has no autoincrement form gets its own code, 30295, while a word that is
      // no type at all has raised 30294 above.
      if (AutoincOfWidth(type) == AdvancedFieldType::kNone) {
        RaiseAtToken(30295, "Unsupported Autoinc DataType (%s) found at line %d, column %d");
      }
      column.data_type = AutoincOfWidth(type);
    }
    if (!NextToken()) RaiseUnexpectedEnd(kEnd);
  }
  NextToken();
}

void TRZDDLTableManipulation::ParseColumnOptions(TSQLFieldDef& column) {
  for (;;) {
    if (token_.type == TokenType::tktNone) RaiseUnexpectedEnd(30161);
    // The separator stays the current token, because ParseElementList decides by it whether
    // another element follows.
    if (token_.type == TokenType::tktComma || token_.type == TokenType::tktRightParenthesis) {
      return;
    }
    if (IsWord(rw::kNot)) {
      NextTokenExpect({}, 2011, {});
      if (!IsWord(rw::kNull)) {
        RaiseAtToken(2011, "'NULL' expected (for NOT NULL), but '%s' found at line %d, column %d");
      }
      column.not_null = true;
      NextToken();
    } else if (IsWord(rw::kNull)) {
      // Storing false is not the same as leaving the field unset: in ALTER TABLE MODIFY it makes a
      // required column accept nulls again.
      column.not_null = false;
      NextToken();
    } else if (IsWord(rw::Index("DEFAULT"))) {
      // DEFAULT is the one clause that refuses to be repeated; a second MINVALUE, for example,
      // replaces the first.
      if (column.default_value) {
        throw ERZException::CreateFmt(30299, "default value for column '%s' declared twice",
                                      column.name);
      }
      NextValue(column.default_value.emplace(), false);
    } else if (IsWord(rw::Index("MINVALUE"))) {
      NextValue(column.min_constraint.emplace(), true);
    } else if (IsWord(rw::Index("NOMINVALUE"))) {
      // The constraint is marked as given but holds a fresh variant, so ApplyTo overwrites the
      // limit an existing column has instead of keeping it.
      column.min_constraint.emplace();
      NextToken();
    } else if (IsWord(rw::Index("MAXVALUE"))) {
      NextValue(column.max_constraint.emplace(), true);
    } else if (IsWord(rw::Index("NOMAXVALUE"))) {
      column.max_constraint.emplace();
      NextToken();
    } else if (IsWord(rw::Index("BLOBBLOCKSIZE"))) {
      column.blob_block_size = static_cast<int32_t>(NextIntegerIn(0, INT32_MAX, 30292, 30291));
    } else if (IsWord(rw::Index("BLOBCOMPRESSIONMODE"))) {
      // The bounds match the field's type, so 256 raises 30291 and is not cut down to 0 by the
      // cast.
      column.compression_mode = static_cast<uint8_t>(NextIntegerIn(0, UINT8_MAX, 30292, 30291));
    } else if (IsWord(rw::Index("BLOBCOMPRESSIONALGORITHM"))) {
      NextTokenExpect(kNameOrWord, 30294, kUnexpectedToken);
      column.compression_algorithm = CompressionAlgorithmByName(token_.text);
      NextToken();
    } else if (IsWord(kPrimary)) {
      NextToken();
      if (IsWord(kKey)) NextToken();
      // The column is not in columns_ yet, so the key refers to it by name.
      AddColumnKey(column.name, true);
    } else if (IsWord(kUnique)) {
      NextToken();
      AddColumnKey(column.name, false);
    } else {
      RaiseAtToken(30229, kSeparatorExpected);
    }
  }
}

void TRZDDLTableManipulation::AddColumnKey(const std::string& column, bool primary) {
  TRZDDLIndex index;
  index.primary = primary;
  // A primary key is not marked unique as well, so AddTo sets one of the two options, not both.
  // The index name stays empty and is built there.
  index.unique = !primary;
  index.columns.push_back({column, false, false});
  indexes_.push_back(std::move(index));
}

void TRZDDLTableManipulation::ParseTableNameToEnd() {
  ParseTableName(table_, 30230, 30231, true);
  if (token_.type != TokenType::tktNone) NextToken();
  if (token_.type != TokenType::tktNone) RaiseAtToken(30246, kUnexpectedToken);
}

void TRZDDLTableManipulation::ApplyIndexes(TRZTable& table) const {
  // Clearing first keeps definitions from an earlier use of the component out of the new table.
  table.IndexDefs().Clear();
  for (const TRZDDLIndex& index : indexes_) {
    index.AddTo(table.AdvIndexDefs());
    index.AddTo(table.RestructureIndexDefs());
  }
}

}  // namespace rz
