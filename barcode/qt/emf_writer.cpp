// An enhanced metafile: records of [type][size in bytes][parameters], each a
// multiple of 4 bytes, the header first and EMR_EOF last; the header counts
// the file's bytes and records, which are known only at the end. Handle 1 is
// the one brush, pen or font a record needs and is freed after it; polygons
// have the stock null pen selected so that they have no outline.

#include "barcode/qt/emf_writer.h"

#include "barcode/qt/little_endian_bytes.h"

namespace barcode {
namespace {

constexpr uint32_t kHeader = 1;
constexpr uint32_t kEof = 14;
constexpr uint32_t kSetBkMode = 18;
constexpr uint32_t kSetTextAlign = 22;
constexpr uint32_t kSetTextColor = 24;
constexpr uint32_t kMoveToEx = 27;
constexpr uint32_t kSelectObject = 37;
constexpr uint32_t kCreatePen = 38;
constexpr uint32_t kCreateBrushIndirect = 39;
constexpr uint32_t kDeleteObject = 40;
constexpr uint32_t kLineTo = 54;
constexpr uint32_t kExtCreateFontIndirectW = 82;
constexpr uint32_t kExtTextOutW = 84;
constexpr uint32_t kPolygon16 = 86;

// The top bit marks a stock object, so this value cannot clash with kHandle and is neither created
// nor deleted.
constexpr uint32_t kNullPen = 0x80000008;
constexpr uint32_t kHandle = 1;
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
// The bytes EncodeEmf writes before the body; a field added there must be counted here, as the
// file size is built from it.
constexpr int kHeaderBytes = 88;

class EmfRecords {
 public:
  // The size field covers the type and itself too, hence the 8: one 32-bit parameter makes a
  // record of 12 bytes. The parameters must already be a multiple of 4 bytes long, since nothing
  // is padded here.
  void Record(uint32_t type, const LittleEndianBytes& params) {
    body_.U32(type);
    body_.U32(static_cast<uint32_t>(8 + params.Size()));
    body_.Append(params.Bytes());
    ++count_;
  }
  void Record(uint32_t type, std::initializer_list<uint32_t> values) {
    LittleEndianBytes params;
    for (uint32_t v : values) params.U32(v);
    Record(type, params);
  }
  const LittleEndianBytes& Body() const { return body_; }
  uint32_t Count() const { return count_; }

