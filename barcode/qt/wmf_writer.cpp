// A placeable Windows metafile: a 22-byte placeable header, the 18-byte
// metafile header, then records of 16-bit words ([size in words][function]
// [parameters]). Objects live in a table whose slots are taken lowest first:
// slot 0 keeps a null pen selected so that polygons have no outline, slot 1
// holds the one brush, pen or font a record needs and is freed after it.

#include "barcode/qt/wmf_writer.h"

#include "barcode/qt/little_endian_bytes.h"
#include "platform/text/code_page_874.h"

namespace barcode {
namespace {

constexpr uint16_t kSetBkMode = 0x0102;
constexpr uint16_t kSetMapMode = 0x0103;
constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kSetTextColor = 0x0209;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kLineTo = 0x0213;
constexpr uint16_t kMoveTo = 0x0214;
constexpr uint16_t kCreatePenIndirect = 0x02FA;
constexpr uint16_t kCreateFontIndirect = 0x02FB;
constexpr uint16_t kCreateBrushIndirect = 0x02FC;
constexpr uint16_t kPolygon = 0x0324;
constexpr uint16_t kExtTextOut = 0x0A32;
constexpr uint16_t kEof = 0x0000;

constexpr uint16_t kTransparent = 1;
constexpr uint16_t kAnisotropic = 8;
constexpr uint16_t kTextAlignBaseline = 24;
constexpr uint16_t kPenNull = 5;
constexpr uint16_t kBrushSolid = 0;
constexpr uint16_t kBrushHatched = 2;
constexpr uint16_t kHatchDiagCross = 5;
// A pen, brush or font created after the null pen lands here, provided the one before it was
// deleted; a missed delete would send the next object to another slot, and selecting this one
// would pick the wrong object.
constexpr uint16_t kFreeSlot = 1;

// Collects the records one after another and keeps the size of the largest, which the file header
// has to state.
class WmfRecords {
 public:
  // Parameters in 16-bit words; the record's size and function go in front.
  void Record(uint16_t function, const LittleEndianBytes& params) {
    // Two words of size and one of function make the 3; SetMapMode with its one parameter is thus
    // 4 words long. Parameters must have an even number of bytes, since the division would drop an
    // odd one from the size.
    const uint32_t words = 3 + static_cast<uint32_t>(params.Size() / 2);
    body_.U32(words);
    body_.U16(function);
    body_.Append(params.Bytes());
    max_record_ = std::max(max_record_, words);
  }
  void Record(uint16_t function, std::initializer_list<int> words) {
    LittleEndianBytes params;
    for (int w : words) params.I16(static_cast<int16_t>(w));
    Record(function, params);
  }

  const LittleEndianBytes& Body() const { return body_; }
  uint32_t MaxRecord() const { return max_record_; }

