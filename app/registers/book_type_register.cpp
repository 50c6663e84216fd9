// The book type register: form TRef_Book_Type.
#include "app/registers/book_type_register.h"

#include "platform/ui/data_aware/data_grid.h"
#include "ui_TRef_Book_Type.h"

namespace app {
namespace {

// "ไม่มีข้อมูลรหัส ... "
constexpr char kNoCode[] = "\xe4\xc1\xe8\xc1\xd5\xa2\xe9\xcd\xc1\xd9\xc5\xc3\xcb\xd1\xca ... ";
// "มีหนังสือที่ใช้ประเภทนี้อยู่": why a type cannot be deleted or change its code.
constexpr char kTypeInUse[] =
    "\xc1\xd5\xcb\xb9\xd1\xa7\xca\xd7\xcd\xb7\xd5\xe8\xe3\xaa\xe9"
    "\xbb\xc3\xd0\xe0\xc0\xb7\xb9\xd5\xe9\xcd\xc2\xd9\xe8";

}  // namespace

TRef_Book_Type::TRef_Book_Type()
    : ChildWindow("TRef_Book_Type"), form_(std::make_unique<Ui::TRef_Book_Type>()) {
  // The controls exist only after setupUi, so the grid set-up and the description, which holds
  // pointers to them, must come later.
  form_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  SetStartPosition({45, 25});
  form_->Grid->SetReadOnly(true);
  form_->Grid->SetColumns({plat::ui::DataGridColumn("TYPE_NO", QString::fromUtf8("รหัส"), 60),
                           plat::ui::DataGridColumn("TYPE_NAME", QString::fromUtf8("ชื่อ"), 420)});

  RegisterDescription description;
  description.alias = "d_ref_tank";
  description.table = "type";
  description.browse_sql = "select * from  type";
  description.code_column = "TYPE_NO";
  // The code is itself an editable field, so it cannot identify the row during an edit: when 03
  // becomes 04, TYPE_AUTO still finds the record.
  description.row_column = "TYPE_AUTO";
  description.row_kind = ValueKind::kInteger;
  description.fields = {TextField("TYPE_NO", form_->EditTypeNo),
                        TextField("TYPE_NAME", form_->EditTypeName)};
  // Enter moves along this list, from code to name to the save button, where it presses save.
  description.enter_order = {form_->EditTypeNo, form_->EditTypeName, form_->SaveButton};
  FindStandardControls(*this, description);
  // Run with the type's code as :pcode; a row found means an item still uses the type, and the
  // delete is refused with the message below.
  description.usage_sql = " select pro_no from product where pro_type =:pcode ";
  description.usage_message = std::string(kCannotDeleteText) + kTypeInUse;
  description.code_change_message = std::string(kCannotChangeCodeText) + kTypeInUse;
  description.empty_code_message = kNoCode;
  // The description is moved away here, so everything in it must be set before this line.
  register_ = std::make_unique<RegisterController>(*this, std::move(description));
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TRef_Book_Type::~TRef_Book_Type() = default;

void TRef_Book_Type::FormActivate() {
  // Coming back to the window keeps an add or edit in progress.
  if (register_->State() != EditState::kNormal) return;
  // Load comes first, since Last moves within the rows it has read.
  register_->Load();
  register_->Browse().Last();
}

void OpenBookTypes(plat::ui::MainFrame& frame) { frame.ShowChild(new TRef_Book_Type); }

}  // namespace app
