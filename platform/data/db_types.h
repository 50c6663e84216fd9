#pragma once

#include <cstdint>
#include <vector>

// The small enumerations and sets of the dataset framework, by the
// framework's names and numbers (forms and the engine's type table use them).
namespace plat {

enum class TFieldType : uint8_t {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftParadoxOle = 19,
  ftDBaseOle = 20,
  ftTypedBinary = 21,
  ftCursor = 22,
  ftFixedChar = 23,
  ftWideString = 24,
  ftLargeint = 25,
  ftADT = 26,
  ftArray = 27,
  ftReference = 28,
  ftDataSet = 29,
  ftOraBlob = 30,
  ftOraClob = 31,
  ftVariant = 32,
  ftInterface = 33,
  ftIDispatch = 34,
  ftGuid = 35,
  ftTimeStamp = 36,
  ftFMTBcd = 37,
};

// Whether a field of the type holds a number, which numeric format
// patterns print.
constexpr bool IsNumericFieldType(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      return true;
    default:
      return false;
  }
}

// Data fields hold stored values; calculated fields live in the calculated
// area of each record buffer and are filled by OnCalcFields.
enum class TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc };

enum class TDataSetState : uint8_t {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};

enum class TDataEvent : uint8_t {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll,
  deConnectChange,
  deReconcileError,
  deDisabledStateChange,
};

enum class TGetMode : uint8_t { gmCurrent, gmNext, gmPrior };
enum class TGetResult : uint8_t { grOK, grBOF, grEOF, grError };

// Where a record buffer stands: on a record, before the first, after the
// last, or a record being inserted.
enum class TBookmarkFlag : uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };

// Sets are bit masks of the option values.
enum TLocateOption : uint8_t { loCaseInsensitive = 1 << 0, loPartialKey = 1 << 1 };
using TLocateOptions = uint8_t;

enum TFilterOption : uint8_t { foCaseInsensitive = 1 << 0, foNoPartialCompare = 1 << 1 };
using TFilterOptions = uint8_t;

enum TIndexOption : uint8_t {
  ixPrimary = 1 << 0,
  ixUnique = 1 << 1,
  ixDescending = 1 << 2,
  ixCaseInsensitive = 1 << 3,
  ixExpression = 1 << 4,
  ixNonMaintained = 1 << 5,
};
using TIndexOptions = uint8_t;

enum TResyncOption : uint8_t { rmExact = 1 << 0, rmCenter = 1 << 1 };
using TResyncMode = uint8_t;

enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

enum class TParamType : uint8_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// bmWrite starts the BLOB empty; bmReadWrite keeps its content.
enum class TBlobStreamMode : uint8_t { bmRead, bmWrite, bmReadWrite };

// The answer of an error event: fail (raise), abort (silently) or retry.
enum class TDataAction : uint8_t { daFail, daAbort, daRetry };

// A record buffer is memory the dataset allocates and interprets itself.
using TRecordBuffer = uint8_t*;
// A bookmark is an opaque copy of a record's position; empty means none.
using TBookmark = std::vector<uint8_t>;

}  // namespace plat
