/*
 * Turns a JSON layout file into setter calls on a TQuickRep. ReadLayout opens and parses the file,
 * then a Reader walks the root object: report settings first, then each band with its elements,
 * and last the links from group headers to their footers. Units, dataset name and font are read
 * before the bands because elements fall back on them. Faults inside the walk are thrown as
 * LayoutError, and ReadLayout rethrows them as Exception with the path added. The report is filled
 * as the walk goes, so a fault leaves it partly filled.
 */
#include "platform/report/layout_reader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "platform/report/custom_element.h"
#include "platform/report/expr_element.h"
#include "platform/report/graphic_elements.h"
#include "platform/report/report.h"
#include "platform/report/text_elements.h"
#include "platform/rtl/exception.h"

namespace plat::report {
namespace {

// Carries only the reason, because the code that throws it does not know the path.
struct LayoutError {
  QString what;
};

// A name of the layout's vocabulary, looked up in `names`.
template <class T>
T Choice(const QJsonObject& object, const char* key, const std::map<QString, T>& names,
         T fallback) {
  QJsonValue value = object.value(QLatin1String(key));
  // Only a missing key gives the fallback. A null or a number is present, becomes an empty string
  // and ends in the throw below, so "units": 5 reports unknown units "".
  if (value.isUndefined()) return fallback;
  auto found = names.find(value.toString());
  if (found == names.end()) {
    throw LayoutError{QStringLiteral("unknown %1 \"%2\"").arg(key, value.toString())};
  }
  return found->second;
}

// The fallback may be the invalid QColor(), which stands for no colour: PageBuilder paints a
// band's background only when its colour is valid. A colour that is present must be one QColor can
// parse.
QColor ColorOf(const QJsonObject& object, const char* key, QColor fallback) {
  QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined()) return fallback;
  QColor color(value.toString());
  if (!color.isValid())
    throw LayoutError{QStringLiteral("invalid colour \"%1\"").arg(value.toString())};
  return color;
}

class Reader {
 public:
  explicit Reader(TQuickRep& report) : report_(report) {}

  void Read(const QJsonObject& root) {
    // Comes first because LengthOf converts with the report's units; a length read earlier would
    // be scaled by whatever units the report had before.
    report_.SetUnits(Choice<ReportUnit>(root, "units",
                                        {{"mm", ReportUnit::kMillimetres},
                                         {"inch", ReportUnit::kInches},
                                         {"native", ReportUnit::kNative},
                                         {"layout", ReportUnit::kLayout}},
                                        ReportUnit::kMillimetres));
    ReadPaper(root.value("paper").toObject());
    report_.SetFirstPageHeader(root.value("firstPageHeader").toBool(true));
    report_.SetLastPageFooter(root.value("lastPageFooter").toBool(true));
    report_.SetPrintIfEmpty(root.value("printIfEmpty").toBool(false));
    report_.SetDataSetName(root.value("dataset").toString());
    // Kept for ReadText, which starts each text element's font from it, so it must be set before
    // the bands are read.
    font_ = FontOf(root.value("font").toObject(), FontStyle{});
    // Footer names wait here until all bands exist, since a footer normally stands after its
    // header in the list and could not be found yet.
    std::map<TQRBand*, QString> footers;
    for (const QJsonValue& entry : root.value("bands").toArray()) {
      QJsonObject object = entry.toObject();
      TQRBand& band = report_.AddBand(
          std::make_unique<TQRBand>(object.value("name").toString(),
                                    Choice<BandType>(object, "type",
                                                     {{"title", BandType::kTitle},
                                                      {"pageHeader", BandType::kPageHeader},
                                                      {"columnHeader", BandType::kColumnHeader},
                                                      {"detail", BandType::kDetail},
                                                      {"groupHeader", BandType::kGroupHeader},
                                                      {"groupFooter", BandType::kGroupFooter},
                                                      {"summary", BandType::kSummary},
                                                      {"pageFooter", BandType::kPageFooter}},
                                                     BandType::kDetail)));
      band.SetHeight(LengthOf(object, "height"));
      band.SetColor(ColorOf(object, "color", QColor()));
      band.SetEnabled(object.value("enabled").toBool(true));
      band.SetGroupField(object.value("groupField").toString().toStdString());
      if (band.Type() == BandType::kGroupHeader) {
        // PageBuilder reads this field from the dataset to notice where a group ends, so a header
        // without one is refused here rather than during printing.
        if (band.GroupField().empty()) throw LayoutError{"group header without groupField"};
        footers[&band] = object.value("footer").toString();
      }
      for (const QJsonValue& element : object.value("elements").toArray()) {
        band.Add(ReadElement(element.toObject()));
      }
    }
    for (auto& [header, footer_name] : footers) {
      // A group may do without a footer.
      if (footer_name.isEmpty()) continue;
      TQRBand* footer = report_.FindBand(footer_name);
      // A band of that name but of another type is refused with the same message as a missing one.
      if (footer == nullptr || footer->Type() != BandType::kGroupFooter) {
        throw LayoutError{QStringLiteral("no group footer \"%1\"").arg(footer_name)};
      }
      header->SetFooterBand(footer);
    }
  }

