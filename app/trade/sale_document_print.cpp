/*
 * Turns the shop's LINE5 setting into a layout and starts its preview or its print. The end
 * handler has to be set before Preview or Print is called, because it is what frees the printout.
 */
#include "app/trade/sale_document_print.h"

#include <QTimer>

#include "app/trade/sale_document_printout.h"

namespace app {

std::optional<SaleLayout> LayoutForLine5(const std::string& line5) {
  if (line5 == "0") return SaleLayout::kPrnDO9s;
  if (line5 == "1" || line5 == "6") return SaleLayout::kPrnDO8;
  if (line5 == "2" || line5 == "3") return SaleLayout::kPrnDO9;
  if (line5 == "4") return SaleLayout::kPrnDO2;
  if (line5 == "5") return SaleLayout::kPrnDO1;
  return std::nullopt;
}

void PrintSaleDocument(const std::string& line5, const std::string& view1) {
  const std::optional<SaleLayout> layout = LayoutForLine5(line5);
  if (!layout || (view1 != "0" && view1 != "1")) return;
  auto* printout = new SaleDocumentPrintout(*layout);
  // The printout frees itself once its preview or print has ended.
  const auto free_printout = [printout] {
    printout->CloseData();
    // This runs inside a handler stored in the printout's own report, so the deletion waits for
    // the event loop.
    QTimer::singleShot(0, [printout] { delete printout; });
  };
  if (view1 == "0") {
    printout->Report().AfterPreview = free_printout;
    printout->Report().Preview();
  } else {
    printout->Report().AfterPrint = free_printout;
    printout->Report().Print();
  }
}

}  // namespace app
