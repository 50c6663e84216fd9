// The grade register: form TRef_Grade.
#include "app/registers/grade_register.h"

#include "platform/ui/data_aware/data_grid.h"
#include "ui_TRef_Grade.h"

namespace app {
namespace {

// "มีสมาชิกที่ใช้เกรดนี้อยู่": why a grade cannot be deleted or change its letter.
constexpr char kGradeInUse[] =
    "\xc1\xd5\xca\xc1\xd2\xaa\xd4\xa1\xb7\xd5\xe8\xe3\xaa\xe9"
    "\xe0\xa1\xc3\xb4\xb9\xd5\xe9\xcd\xc2\xd9\xe8";
// "แก้ไขเกรดไม่ได้ : "
constexpr char kCannotChangeGrade[] =
    "\xe1\xa1\xe9\xe4\xa2\xe0\xa1\xc3\xb4\xe4\xc1\xe8\xe4\xb4\xe9 : ";

}  // namespace

TRef_Grade::TRef_Grade() : ChildWindow("TRef_Grade"), form_(std::make_unique<Ui::TRef_Grade>()) {
  form_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  SetStartPosition({120, 20});
  form_->Grid->SetReadOnly(true);
  form_->Grid->SetColumns(
      {plat::ui::DataGridColumn("GRADE", QString::fromUtf8("เกรด"), 60),
       plat::ui::DataGridColumn("OTHER_UNIT", QString::fromUtf8("จำนวนที่เช่า-ยืมได้"), 170),
       plat::ui::DataGridColumn("DISC_PER", QString::fromUtf8("ลด %"), 90)});

  RegisterDescription description;
  description.alias = "d_grade";
  description.table = "grade";
  description.browse_sql = "select * from grade";
  // No row_column is set here, unlike in the book type register, yet a changed letter must still
  // update the row it had: A renamed to D keeps its 3 items and 10 percent.
  description.code_column = "GRADE";
  // The last argument of NumberField is the text a new grade starts with. Text that is not a
  // number is refused at save and stays in its field.
  description.fields = {TextField("GRADE", form_->EditGrade),
                        NumberField("OTHER_UNIT", form_->EditUnits, "1"),
                        NumberField("DISC_PER", form_->EditDiscount, "0")};
  description.enter_order = {form_->EditGrade, form_->EditUnits, form_->EditDiscount,
                             form_->SaveButton};
  FindStandardControls(*this, description);
  // Members hold the grade's letter in cust_group, so one member with grade B is enough to block
  // deleting B.
  description.usage_sql = " select cust_no from customer_rent where cust_group =:pcode ";
  description.usage_message = std::string(kCannotDeleteText) + kGradeInUse;
  description.code_change_message = std::string(kCannotChangeGrade) + kGradeInUse;
  // Without this the add button would be disabled during an add or edit, as it is in the book type
  // register.
  description.add_in_every_state = true;
  register_ = std::make_unique<RegisterController>(*this, std::move(description));
}

// Needs the complete Ui class, which the header only forward-declares.
TRef_Grade::~TRef_Grade() = default;

void TRef_Grade::FormActivate() {
  // Loads on the first activation only, so coming back keeps the current row and any edit in
  // progress, but does not read the grades again.
  if (!FirstActivation()) return;
  register_->Load();
  // Cleared after Load, so a load that throws leaves the flag set and the next activation tries
  // again.
  SetFirstActivation(false);
}

void OpenGrades(plat::ui::MainFrame& frame) { frame.ShowChild(new TRef_Grade); }

}  // namespace app