 private:
  // The fallback is in the layout's units, not millimetres. It also replaces a value that is not a
  // number, without an error.
  Length LengthOf(const QJsonObject& object, const char* key, double fallback = 0) const {
    return Length::In(report_.Units(), object.value(QLatin1String(key)).toDouble(fallback));
  }

  void ReadPaper(const QJsonObject& paper) {
    TQRPage& page = report_.Page();
    PaperSize size = PaperSize::kA4;
    QString name = paper.value("size").toString(QStringLiteral("A4"));
    if (!PaperSizeFromName(name.toStdString(), size)) {
      throw LayoutError{QStringLiteral("unknown paper size \"%1\"").arg(name)};
    }
    if (size == PaperSize::kCustom) {
      // Width and height have no useful fallback: a custom size that leaves one out gets a length
      // of 0.
      page.SetCustomSize(LengthOf(paper, "width"), LengthOf(paper, "height"));
    } else {
      page.SetSize(size);
    }
    page.SetOrientation(Choice<Orientation>(
        paper, "orientation",
        {{"portrait", Orientation::kPortrait}, {"landscape", Orientation::kLandscape}},
        Orientation::kPortrait));
    QJsonObject margins = paper.value("margins").toObject();
    // Converted into the layout's units because LengthOf converts it back. For inches, 10 mm is
    // 100 / 254 = 0.394, which LengthOf turns into 100 tenths of a millimetre again.
    double fallback = Length::Mm(10).To(report_.Units());
    page.SetTopMargin(LengthOf(margins, "top", fallback));
    page.SetBottomMargin(LengthOf(margins, "bottom", fallback));
    page.SetLeftMargin(LengthOf(margins, "left", fallback));
    page.SetRightMargin(LengthOf(margins, "right", fallback));
  }

  // Takes the base font by value and overwrites only what the object names. With a report font of
  // EucrosiaUPC 14, an element font of {"bold": true} gives EucrosiaUPC 14 bold. The report's own
  // font is built the same way from a default FontStyle.
  static FontStyle FontOf(const QJsonObject& object, FontStyle font) {
    font.family = object.value("family").toString(font.family);
    font.point_size = object.value("size").toDouble(font.point_size);
    font.bold = object.value("bold").toBool(font.bold);
    font.italic = object.value("italic").toBool(font.italic);
    font.underline = object.value("underline").toBool(font.underline);
    return font;
  }

