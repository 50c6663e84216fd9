/*
 * Declares the four fields of the group query and fills the supplier name as rows are calculated:
 * the handler runs a second query on the same alias, keyed by the row's cust_no, and closes it
 * again.
 */
#include "app/trade/billing/supplier_bill_groups.h"

namespace app {
namespace {

void Declare(plat::TField& field, const char* name, plat::TDataSet& data, int32_t size = 0) {
  field.SetFieldName(name);
  // Size 0 leaves the field's own size alone, as for the float s_total.
  if (size > 0) field.SetSize(size);
  field.SetDataSet(&data);
}

}  // namespace

SupplierBillGroups::SupplierBillGroups(const std::string& alias) {
  query1_.SetDatabaseName(alias);
  query_temp_.SetDatabaseName(alias);
  Declare(p_bill_, "p_bill", query1_, 11);
  Declare(cust_no_, "cust_no", query1_, 5);
  Declare(s_total_, "s_total", query1_);
  s_total_.SetDisplayFormat("###,###,##0.00");
  mcustname_.SetFieldKind(plat::TFieldKind::fkCalculated);
  Declare(mcustname_, "mcustname", query1_, 50);
  query1_.OnCalcFields = [this](plat::TDataSet*) {
    trade::RunStatement(query_temp_,
                        {" select cust_no, cust_name from supply ", " where cust_no = :m_no "},
                        {trade::Param::Text("m_no", cust_no_.AsString())}, true);
    // Fields()[1] is cust_name by its place in the select list, so the column order matters.
    mcustname_.SetAsString(query_temp_.IsEmpty() ? std::string()
                                                 : query_temp_.Fields()[1]->AsString());
    query_temp_.Close();
  };
}

SupplierBillGroups::~SupplierBillGroups() { Close(); }

void SupplierBillGroups::Close() {
  query1_.Close();
  query_temp_.Close();
}

}  // namespace app