 private:
  LittleEndianBytes body_;
  uint32_t max_record_ = 0;
};

void AddPen(WmfRecords& out, uint16_t style, int width, uint32_t color) {
  LittleEndianBytes p;
  p.U16(style);
  p.I16(static_cast<int16_t>(width));
  p.I16(0);
  p.U32(color);
  out.Record(kCreatePenIndirect, p);
}

void AddFill(WmfRecords& out, const MetaFill& fill) {
  LittleEndianBytes brush;
  brush.U16(fill.hatched ? kBrushHatched : kBrushSolid);
  brush.U32(ColorRef(fill.color));
  brush.U16(fill.hatched ? kHatchDiagCross : 0);
  out.Record(kCreateBrushIndirect, brush);
  out.Record(kSelectObject, {kFreeSlot});
  LittleEndianBytes polygon;
  // The corner count comes first, then x before y, the reverse of the order in MoveTo and LineTo.
  polygon.I16(static_cast<int16_t>(fill.corners.size()));
  for (const QPoint& p : fill.corners) {
    polygon.I16(static_cast<int16_t>(p.x()));
    polygon.I16(static_cast<int16_t>(p.y()));
  }
  out.Record(kPolygon, polygon);
  out.Record(kDeleteObject, {kFreeSlot});
}

void AddLine(WmfRecords& out, const MetaLine& line) {
  // Pen style 0 is solid and 2 dotted; a Qt style other than SolidLine is written as dotted.
  AddPen(out, static_cast<uint16_t>(line.pen.style() == Qt::SolidLine ? 0 : 2), line.pen.width(),
         ColorRef(line.pen.color()));
  out.Record(kSelectObject, {kFreeSlot});
  out.Record(kMoveTo, {line.from.y(), line.from.x()});
  out.Record(kLineTo, {line.to.y(), line.to.x()});
  // The null pen goes back in before the line's pen is deleted, or later polygons would be drawn
  // with an outline.
  out.Record(kSelectObject, {0});
  out.Record(kDeleteObject, {kFreeSlot});
}

void AddText(WmfRecords& out, const MetaText& text) {
  LittleEndianBytes font;
  // A negative height asks for the height of the characters; a positive one would mean the whole
  // cell with its leading.
  font.I16(static_cast<int16_t>(-text.pixel_height));
  font.I16(0);
  // The same angle is written twice, for the line of text and for the single characters, so that
  // the glyphs turn with their baseline.
  font.I16(static_cast<int16_t>(text.escapement));
  font.I16(static_cast<int16_t>(text.escapement));
  font.I16(static_cast<int16_t>(text.font.bold() ? 700 : 400));
  font.U8(text.font.italic());
  font.U8(text.font.underline());
  font.U8(text.font.strikeOut());
  font.U8(222);  // Thai character set
  font.Zeros(4);
  // The face name has a fixed field of 32 bytes, so it is cut to 31 to leave room for a closing
  // zero.
  std::string face = text.font.family().toLatin1().left(31).toStdString();
  face.resize(32, '\0');
  font.Append(face);
  out.Record(kCreateFontIndirect, font);
  out.Record(kSelectObject, {kFreeSlot});
  LittleEndianBytes color;
  color.U32(ColorRef(text.color));
  out.Record(kSetTextColor, color);
  std::string bytes = plat::Utf16ToCp874(text.text.toStdU16String());
  LittleEndianBytes params;
  params.I16(static_cast<int16_t>(text.baseline.y()));
  params.I16(static_cast<int16_t>(text.baseline.x()));
  // Counts the text's bytes without the padding added below to fill whole words: ABC is stored as
  // 4 bytes but counted as 3 and followed by 3 advances.
  params.I16(static_cast<int16_t>(bytes.size()));
  params.U16(0);
  const size_t count = bytes.size();
  if (bytes.size() % 2 != 0) bytes += '\0';
  params.Append(bytes);
  // Advances per byte keep the reader's spacing the one the painter measured.
  for (size_t i = 0; i < count; ++i) {
    params.I16(static_cast<int16_t>(i < text.advances.size() ? text.advances[i] : 0));
  }
  out.Record(kExtTextOut, params);
  out.Record(kDeleteObject, {kFreeSlot});
}

}  // namespace

// The records are built first, because the headers in front of them need their total size and the
// size of the largest.
std::string EncodeWmf(const MetafileRecorder& picture) {
  WmfRecords records;
  records.Record(kSetMapMode, {kAnisotropic});
  records.Record(kSetWindowOrg, {0, 0});
  records.Record(kSetWindowExt, {picture.Height(), picture.Width()});
  records.Record(kSetBkMode, {kTransparent});
  records.Record(kSetTextAlign, {kTextAlignBaseline});
  // The first object created takes slot 0, so this has to come before the other creates.
  AddPen(records, kPenNull, 0, 0);
  records.Record(kSelectObject, {0});
  // The picture's order is kept, so later records cover earlier ones.
  for (const MetaRecord& record : picture.Records()) {
    if (const auto* fill = std::get_if<MetaFill>(&record)) AddFill(records, *fill);
    if (const auto* line = std::get_if<MetaLine>(&record)) AddLine(records, *line);
    if (const auto* text = std::get_if<MetaText>(&record)) AddText(records, *text);
  }
  records.Record(kEof, {});

  LittleEndianBytes file;
  constexpr uint16_t kHeaderWords = 9;
  // Placeable header; its checksum is the XOR of its first ten words.
  const uint16_t placeable[10] = {0xCDD7,
                                  0x9AC6,
                                  0,
                                  0,
                                  0,
                                  static_cast<uint16_t>(picture.Width()),
                                  static_cast<uint16_t>(picture.Height()),
                                  MetafileRecorder::kDpi,
                                  0,
                                  0};
  uint16_t checksum = 0;
  for (uint16_t w : placeable) {
    file.U16(w);
    checksum ^= w;
  }
  file.U16(checksum);
  file.U16(1);  // in memory
  file.U16(kHeaderWords);
  file.U16(0x0300);
  // The total in words counts the 18-byte header but not the 22 placeable bytes before it.
  file.U32(kHeaderWords + static_cast<uint32_t>(records.Body().Size() / 2));
  // Slots 0 and 1 are all that the records use at once; keeping another object alive beside them
  // would need a higher count.
  file.U16(2);  // object slots
  file.U32(records.MaxRecord());
  file.U16(0);
  file.Append(records.Body().Bytes());
  return file.Bytes();
}

}  // namespace barcode
