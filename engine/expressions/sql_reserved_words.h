/*
 * Gives every reserved word a small number, its position in one table, so that parsers can compare
 * integers instead of text. At run time FindReservedWord turns an upper-case word into that number
 * through a hash index built from the table, and IsReservedWordToken compares it with a constant
 * from the rw namespace. Those constants are computed from the same table while compiling, so both
 * sides agree as long as everything using this header is built from the same table.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace rz {

// The SQL words the lexer marks as reserved; a word's index is its position
// here, and kReservedWordCount is the index of every other token.
constexpr int16_t kReservedWordCount = 282;
// The position is the word's identity, so inserting or moving an entry renumbers those after it;
// the rw constants follow by themselves, but a number written out by hand would not. The list is
// only roughly alphabetical up to ZONE (229) and unsorted from PASSWORD (230) on, so a binary
// search would miss words. The size must change together with the list: too many entries do not
// compile, while too few leave empty strings at the end. Positions run past 255, so an index does
// not fit in one byte.
inline constexpr std::array<std::string_view, kReservedWordCount> SQLReservedWords = {
    "ABSOLUTE",
    "ACTION",
    "ADD",
    "ALL",
    "ALLOCATE",
    "ALTER",
    "AND",
    "ANY",
    "ARE",
    "AS",
    "ASC",
    "ASSERTION",
    "AT",
    "AUTHORIZATION",
    "AVG",
    "BEGIN",
    "BETWEEN",
    "BIT",
    "BIT_LENGTH",
    "BOTH",
    "BY",
    "CASCADE",
    "CASCADED",
    "CASE",
    "CAST",
    "CATALOG",
    "CHAR",
    "CHARACTER",
    "CHAR_LENGTH",
    "CHARACTER_LENGTH",
    "CHECK",
    "CLOSE",
    "COALESCE",
    "COLLATE",
    "COLLATION",
    "COLUMN",
    "COMMIT",
    "CONNECT",
    "CONNECTION",
    "CONSTRAINT",
    "CONSTRAINTS",
    "CONTINUE",
    "CONVERT",
    "CORRESPONDING",
    "COUNT",
    "CREATE",
    "CROSS",
    "CURRENT",
    "CURRENT_DATE",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    "CURRENT_USER",
    "CURSOR",
    "DATE",
    "DAY",
    "DEALLOCATE",
    "DEC",
    "DECIMAL",
    "DECLARE",
    "DEFAULT",
    "DEFERRABLE",
    "DEFERRED",
    "DELETE",
    "DESC",
    "DESCRIBE",
    "DESCRIPTOR",
    "DIAGNOSTICS",
    "DISCONNECT",
    "DISTINCT",
    "DOMAIN",
    "DOUBLE",
    "DROP",
    "ELSE",
    "END",
    "END-EXEC",
    "ESCAPE",
    "EXCEPT",
    "EXCEPTION",
    "EXEC",
    "EXECUTE",
    "EXISTS",
    "EXTERNAL",
    "EXTRACT",
    "FALSE",
    "FETCH",
    "FIRST",
    "FLOAT",
    "FOR",
    "FOREIGN",
    "FOUND",
    "FROM",
    "FULL",
    "GET",
    "GLOBAL",
    "GO",
    "GOTO",
    "GRANT",
    "GROUP",
    "HAVING",
    "HOUR",
    "IDENTITY",
    "IMMEDIATE",
    "IN",
    "INDICATOR",
    "INITIALLY",
    "INNER",
    "INPUT",
    "INSENSITIVE",
    "INSERT",
    "INT",
    "INTEGER",
    "INTERSECT",
    "INTERVAL",
    "INTO",
    "IS",
    "ISOLATION",
    "JOIN",
    "KEY",
    "LANGUAGE",
    "LAST",
    "LEADING",
    "LEFT",
    "LEVEL",
    "LIKE",
    "LOCAL",
    "LOWER",
    "MATCH",
    "MAX",
    "MEMORY",
    "MIN",
    "MINUS",
    "MINUTE",
    "MODULE",
    "MONTH",
    "NAMES",
    "NATIONAL",
    "NATURAL",
    "NCHAR",
    "NEXT",
    "NO",
    "NOT",
    "NULL",
    "NULLIF",
    "NUMERIC",
    "OCTET_LENGTH",
    "OF",
    "ON",
    "ONLY",
    "OPEN",
    "OPTION",
    "OR",
    "ORDER",
    "OUTER",
    "OUTPUT",
    "OVERLAPS",
    "PAD",
    "PARTIAL",
    "POSITION",
    "PRECISION",
    "PREPARE",
    "PRESERVE",
    "PRIMARY",
    "PRIOR",
    "PRIVILEGES",
    "PROCEDURE",
    "PUBLIC",
    "READ",
    "REAL",
    "REFERENCES",
    "RELATIVE",
    "RESTRICT",
    "REVOKE",
    "RIGHT",
    "ROLLBACK",
    "ROWS",
    "SCHEMA",
    "SCROLL",
    "SECOND",
    "SECTION",
    "SELECT",
    "SESSION",
    "SESSION_USER",
    "SET",
    "SIZE",
    "SMALLINT",
    "SOME",
    "SPACE",
    "SQL",
    "SQLCODE",
    "SQLERROR",
    "SQLSTATE",
    "SUBSTRING",
    "SUM",
    "SYSTEM_USER",
    "TABLE",
    "TEMPORARY",
    "THEN",
    "TIME",
    "TIMESTAMP",
    "TIMEZONE_HOUR",
    "TIMEZONE_MINUTE",
    "TO",
    "TOP",
    "TRAILING",
    "TRANSACTION",
    "TRANSLATE",
    "TRANSLATION",
    "TRIM",
    "TRUE",
    "UNION",
    "UNIQUE",
    "UNKNOWN",
    "UPDATE",
    "UPPER",
    "USAGE",
    "USER",
    "USING",
    "VALUE",
    "VALUES",
    "VARCHAR",
    "VARYING",
    "VIEW",
    "WHEN",
    "WHENEVER",
    "WHERE",
    "WITH",
    "WORK",
    "WRITE",
    "YEAR",
    "ZONE",
    "PASSWORD",
    "BLOBBLOCKSIZE",
    "BLOBCOMPRESSIONMODE",
    "BLOBCOMPRESSIONALGORITHM",
    "LASTAUTOINC",
    "MODIFY",
    "NEW",
    "INDEX",
    "NOCASE",
    "LTRIM",
    "RTRIM",
    "POS",
    "LENGTH",
    "SYSDATE",
    "NOW",
    "TODATE",
    "TOSTRING",
    "AUTOINDEXES",
    "NOAUTOINDEXES",
    "INCREMENT",
    "LASTVALUE",
    "MAXVALUE",
    "MINVALUE",
    "CYCLED",
    "NOMAXVALUE",
    "NOMINVALUE",
    "NOCYCLED",
    "INITIALVALUE",
    "RENAME",
    "START",
    "FLUSH",
    "AUTOINC",
    "MIMETOBIN",
    "ROWNUM",
    "IF",
    "TRUNCATE",
    "VIZ",
    "ACOS",
    "ASIN",
    "ATAN",
    "CEIL",
    "COS",
    "EXP",
    "FLOOR",
    "LOG",
    "POWER",
    "RAND",
    "ROUND",
    "SIGN",
    "SIN",
    "SQR",
    "SQRT",
};

// The index of an upper-case word, kReservedWordCount when it is none.
int16_t FindReservedWord(std::string_view upper_word);

// Indexes of the words the parsers test for, found while compiling.
namespace rw {

// Walks the table from the front and returns the first exact match: Index("AND") passes six
// entries and gives 6. The comparison is case-sensitive, so the word must be written in upper case
// as in the table. The linear walk costs nothing at run time, because consteval forces every call
// to be evaluated by the compiler. A word that has no constant below can be looked up in place the
// same way, as ParseStatementExpressions does for WHERE.
consteval int16_t Index(std::string_view word) {
  for (int16_t i = 0; i < kReservedWordCount; ++i) {
    if (SQLReservedWords[i] == word) return i;
  }
  // Never thrown at run time: reaching a throw makes the call no constant expression, so a
  // misspelt or removed word stops the build. For the same reason no constant below can equal
  // kReservedWordCount, which IsReservedWordToken would take as accepting any reserved word.
  throw "not a reserved word";
}

// ALL is the fourth entry, so this is 3. The constants are listed by name, not by value, and not
// every table word has one.
inline constexpr int16_t kAll = Index("ALL");
inline constexpr int16_t kAnd = Index("AND");
inline constexpr int16_t kAny = Index("ANY");
inline constexpr int16_t kAs = Index("AS");
inline constexpr int16_t kAvg = Index("AVG");
inline constexpr int16_t kBetween = Index("BETWEEN");
inline constexpr int16_t kCase = Index("CASE");
inline constexpr int16_t kCast = Index("CAST");
inline constexpr int16_t kCount = Index("COUNT");
// The underscore belongs to the word: CURRENT_DATE is one entry (48), apart from CURRENT (47) and
// DATE (53).
inline constexpr int16_t kCurrentDate = Index("CURRENT_DATE");
inline constexpr int16_t kCurrentTime = Index("CURRENT_TIME");
inline constexpr int16_t kCurrentTimestamp = Index("CURRENT_TIMESTAMP");
inline constexpr int16_t kDistinct = Index("DISTINCT");
inline constexpr int16_t kElse = Index("ELSE");
// Whole words are compared, so END (73) does not match its neighbour END-EXEC (74).
inline constexpr int16_t kEnd = Index("END");
inline constexpr int16_t kExists = Index("EXISTS");
inline constexpr int16_t kFalse = Index("FALSE");
inline constexpr int16_t kFor = Index("FOR");
inline constexpr int16_t kFrom = Index("FROM");
inline constexpr int16_t kIn = Index("IN");
inline constexpr int16_t kIs = Index("IS");
inline constexpr int16_t kLastautoinc = Index("LASTAUTOINC");
inline constexpr int16_t kLength = Index("LENGTH");
inline constexpr int16_t kLike = Index("LIKE");
inline constexpr int16_t kLower = Index("LOWER");
// LTRIM is 239, although LOWER before it is 125 and MAX after it is 127. Test these constants for
// equality only; a range check between two of them would take in unrelated words.
inline constexpr int16_t kLtrim = Index("LTRIM");
inline constexpr int16_t kMax = Index("MAX");
inline constexpr int16_t kMemory = Index("MEMORY");
inline constexpr int16_t kMimetobin = Index("MIMETOBIN");
inline constexpr int16_t kMin = Index("MIN");
inline constexpr int16_t kNot = Index("NOT");
inline constexpr int16_t kNow = Index("NOW");
inline constexpr int16_t kNull = Index("NULL");
inline constexpr int16_t kOr = Index("OR");
// POS (241) and POSITION (157) are separate entries, so code that accepts both spellings has to
// test both constants.
inline constexpr int16_t kPos = Index("POS");
inline constexpr int16_t kPosition = Index("POSITION");
inline constexpr int16_t kRownum = Index("ROWNUM");
inline constexpr int16_t kRtrim = Index("RTRIM");
inline constexpr int16_t kSelect = Index("SELECT");
inline constexpr int16_t kSome = Index("SOME");
inline constexpr int16_t kSubstring = Index("SUBSTRING");
inline constexpr int16_t kSum = Index("SUM");
inline constexpr int16_t kSysdate = Index("SYSDATE");
inline constexpr int16_t kThen = Index("THEN");
inline constexpr int16_t kTodate = Index("TODATE");
inline constexpr int16_t kTostring = Index("TOSTRING");
inline constexpr int16_t kTrim = Index("TRIM");
inline constexpr int16_t kTrue = Index("TRUE");
inline constexpr int16_t kUnknown = Index("UNKNOWN");
inline constexpr int16_t kUpper = Index("UPPER");
inline constexpr int16_t kWhen = Index("WHEN");
// From here to the end the constants follow the table's own order, from VIZ at 266 to SQRT at 281.
inline constexpr int16_t kViz = Index("VIZ");
inline constexpr int16_t kAcos = Index("ACOS");
inline constexpr int16_t kAsin = Index("ASIN");
inline constexpr int16_t kAtan = Index("ATAN");
inline constexpr int16_t kCeil = Index("CEIL");
inline constexpr int16_t kCos = Index("COS");
inline constexpr int16_t kExp = Index("EXP");
inline constexpr int16_t kFloor = Index("FLOOR");
inline constexpr int16_t kLog = Index("LOG");
inline constexpr int16_t kPower = Index("POWER");
inline constexpr int16_t kRand = Index("RAND");
inline constexpr int16_t kRound = Index("ROUND");
inline constexpr int16_t kSign = Index("SIGN");
inline constexpr int16_t kSin = Index("SIN");
inline constexpr int16_t kSqr = Index("SQR");
// The table's last entry, one below kReservedWordCount; a word appended after it needs that count
// raised to 283.
inline constexpr int16_t kSqrt = Index("SQRT");

}  // namespace rw
}  // namespace rz
