/*
 * Turns custom elements of a report layout into barcode symbols. The bands are walked element by
 * element; a place whose entry names a barcode kind gets a plain or data-bound element, which is
 * filled from that entry and only then attached. For the type, code, flags, colours and font, a
 * key missing from the entry leaves the control's default standing. An unknown barcode type ends
 * the walk by exception, with the elements before it already attached.
 */
#include "barcode/qt/barcode_elements.h"

#include <QColor>
#include <QJsonObject>

#include "platform/rtl/exception.h"
#include "platform/ui/font_substitution.h"

namespace barcode {
namespace {

using plat::report::Length;
using plat::report::TQRCustom;

TTypBarCode TypeNamed(const TQRCustom& place, const QString& identifier) {
  // Both ends of the range are tried, and the cast relies on the types being numbered without
  // gaps. The match is exact, letter case included.
  for (int type = bcEan8; type <= bcPDF417; ++type) {
    const auto typ = static_cast<TTypBarCode>(type);
    if (identifier.toStdString() == TypBarCodeIdentifier(typ)) return typ;
  }
  throw plat::Exception("Barcode element \"" + place.Name().toStdString() +
                        "\": unknown barcode type \"" + identifier.toStdString() + "\"");
}

// Sets the flag from the entry when the entry has it.
void ReadFlag(const QJsonObject& entry, const char* key, TEan& ean, void (TCustomEAN::*set)(bool)) {
  // toBool gives false for anything but a JSON boolean, so "showLabels": "true", written as a
  // string, turns the labels off.
  if (entry.contains(QLatin1String(key))) (ean.*set)(entry.value(QLatin1String(key)).toBool());
}

void ReadColor(const QJsonObject& entry, const char* key, TEan& ean,
               void (TCustomEAN::*set)(const QColor&)) {
  if (entry.contains(QLatin1String(key))) {
    (ean.*set)(QColor(entry.value(QLatin1String(key)).toString()));
  }
}

// The symbol takes the layout's settings as they are: the element keeps the
// box the layout gives it.
void ReadSettings(TQrCustomEan& element, const TQRCustom& place,
                  const plat::report::TQuickRep& report) {
  const QJsonObject& entry = place.Properties();
  TEan& ean = element.Ean();
  // The type goes first: a changed type replaces the code with its example, which would wipe out a
  // barCode read before it.
  if (entry.contains("barcodeType")) {
    ean.SetTypBarCode(TypeNamed(place, entry.value("barcodeType").toString()));
  }
  ReadFlag(entry, "showLabels", ean, &TCustomEAN::SetShowLabels);
  ReadFlag(entry, "startStopLines", ean, &TCustomEAN::SetStartStopLines);
  ReadFlag(entry, "autoCheckDigit", ean, &TCustomEAN::SetAutoCheckDigit);
  ReadFlag(entry, "transparent", ean, &TCustomEAN::SetTransparent);
  ReadFlag(entry, "ean13AddUp", ean, &TCustomEAN::SetEan13AddUp);
  ReadFlag(entry, "fontAutoSize", ean, &TCustomEAN::SetFontAutoSize);
  ReadFlag(entry, "disableEditor", ean, &TCustomEAN::SetDisableEditor);
  ReadColor(entry, "linesColor", ean, &TCustomEAN::SetLinesColor);
  ReadColor(entry, "backgroundColor", ean, &TCustomEAN::SetBackgroundColor);
  if (entry.contains("font")) {
    // Missing parts fall back one by one: { "bold": true } alone asks for bold Arial 16.
    const QJsonObject font = entry.value("font").toObject();
    ean.SetFont(plat::ui::MappedFont(font.value("family").toString("Arial"),
                                     font.value("size").toDouble(16), font.value("bold").toBool(),
                                     font.value("italic").toBool()));
  }
  if (entry.contains("autoSize")) ean.SetAutoSize(entry.value("autoSize").toBool());
  if (entry.contains("angle")) ean.SetAngle(entry.value("angle").toInt());
  if (entry.contains("labelMask"))
    ean.SetLabelMask(entry.value("labelMask").toString().toStdString());
  if (entry.contains("barCode")) ean.SetBarCode(entry.value("barCode").toString().toStdString());
  if (entry.contains("cellWidth")) {
    element.SetCellWidth(Length::In(report.Units(), entry.value("cellWidth").toDouble()));
  }
  // Stays behind the type and the code, since a set character width sizes the box from the code.
  // An absent key passes 0.
  element.SetCharWidthMM(entry.value("charWidthMM").toDouble(0));
}

}  // namespace

void AttachBarcodeElements(plat::report::TQuickRep& report) {
  for (const auto& band : report.Bands()) {
    for (const auto& printable : band->Elements()) {
      auto* place = dynamic_cast<TQRCustom*>(printable.get());
      if (place == nullptr) continue;
      const QString kind = place->Properties().value("element").toString();
      std::unique_ptr<TQrCustomEan> element;
      if (kind == "TQrEan") {
        element = std::make_unique<TQrEan>(*place, report);
      } else if (kind == "TQrDBEan") {
        auto data_bound = std::make_unique<TQrDBEan>(*place, report);
        // Only the data-bound kind has a field, so it is set while the pointer still has that
        // type.
        data_bound->SetDataField(place->Properties().value("field").toString().toStdString());
        element = std::move(data_bound);
      } else {
        continue;  // a custom element of another kind
      }
      ReadSettings(*element, *place, report);
      // The place takes ownership here, after ReadSettings has had its chance to raise.
      place->Attach(std::move(element));
    }
  }
}

}  // namespace barcode
