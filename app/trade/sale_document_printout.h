#pragma once

// The sale document layouts TPrnDO8, TPrnDO9 (full page, Thai captions),
// TPrnDO2, TPrnDO1 (full page, Thai and English captions) and TPrnDO9s
// (half a letter sheet). Each design is one layout file; TPrnDO9 and
// TPrnDO1 are their design with a running line number in the first column.
// The printout reads the document prn_inv_no itself and prints the totals
// the document stored and each line's stored amount, so that it says what
// the window showed, also for a document mixing items with and without VAT.

#include <QString>
#include <memory>

#include "app/trade/sale_document_print.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/report/report.h"

namespace app {

class SaleDocumentPrintout {
 public:
  // Reads the design's layout; raises plat::Exception when it is missing.
  explicit SaleDocumentPrintout(SaleLayout layout);
  ~SaleDocumentPrintout();

  plat::report::TQuickRep& Report() { return report_; }
  // Closes the queries and the connection (after a preview or a print).
  void CloseData();

 private:
  enum class Design { kFull, kBilingual, kShort };

  void PrnDOBeforePrint();
  void OpenQueries();
  void LoadLogo();
  void SetTotals(int32_t kind);
  // The VAT rate of the lines that bore VAT, as stored (several joined by
  // "/"); the header's when none did.
  QString TaxRateText();
  void SetShopLines(const std::string& line4);
  void QRBand2BeforePrint();
  // The titles and switches of each design by kind, variant and LINE1
  // (sale_document_designs.cpp).
  void SetFullTitles(int32_t kind, int32_t variant, const std::string& line1);
  void SetBilingualTitles(int32_t kind, int32_t variant, const std::string& line1);
  void SetShortTitles(int32_t kind, int32_t variant, const std::string& line1);
  void SetTaxIdLine();

  void Show(const char* name, bool visible);
  void ShowAll(std::initializer_list<const char*> names, bool visible);
  void SetCaption(const char* name, const QString& caption);
  std::string Shop(const char* column);
  double HeaderNumber(const char* column);
  std::string Customer(const char* column);

  SaleLayout layout_;
  Design design_;
  plat::report::TQuickRep report_;
  rz::TRZDatabase Database1;
  rz::TRZQuery Query1;
  rz::TRZQuery Query2;
  rz::TRZQuery Query3;
  rz::TRZQuery queryOf;
  bool logo_reported_ = false;
  // TPrnDO9s: VAT on kind 2; a discount on the header.
  bool vat_flag_ = false;
  bool discount_flag_ = false;
};

}  // namespace app
