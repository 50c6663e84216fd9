// The printed lists of the trade parties: form Trep_party.
#include "app/registers/parties/party_list.h"

#include <memory>

#include "app/shop/database/database_setup.h"
#include "app/shop/database/sql_statement.h"
#include "platform/report/text_elements.h"
#include "platform/rtl/trim.h"

namespace app {
namespace {

struct ListFacts {
  const char* alias;
  QString title;
};

// Everything but kSupplier gets the customer title and alias, which is why the list is meant for
// those two kinds.
ListFacts ListFactsOf(PartyKind kind) {
  if (kind == PartyKind::kSupplier) {
    return {"d_rep_supply", QString::fromUtf8("รายงานทะเบียนผู้ขาย")};
  }
  return {"d_rep_cust", QString::fromUtf8("รายงานทะเบียนลูกค้า")};
}

// Until Preview() has returned the unique_ptr owns the list, so an exception there frees it. After
// release() the AfterPreview handler is the sole owner.
void Preview(PartyKind kind) {
  auto list = std::make_unique<PartyList>(kind);
  PartyList* shown = list.get();
  shown->QuickRep1().AfterPreview = [shown] { delete shown; };
  shown->QuickRep1().Preview();
  list.release();
}

}  // namespace

// Sets up names and handlers only. The database is set up and the query opened in BeforePrint, so
// the rows are those present when printing starts, not when the list was made.
PartyList::PartyList(PartyKind kind)
    : table_(FactsOf(kind).table), quickrep1_(QStringLiteral(":/forms/Trep_party.report")) {
  const ListFacts facts = ListFactsOf(kind);
  DeclareDatabase(database_, facts.alias);
  query1_.SetDatabaseName(facts.alias);
  quickrep1_.BindDataSet(QStringLiteral("Query1"), &query1_);
  quickrep1_.Element<plat::report::TQRLabel>(QStringLiteral("Title")).SetCaption(facts.title);
  quickrep1_.BeforePrint = [this](plat::report::TQuickRep&, bool&) {
    SetUpDatabase(database_);
    OpenStatement(query1_, {"select * from  " + std::string(table_) + "  order by Cust_Name"}, {});
  };
  auto& contact = quickrep1_.Element<plat::report::TQRLabel>(QStringLiteral("Contact"));
  // Runs for each detail band, while the query stands on the row being printed. The label is held
  // by reference and belongs to the report that holds this handler.
  quickrep1_.Band(QStringLiteral("DetailBand1")).BeforePrint = [this, &contact](
                                                                   plat::report::TQRBand&, bool&) {
    contact.SetCaptionCp874(ContactLine(query1_));
  };
}

// The query is closed before the database it reads through.
PartyList::~PartyList() {
  query1_.Close();
  database_.Close();
}

// Each lead is added together with its value, so a blank column leaves no stray label or double
// space. Address "A", blank second line, province "B" and phone "1" give "A B Tel. 1".
std::string ContactLine(plat::TDataSet& row) {
  struct Part {
    const char* lead;
    const char* column;
  };
  static constexpr Part kParts[] = {{"", "CUST_ADD1"},      {" ", "CUST_ADD2"},
                                    {" ", "CUST_ADD4"},     {" ", "CUST_ZIP"},
                                    {" Tel. ", "CUST_TEL"}, {" Fax. ", "CUST_FAX"}};
  std::string line;
  for (const Part& part : kParts) {
    // The trimmed view points into this string, which therefore has to live until the append.
    const std::string text = row.FieldByName(part.column)->AsString();
    const std::string_view trimmed = plat::Trim(text);
    if (!trimmed.empty()) line.append(part.lead).append(trimmed);
  }
  return line;
}

void PreviewCustomerList() { Preview(PartyKind::kCustomer); }
void PreviewSupplierList() { Preview(PartyKind::kSupplier); }

}  // namespace app
