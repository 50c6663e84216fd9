#include "platform/report/unmapped_font.h"

#include <QFont>
#include <QFontDatabase>
#include <QtEndian>
#include <bit>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace plat::report {
namespace {

void Put16(QByteArray& bytes, quint16 value) {
  char big_endian[2];
  qToBigEndian(value, big_endian);
  bytes.append(big_endian, 2);
}

void Put32(QByteArray& bytes, quint32 value) {
  char big_endian[4];
  qToBigEndian(value, big_endian);
  bytes.append(big_endian, 4);
}

// A Windows Unicode character map (format 4) of its closing segment alone:
// every character maps to the missing glyph.
QByteArray EmptyCharacterMap() {
  QByteArray map;
  Put16(map, 0);   // version
  Put16(map, 1);   // one encoding
  Put16(map, 3);   // Windows
  Put16(map, 1);   // Unicode BMP
  Put32(map, 12);  // the subtable follows
  for (quint16 field : {4, 24, 0, 2, 2, 0, 0}) Put16(map, field);  // header, one segment
  for (quint16 field : {0xFFFF, 0, 0xFFFF, 1, 0}) Put16(map, field);  // end, pad, start, delta, offset
  return map;
}

// Names the face `family` (Windows Unicode records: family, style, full and
// PostScript names).
QByteArray NameTable(const QString& family) {
  const std::pair<quint16, QString> kNames[] = {
      {1, family}, {2, QStringLiteral("Regular")}, {4, family}, {6, QString(family).remove(' ')}};
  QByteArray records;
  QByteArray strings;
  for (const auto& [id, text] : kNames) {
    QByteArray utf16;
    for (QChar c : text) Put16(utf16, c.unicode());
    for (quint16 field : {3, 1, 0x409, static_cast<int>(id), static_cast<int>(utf16.size()),
                          static_cast<int>(strings.size())}) {
      Put16(records, field);
    }
    strings += utf16;
  }
  QByteArray table;
  Put16(table, 0);
  Put16(table, std::size(kNames));
  Put16(table, 6 + records.size());
  return table + records + strings;
}

// A TrueType font file of `font`'s outlines and metrics under `family`,
// without characters.
QByteArray UnmappedFace(const QRawFont& font, const QString& family) {
  // In tag order, as the table directory lists them.
  const char* const kTags[] = {"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                               "hmtx", "loca", "maxp", "name", "post", "prep"};
  std::vector<std::pair<const char*, QByteArray>> tables;
  for (const char* tag : kTags) {
    const QByteArray name(tag);
    QByteArray table = name == "cmap"   ? EmptyCharacterMap()
                       : name == "name" ? NameTable(family)
                                        : font.fontTable(tag);
    if (!table.isEmpty()) tables.emplace_back(tag, std::move(table));
  }
  if (tables.size() < 8) return {};  // not TrueType outlines
  const auto count = static_cast<quint16>(tables.size());
  const quint16 power = std::bit_floor(count);
  QByteArray file;
  Put32(file, 0x00010000);
  for (quint16 field : {count, static_cast<quint16>(16 * power),
                        static_cast<quint16>(std::countr_zero(power)),
                        static_cast<quint16>(16 * (count - power))}) {
    Put16(file, field);
  }
  QByteArray body;
  const quint32 first = 12 + 16 * count;
  for (const auto& [tag, table] : tables) {
    file.append(tag, 4);
    Put32(file, 0);  // checksum: not checked by the readers of this face
    Put32(file, first + body.size());
    Put32(file, table.size());
    body += table;
    body.append((4 - body.size() % 4) % 4, '\0');
  }
  return file + body;
}

QString FaceKey(const QRawFont& font) {
  return QStringLiteral("%1|%2|%3|%4")
      .arg(font.familyName(), font.styleName())
      .arg(font.weight())
      .arg(static_cast<int>(font.style()));
}

// The face made for `font`, registered with the font database once.
QRawFont MakeUnmapped(const QRawFont& font, int serial) {
  const QString family = QStringLiteral("Print Glyphs %1").arg(serial);
  const QByteArray face = UnmappedFace(font, family);
  if (face.isEmpty() || QFontDatabase::addApplicationFontFromData(face) < 0) return {};
  QFont request(family);
  request.setStyleStrategy(QFont::NoFontMerging);
  request.setWeight(static_cast<QFont::Weight>(font.weight()));
  request.setStyle(font.style());
  request.setPixelSize(12);
  QRawFont unmapped = QRawFont::fromFont(request);
  return unmapped.familyName() == family ? unmapped : QRawFont();
}

}  // namespace

QRawFont UnmappedFont(const QRawFont& font) {
  static std::mutex mutex;
  static std::map<QString, QRawFont> faces;
  static std::map<std::pair<QString, qreal>, QRawFont> sized;
  const std::lock_guard lock(mutex);
  const QString key = FaceKey(font);
  const auto at_size = sized.find({key, font.pixelSize()});
  if (at_size != sized.end()) return at_size->second;
  auto face = faces.find(key);
  if (face == faces.end()) {
    face = faces.emplace(key, MakeUnmapped(font, static_cast<int>(faces.size()))).first;
  }
  QRawFont unmapped = face->second;
  if (unmapped.isValid()) unmapped.setPixelSize(font.pixelSize());
  sized.emplace(std::pair(key, font.pixelSize()), unmapped);
  return unmapped;
}

}  // namespace plat::report
