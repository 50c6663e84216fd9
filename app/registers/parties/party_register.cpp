// The registers of the trade parties: form TRef_Party.
#include "app/registers/parties/party_register.h"

#include <algorithm>

#include "app/registers/parties/party_search_panel.h"
#include "app/shop/text/payment_term.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ui/qt_text.h"
#include "ui_TRef_Party.h"

namespace app {
namespace {

using plat::ui::ToCp874;
using plat::ui::ToQString;

QString Utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// setupUi() comes first because everything after it uses the controls. The controller is made from
// Describe(), which reads facts_, staff_ and form_, and the search panel in turn needs the
// finished controller.
PartyRegister::PartyRegister(PartyKind kind)
    : ChildWindow(FactsOf(kind).window_class),
      facts_(FactsOf(kind)),
      staff_(kind == PartyKind::kStaff),
      form_(std::make_unique<Ui::TRef_Party>()) {
  form_->setupUi(this);
  setWindowTitle(facts_.caption);
  SetBorderStyle(Border::kFixed);
  form_->LabelCode->setText(facts_.code_caption);
  form_->LabelName->setText(facts_.name_caption);
  const std::vector<QWidget*> trade_only = {form_->LabelFax,  form_->EditFax,    form_->LabelTerm,
                                            form_->ComboTerm, form_->LabelGrade, form_->EditGrade,
                                            form_->GradeHint};
  // One form serves all kinds: the controls of the other group are hidden, not removed, so their
  // pointers stay valid.
  for (QWidget* control : trade_only) control->setVisible(!staff_);
  const std::vector<QWidget*> staff_only = {form_->LabelSalary, form_->EditSalary,
                                            form_->LabelCommission, form_->EditCommission};
  for (QWidget* control : staff_only) control->setVisible(staff_);
  // The terms are held in code page 874 and converted for display; TermIsOffered() converts the
  // shown text back before comparing.
  for (const std::string& term : PaymentTerms()) form_->ComboTerm->addItem(ToQString(term));
  // Closing the term list goes on to the grade.
  connect(form_->ComboTerm, &QComboBox::activated, form_->EditGrade,
          [this] { form_->EditGrade->setFocus(); });

  register_ = std::make_unique<RegisterController>(*this, Describe());
  search_ = new PartySearchPanel(*form_, *register_, facts_);
  connect(form_->SearchButton, &QPushButton::clicked, search_, [this] { search_->Open(); });
}

// Defaulted here, where the form's class is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
PartyRegister::~PartyRegister() = default;

// Builds what the controller needs to know: the fields all kinds share, then those of staff or of
// trade parties, with the Enter order growing alongside. The lambdas capture this and run later,
// so they may use register_, which is still null while this method runs.
RegisterDescription PartyRegister::Describe() {
  // Joins the kind's prefix and a suffix: "_NO" becomes CUST_NO for customers and suppliers and
  // SALE_NO for staff.
  const auto column = [this](const char* suffix) { return facts_.Column(suffix); };
  RegisterDescription description;
  description.alias = facts_.alias;
  description.table = facts_.table;
  description.browse_sql =
      " select * from " + std::string(facts_.table) + "  order by " + column("_NO") + " ";
  description.code_column = column("_NO");
  description.fields = {
      TextField(column("_NO"), form_->EditCode),       TextField(column("_NAME"), form_->EditName),
      TextField(column("_ADD1"), form_->EditAdd1),     TextField(column("_ADD2"), form_->EditAdd2),
      TextField(column("_ADD4"), form_->EditProvince), TextField(column("_ZIP"), form_->EditZip),
      TextField(column("_TEL"), form_->EditTel)};
  std::vector<QWidget*> order = {form_->EditCode, form_->EditName,     form_->EditAdd1,
                                 form_->EditAdd2, form_->EditProvince, form_->EditZip,
                                 form_->EditTel};
  // The columns below carry literal names, not the prefix: SALARY has none, and the trade columns
  // exist under CUST for both of their kinds.
  if (staff_) {
    description.fields.push_back(NumberField("SALARY", form_->EditSalary));
    description.fields.push_back(NumberField("SALE_COM", form_->EditCommission));
    // Enter in the commission starts over at the code.
    order.insert(order.end(), {form_->EditSalary, form_->EditCommission, form_->EditCode});
  } else {
    // The term list can always be opened; its text counts only when a save
    // runs, so the pattern does not lock it with the boxes.
    QComboBox* terms = form_->ComboTerm;
    // Built by hand because a combo box needs its own read and show. The first term offered is the
    // default for a new party.
    RegisterField term;
    term.column = "CUST_CRE";
    term.add_default = PaymentTerms().front();
    term.read = [terms] { return ToCp874(terms->currentText()); };
    term.show = [terms](const std::string& text) { terms->setCurrentText(ToQString(text)); };
    // No control shows the discount. It is written as 0 with a new row and left out of an update,
    // so a stored 50 survives an edit.
    RegisterField discount = WrittenValue("CUST_DISC", ValueKind::kNumber, [] { return "0"; });
    discount.add_only = true;
    description.fields.insert(description.fields.end(),
                              {TextField("CUST_FAX", form_->EditFax), term, discount,
                               TextField("CUST_GROUP", form_->EditGrade)});
    // Trade parties end at the save button, whereas staff go round to the code again.
    order.insert(order.end(),
                 {form_->EditFax, form_->ComboTerm, form_->EditGrade, form_->SaveButton});
    // Staff have no term, so this check is set for trade parties alone.
    description.before_save = [this] { return TermIsOffered(); };
  }
  description.enter_order = order;
  FindStandardControls(*this, description);
  description.buttons.normal_only = {form_->SearchButton};
  description.usage_sql = facts_.usage_sql;
  description.usage_message = ToCp874(facts_.usage_message);
  description.empty_code_message = ToCp874(Utf8("ไม่มีข้อมูลรหัสลูกค้า ... "));
  // The message comes before the move, so the last row is shown once the user has closed it. This
  // happens whichever row was being edited.
  description.after_cancel = [this] {
    plat::ShowInformation(ToCp874(Utf8("ข้อมูล ถูกยกเลิก... ")));
    register_->Browse().Last();
  };
  return description;
}

// The combo box accepts typed text, so the list alone does not guarantee a valid term. The
// comparison is exact: "10 ว." is refused when no entry reads just so. A refusal tells the user,
// puts the focus on the box and returns false to the save.
bool PartyRegister::TermIsOffered() {
  const std::vector<std::string>& terms = PaymentTerms();
  if (std::ranges::find(terms, ToCp874(form_->ComboTerm->currentText())) != terms.end()) {
    return true;
  }
  plat::ShowInformation(ToCp874(Utf8("ข้อมูลเครดิตไม่ถูกต้อง")));
  form_->ComboTerm->setFocus();
  return false;
}

// Loads the rows at the first activation, not at each return to the window. The flag is cleared
// after Load(), so if loading throws, the next activation tries again.
void PartyRegister::FormActivate() {
  if (!FirstActivation()) return;
  register_->Load();
  SetFirstActivation(false);
}

void OpenCustomers(plat::ui::MainFrame& frame) {
  frame.ShowChild(new PartyRegister(PartyKind::kCustomer));
}
void OpenSuppliers(plat::ui::MainFrame& frame) {
  frame.ShowChild(new PartyRegister(PartyKind::kSupplier));
}
void OpenSalesStaff(plat::ui::MainFrame& frame) {
  frame.ShowChild(new PartyRegister(PartyKind::kStaff));
}

}  // namespace app