  // Each branch creates the element and sets what is peculiar to its type; position, size and
  // enabled state are set once at the end for all types. An unknown type throws before anything is
  // added to the band.
  std::unique_ptr<TQRPrintable> ReadElement(const QJsonObject& object) {
    QString type = object.value("type").toString();
    QString name = object.value("name").toString();
    std::unique_ptr<TQRPrintable> element;
    if (type == "label") {
      auto label = std::make_unique<TQRLabel>(name);
      // Settings of the concrete type must come before ReadText, which takes ownership through the
      // base class and leaves this pointer empty. The other text branches follow the same order.
      label->SetCaption(object.value("caption").toString());
      element = ReadText(std::move(label), object);
    } else if (type == "dbText") {
      auto text = std::make_unique<TQRDBText>(name);
      // A data text that names no dataset uses the report's, which Read has already set.
      text->SetDataSetName(object.value("dataset").toString(report_.DataSetName()));
      text->SetDataField(object.value("field").toString().toStdString());
      text->SetMask(object.value("mask").toString());
      element = ReadText(std::move(text), object);
    } else if (type == "sysData") {
      auto data = std::make_unique<TQRSysData>(name);
      data->SetData(Choice<SystemData>(object, "data",
                                       {{"pageNumber", SystemData::kPageNumber},
                                        {"date", SystemData::kDate},
                                        {"time", SystemData::kTime},
                                        {"dateTime", SystemData::kDateTime},
                                        {"detailNumber", SystemData::kDetailNumber}},
                                       SystemData::kPageNumber));
      data->SetText(object.value("text").toString());
      element = ReadText(std::move(data), object);
    } else if (type == "expr") {
      auto expression = std::make_unique<TQRExpr>(name);
      expression->SetExpression(object.value("expression").toString());
      expression->SetMask(object.value("mask").toString());
      expression->SetResetAfterPrint(object.value("resetAfterPrint").toBool(false));
      element = ReadText(std::move(expression), object);
    } else if (type == "shape") {
      element = ReadShape(name, object);
    } else if (type == "image") {
      auto image = std::make_unique<TQRImage>(name);
      // Stretching is on unless the layout turns it off, unlike the other element switches such as
      // autoSize and wordWrap.
      image->SetStretch(object.value("stretch").toBool(true));
      element = std::move(image);
    } else if (type == "custom") {
      element = std::make_unique<TQRCustom>(name);
    } else {
      throw LayoutError{QStringLiteral("unknown element type \"%1\"").arg(type)};
    }
    element->SetLeft(LengthOf(object, "left"));
    element->SetTop(LengthOf(object, "top"));
    element->SetWidth(LengthOf(object, "width"));
    element->SetHeight(LengthOf(object, "height"));
    element->SetEnabled(object.value("enabled").toBool(true));
    // The whole entry goes to every element, whatever its type, after the common settings are in
    // place.
    element->SetProperties(object);
    return element;
  }

  // Applies the settings shared by the text types and hands the same object back as a
  // TQRPrintable.
  std::unique_ptr<TQRPrintable> ReadText(std::unique_ptr<TQRTextElement> text,
                                         const QJsonObject& object) {
    text->SetFont(FontOf(object.value("font").toObject(), font_));
    text->SetFontColor(ColorOf(object, "fontColor", Qt::black));
    text->SetColor(ColorOf(object, "color", QColor()));
    text->SetAlignment(Choice<Qt::Alignment>(
        object, "alignment",
        {{"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}},
        Qt::AlignLeft));
    text->SetAutoSize(object.value("autoSize").toBool(false));
    text->SetWordWrap(object.value("wordWrap").toBool(false));
    return text;
  }

  std::unique_ptr<TQRPrintable> ReadShape(const QString& name, const QJsonObject& object) {
    auto shape = std::make_unique<TQRShape>(name);
    shape->SetShape(Choice<ShapeKind>(object, "shape",
                                      {{"rectangle", ShapeKind::kRectangle},
                                       {"horizontalLine", ShapeKind::kHorizontalLine},
                                       {"verticalLine", ShapeKind::kVerticalLine}},
                                      ShapeKind::kRectangle));
    shape->SetPenColor(ColorOf(object, "penColor", Qt::black));
    // Set only when present, so that the shape keeps its own default width; LengthOf would
    // otherwise supply 0.
    if (object.contains("penWidth")) shape->SetPenWidth(LengthOf(object, "penWidth"));
    shape->SetStyle(Choice<PenStyle>(
        object, "penStyle",
        {{"solid", PenStyle::kSolid}, {"dot", PenStyle::kDot}, {"dash", PenStyle::kDash}},
        PenStyle::kSolid));
    shape->SetBrushColor(ColorOf(object, "brushColor", QColor()));
    return shape;
  }

  // Not owned; it must outlive the reader.
  TQuickRep& report_;
  FontStyle font_;
};

}  // namespace

// Anything but a LayoutError thrown during the walk passes through unchanged, without the path
// added.
void ReadLayout(const QString& path, TQuickRep& report) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw Exception("Cannot open file \"" + path.toStdString() + "\"");
  }
  QJsonParseError parse_error;
  QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse_error);
  try {
    // A text that fails to parse gives a null document, which is not an object, so syntax errors
    // are raised here with Qt's description.
    if (!document.isObject()) throw LayoutError{parse_error.errorString()};
    Reader(report).Read(document.object());
  } catch (const LayoutError& error) {
    throw Exception("Invalid report layout \"" + path.toStdString() +
                    "\": " + error.what.toStdString());
  }
}

}  // namespace plat::report