 private:
  LittleEndianBytes body_;
  uint32_t count_ = 0;
};

// Writes inclusive edges, as QRect::right() is left + width - 1: a picture 200 wide ends at 199. A
// default QRect gives 0, 0, -1, -1, an empty rectangle, which AddText uses where it has no bounds
// to tell.
void Rect(LittleEndianBytes& out, const QRect& r) {
  out.I32(r.left());
  out.I32(r.top());
  out.I32(r.right());
  out.I32(r.bottom());
}

// Relies on the null pen being selected, by EncodeEmf at the start and by AddLine after each line.
// Corners are stored in 16 bits, so coordinates must lie within -32768 to 32767.
void AddFill(EmfRecords& out, const MetaFill& fill) {
  out.Record(kCreateBrushIndirect,
             {kHandle, fill.hatched ? 2u : 0u, ColorRef(fill.color), fill.hatched ? 5u : 0u});
  out.Record(kSelectObject, {kHandle});
  LittleEndianBytes polygon;
  Rect(polygon, fill.corners.boundingRect());
  polygon.U32(static_cast<uint32_t>(fill.corners.size()));
  for (const QPoint& p : fill.corners) {
    polygon.I16(static_cast<int16_t>(p.x()));
    polygon.I16(static_cast<int16_t>(p.y()));
  }
  if (polygon.Size() % 4 != 0) polygon.Zeros(2);
  out.Record(kPolygon16, polygon);
  out.Record(kDeleteObject, {kHandle});
}

void AddLine(EmfRecords& out, const MetaLine& line) {
  // Every pen style other than solid is written as the same style 2, so Qt's different dash
  // patterns are not told apart.
  out.Record(kCreatePen, {kHandle, line.pen.style() == Qt::SolidLine ? 0u : 2u,
                          static_cast<uint32_t>(line.pen.width()), 0u, ColorRef(line.pen.color())});
  out.Record(kSelectObject, {kHandle});
  out.Record(kMoveToEx,
             {static_cast<uint32_t>(line.from.x()), static_cast<uint32_t>(line.from.y())});
  out.Record(kLineTo, {static_cast<uint32_t>(line.to.x()), static_cast<uint32_t>(line.to.y())});
  // Puts the null pen back before the line's pen is deleted; without this the next polygon would
  // not have the pen it relies on.
  out.Record(kSelectObject, {kNullPen});
  out.Record(kDeleteObject, {kHandle});
}

void AddText(EmfRecords& out, const MetaText& text) {
  LittleEndianBytes font;
  font.U32(kHandle);
  // A negative height asks for the height of the characters themselves; a positive one would mean
  // the whole cell with its internal leading.
  font.I32(-text.pixel_height);
  font.I32(0);
  font.I32(text.escapement);
  font.I32(text.escapement);
  font.I32(text.font.bold() ? 700 : 400);
  font.U8(text.font.italic());
  font.U8(text.font.underline());
  font.U8(text.font.strikeOut());
  font.U8(1);  // the default character set: the text is Unicode
  font.Zeros(4);
  // The face name is a fixed field of 32 units that ends in a zero, so at most 31 are taken and
  // the rest filled with zeros.
  const std::u16string face = text.font.family().left(31).toStdU16String();
  for (size_t i = 0; i < 32; ++i) font.U16(i < face.size() ? face[i] : 0);
  out.Record(kExtCreateFontIndirectW, font);
  out.Record(kSelectObject, {kHandle});
  out.Record(kSetTextColor, {ColorRef(text.color)});

  const std::u16string chars = text.text.toStdU16String();
  // 8 bytes of type and size plus the 68 bytes of fixed parameters written below, so it changes
  // with them.
  constexpr uint32_t kStringOffset = 76;  // from the record's start
  // The advances after the string must start on a multiple of 4. Five characters take 10 bytes,
  // rounded up to 12, which puts the advances at 76 + 12 = 88; the extra zero unit written after
  // an odd count fills the gap.
  const uint32_t string_bytes = static_cast<uint32_t>((chars.size() * 2 + 3) / 4 * 4);
  LittleEndianBytes params;
  Rect(params, QRect());
  params.U32(1);  // compatible graphics mode
  params.F32(0);
  params.F32(0);
  params.I32(text.baseline.x());
  params.I32(text.baseline.y());
  params.U32(static_cast<uint32_t>(chars.size()));
  params.U32(kStringOffset);
  params.U32(0);  // options
  Rect(params, QRect());
  params.U32(kStringOffset + string_bytes);
  for (char16_t c : chars) params.U16(c);
  if (chars.size() % 2 != 0) params.U16(0);
  // One advance for each UTF-16 unit, zero where the recorder gave none, so that the array always
  // matches the count written above.
  for (size_t i = 0; i < chars.size(); ++i) {
    params.I32(i < text.advances.size() ? text.advances[i] : 0);
  }
  out.Record(kExtTextOutW, params);
  out.Record(kDeleteObject, {kHandle});
}

}  // namespace

std::string EncodeEmf(const MetafileRecorder& picture) {
  // The records are collected first because the header, which precedes them in the file, needs
  // their total size and number.
  EmfRecords records;
  records.Record(kSetBkMode, {1});      // transparent
  records.Record(kSetTextAlign, {24});  // baseline
  records.Record(kSelectObject, {kNullPen});
  for (const MetaRecord& record : picture.Records()) {
    if (const auto* fill = std::get_if<MetaFill>(&record)) AddFill(records, *fill);
    if (const auto* line = std::get_if<MetaLine>(&record)) AddLine(records, *line);
    if (const auto* text = std::get_if<MetaText>(&record)) AddText(records, *text);
  }
  // The last value repeats the size of this record, 8 + 12 = 20 bytes.
  records.Record(kEof, {0, 16, 20});

  // A reference device of 96 pixels to the inch.
  constexpr int kDeviceWidth = 1920, kDeviceHeight = 1080;
  // An inch is 2540 hundredths of a millimetre. At 96 pixels to the inch the device width of 1920
  // gives 50800, so 508 mm. Multiplying first keeps the integer division from losing the fraction.
  auto hundredths_mm = [](int pixels) { return pixels * 2540 / MetafileRecorder::kDpi; };
  LittleEndianBytes file;
  file.U32(kHeader);
  file.U32(kHeaderBytes);
  Rect(file, QRect(0, 0, picture.Width(), picture.Height()));
  file.I32(0);
  file.I32(0);
  file.I32(hundredths_mm(picture.Width()) - 1);
  file.I32(hundredths_mm(picture.Height()) - 1);
  file.U32(kSignature);
  file.U32(0x10000);
  file.U32(static_cast<uint32_t>(kHeaderBytes + records.Body().Size()));
  // The header counts as a record but is not in the body, hence the 1.
  file.U32(records.Count() + 1);
  file.U16(2);  // handles: the reserved one and ours
  file.U16(0);
  file.U32(0);  // no description
  file.U32(0);
  file.U32(0);  // no palette
  file.I32(kDeviceWidth);
  file.I32(kDeviceHeight);
  file.I32(hundredths_mm(kDeviceWidth) / 100);
  file.I32(hundredths_mm(kDeviceHeight) / 100);
  file.Append(records.Body().Bytes());
  return file.Bytes();
}

}  // namespace barcode
