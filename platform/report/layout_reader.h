#pragma once

#include <QString>

namespace plat::report {

class TQuickRep;

// Reads a layout file (forms/<name>.report, JSON) into an empty report:
//
//   { "units": "mm" | "inch" | "native" | "layout",        (default "mm")
//     "paper": { "size": "Letter" | "A4" | "Custom", "width": w, "height": h,
//                "orientation": "portrait" | "landscape",
//                "margins": { "top": t, "bottom": b, "left": l, "right": r } },
//     "firstPageHeader": true, "lastPageFooter": true, "printIfEmpty": false,
//     "dataset": "Query1",                  (the name BindDataSet binds)
//     "font": { "family": "EucrosiaUPC", "size": 14, "bold": false,
//               "italic": false, "underline": false },     (for every text)
//     "bands": [ { "name": "...", "type": "title" | "pageHeader" |
//                  "columnHeader" | "detail" | "groupHeader" | "groupFooter" |
//                  "summary" | "pageFooter",
//                  "height": h, "color": "#rrggbb", "enabled": true,
//                  "groupField": "INV_NO", "footer": "<group footer band>",
//                  "elements": [ ... ] } ] }
//
// Every element has "type", "name", "left", "top", "width", "height" and
// "enabled". Texts ("label", "dbText", "sysData", "expr") have "font"
// (overriding the report's), "fontColor", "color", "alignment" ("left",
// "center", "right"), "autoSize" and "wordWrap"; a label its
// "caption"; a data text "dataset", "field" and "mask"; a system data element
// "data" ("pageNumber", "date", "time", "dateTime", "detailNumber") and
// "text"; an expression "expression", "mask" and "resetAfterPrint". A "shape" has
// "shape" ("rectangle", "horizontalLine", "verticalLine"), "penColor",
// "penWidth", "penStyle" ("solid", "dot", "dash") and "brushColor"; an
// "image" has "stretch"; a "custom" element keeps its entry for the object
// the printout attaches. Lengths are in the layout's units.
//
// Raises plat::Exception naming the file and the fault when the file cannot
// be read or does not follow this form.
void ReadLayout(const QString& path, TQuickRep& report);

}  // namespace plat::report
