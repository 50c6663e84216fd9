// The shop settings window: form TRef_rent_sys.
#include "app/shell/shop_settings_window.h"

#include <QEvent>
#include <QFocusEvent>
#include <string>
#include <utility>
#include <vector>

#include "app/shop/app_values.h"
#include "app/shop/data_folder.h"
#include "app/shop/database/database_setup.h"
#include "app/shop/database/sql_statement.h"
#include "app/shop/document_number.h"
#include "app/shop/number_box.h"
#include "app/shop/register_messages.h"
#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/query.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exception.h"
#include "platform/ui/data_aware/text_limit.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "ui_TRef_rent_sys.h"

namespace app {
namespace {

using Params = std::vector<SqlParam>;

// The e-mail, printed on the trade documents, is left out: the window has
// no field for it, so a save keeps the stored address.
const std::vector<std::string> kUpdateVeltosys = {
    " update veltosys ",
    " set ",
    " Of_Name=:pOf_Name,Of_add1=:pOf_add1, ",
    " Of_add2=:pOf_add2,Of_add4=:pOf_add4, ",
    " Of_Zip=:pOf_Zip,Of_tel=:pOf_tel,Of_fax=:pOf_fax, ",
    " Of_Taxid=:pOf_Taxid,Type_Vat=:pType_Vat, ",
    " Line1=:pLine1,Line4=:pLine4,Line5=:pLine5 ",
    " where Of_No =:pof_no ",
};

// Line1, Line2 and Paper_Sale hold the same choices as Line1, Line4 and Line5 of kUpdateVeltosys,
// so both statements have to run together for the two tables to agree.
const std::vector<std::string> kUpdateRentSys = {
    " update rent_sys ",
    " set ",
    " Line1=:pLine1,Line2=:pLine2, ",
    " Line3=:pLine3,Line4=:pLine4,Line8=:pLine8,Business=:pBusiness, ",
    " View1=:pView1,View2=:pView2, ",
    " Skin_Rent=:pSkin_Rent, ",
    " Cash_Drawer=:pCash_Drawer,Com_Port=:pCom_Port, ",
    " Prefix1=:pPrefix1,Prefix2=:pPrefix2, ",
    " Prefix3=:pPrefix3,Prefix4=:pPrefix4, ",
    " Head1=:pHead1,Foot1=:pFoot1, ",
    " Head2=:pHead2,Foot2=:pFoot2, ",
    " Paper_Sale=:pPaper_Sale ",
    " where Of_No =:pof_no ",
};

// The quantity thresholds of the trade side's price breaks; a shop whose
// file has no row yet gets one.
const std::vector<std::string> kUpdateScale = {
    " update scale ",
    " set ",
    " Scale1=:pScale1,Scale2=:pScale2,Scale3=:pScale3, ",
    " Scale4=:pScale4,Scale5=:pScale5 ",
};
// The placeholders are those of kUpdateScale, so WriteRows hands one parameter list to whichever
// of the two it picks. Auto is the fixed '1', and the update carries no WHERE clause, so both
// count on scale holding at most one row.
const std::vector<std::string> kInsertScale = {
    " insert into scale ",
    " (Auto,Scale1,Scale2,Scale3,Scale4,Scale5) ",
    " values ('1',:pScale1,:pScale2,:pScale3,:pScale4,:pScale5) ",
};

}  // namespace

// Opens none of its tables: FormActivate does that on the first activation. The widgets and the
// components must exist before TextFields and ScaleFields are called, since those two hand out the
// pointers stored here.
TRef_rent_sys::TRef_rent_sys(QWidget* parent)
    : ChildWindow("TRef_rent_sys", parent), ui_(std::make_unique<Ui::Ref_rent_sys>()) {
  ui_->setupUi(this);
  SetStartPosition({25, 5});

  form_.BeginLoading();
  // form_ is the owner, so these raw pointers are not deleted by this class. The tables and the
  // query refer to d_sys_ by the name d_sys, which has to stay the same in all five places.
  d_sys_ = new rz::TRZDatabase(&form_);
  d_sys_->SetDatabaseName("d_sys");
  rent_sys_ = new rz::TRZTable(&form_);
  rent_sys_->SetDatabaseName("d_sys");
  rent_sys_->SetTableName("rent_sys");
  veltosys_ = new rz::TRZTable(&form_);
  veltosys_->SetDatabaseName("d_sys");
  veltosys_->SetTableName("veltosys");
  scale_ = new rz::TRZTable(&form_);
  scale_->SetDatabaseName("d_sys");
  scale_->SetTableName("scale");
  query_ = new rz::TRZQuery(&form_);
  query_->SetDatabaseName("d_sys");
  form_.EndLoading();
  SetUpDatabase(*d_sys_);

  // Enter walks the entry fields in the order they are listed.
  std::vector<QWidget*> enter_order;
  for (const TextField& field : TextFields()) enter_order.push_back(field.edit);
  for (const NumberField& field : ScaleFields()) enter_order.push_back(field.edit);
  new plat::ui::EnterOrder(*this, enter_order);
  // eventFilter applies its length check to the line edits it is installed on, so only the four
  // heads get it; an address or telephone field may have another length.
  for (QLineEdit* head : {ui_->ePREFIX1, ui_->ePREFIX2, ui_->ePREFIX3, ui_->ePREFIX4}) {
    head->installEventFilter(this);
  }

  plat::ui::OnClick(*ui_->btnEdit, [this] { EditClick(); });
  plat::ui::OnClick(*ui_->btnSave, [this] { SaveClick(); });
  plat::ui::OnClick(*ui_->btnCancel, [this] { CancelClick(); });
  plat::ui::OnClick(*ui_->btnRefresh, [this] { RefreshClick(); });
  connect(ui_->btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Defaulted here and not in the header, because ui_ can only be deleted where the generated form
// class is complete.
TRef_rent_sys::~TRef_rent_sys() = default;

// Loads the window once: later activations return immediately, so text being typed is not
// overwritten when the clerk comes back from another window. The tables are opened first because
// the length limits and the shown texts come from their fields.
void TRef_rent_sys::FormActivate() {
  if (!FirstActivation()) return;
  plat::ui::RunUserAction([this] {
    SetBrowseButtons(true);
    rent_sys_->Open();
    veltosys_->Open();
    scale_->Open();
    // No entry field takes more characters than its column stores.
    for (const TextField& field : TextFields()) {
      field.edit->setMaxLength(plat::ui::TextLimitOf(field.table->FindField(field.column)));
    }
    ShowRows();
    LoadChoices();
    SetFirstActivation(false);
    // The settings do not depend on the picture: without it the window
    // works as it does with it, and says what it misses.
    const std::string logo = LocalPath(data_path + "logo.bmp");
    // By now the rows are shown and the first activation is marked done, so this exception costs
    // only the picture: the next activation neither loads again nor repeats the message.
    if (!ui_->Image1->LoadFromFile(logo)) {
      throw plat::Exception(plat::ui::ToCp874(
          QString::fromUtf8("เปิดรูปโลโก้ของร้านไม่ได้ (ไม่มีแฟ้ม หรือแฟ้มไม่ใช่รูป):\n%1\n\n"
                            "หน้าต่างนี้ตั้งค่าอื่นได้ตามปกติ แต่ไม่แสดงรูปโลโก้ "
                            "ให้วางรูปโลโก้ชื่อ logo.bmp (แฟ้ม BMP) ไว้ในโฟลเดอร์ข้อมูล "
                            "แล้วเปิดหน้าต่างนี้ใหม่")
              .arg(QString::fromLocal8Bit(logo.c_str()))));
    }
  });
}

void TRef_rent_sys::FormClose() {
  rent_sys_->Close();
  scale_->Close();
}

bool TRef_rent_sys::eventFilter(QObject* watched, QEvent* event) {
  // Leaving a head field, not the window: the head must have 4 characters.
  if (event->type() == QEvent::FocusOut) {
    // The cast holds because Qt sends FocusOut as a QFocusEvent. Switching to another window or
    // opening a popup such as a context menu also takes the focus away, but the clerk has not
    // finished the field then, so neither reason leads to the check.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    auto* head = qobject_cast<QLineEdit*>(watched);
    if (head != nullptr && reason != Qt::ActiveWindowFocusReason &&
        reason != Qt::PopupFocusReason && head->text().size() != 4) {
      plat::ShowInformation(kHeadOfFourCharacters);
    }
  }
  // The event is passed on whatever the length, so the check only informs: RTN, with 3 characters,
  // brings up the box but stays in the field as typed.
  return ChildWindow::eventFilter(watched, event);
}

void TRef_rent_sys::EditClick() {
  LoadChoices();
  ui_->eOF_NAME->setFocus();
  SetBrowseButtons(false);
  SetFieldsReadOnly(false);
  state_ = State::kEdit;
  // WriteRows uses this one key in the WHERE clause of both updates, so the veltosys and rent_sys
  // rows are matched by the same OF_NO. It is taken when editing starts and stays fixed until the
  // next Edit.
  key_ = veltosys_->FieldByName("OF_NO")->AsString();
}

// Checks the thresholds, writes, then rereads. Either early return leaves state_, the buttons and
// the typed text as they are, so the clerk can correct or retry; the window goes back to browsing
// only when nothing failed.
void TRef_rent_sys::SaveClick() {
  if (state_ == State::kEdit) {
    // An empty threshold is no break.
    for (const NumberField& field : ScaleFields()) {
      // Stops at the first box that fails: 1,000 is refused for its comma, while 1000 passes. This
      // runs before WriteRows so that StrToFloat there gets text it can read.
      if (!CheckNumberBox(*field.edit, true)) return;
    }
  }
  try {
    if (state_ == State::kEdit) WriteRows();
  } catch (const std::exception&) {
    // What the clerk chose and typed stays, ready for another try.
    plat::ShowInformation(kSaveFailedText);
    return;
  }
  state_ = State::kNormal;
  SetFieldsReadOnly(true);
  // The statements went through query_, so the open tables are reread before ShowRows and
  // LoadChoices take values from them. For scale_ this also matters to the next save: after a
  // first insert IsEmpty turns false, and the update is chosen instead of a second insert.
  rent_sys_->Refresh();
  veltosys_->Refresh();
  scale_->Refresh();
  ShowRows();
  LoadChoices();
  SetBrowseButtons(true);
}

// Gathers the values before the transaction starts, so a conversion that raises leaves no
// transaction open. Each of print, logo and paper_sale is worked out once and put in both lists,
// which keeps the two tables equal: logo item 1 writes 1 to LINE4 of veltosys and to LINE2 of
// rent_sys.
void TRef_rent_sys::WriteRows() {
  const std::string print = Chosen(*ui_->rgPrint, *rent_sys_, "LINE1");
  const std::string logo = Chosen(*ui_->rgLogo, *veltosys_, "LINE4");
  const std::string paper_sale = Chosen(*ui_->rgPaperSale, *veltosys_, "LINE5");
  Params velto_params = {
      SqlParam::Text("pType_Vat", Chosen(*ui_->rgTypeVat, *veltosys_, "TYPE_VAT")),
      SqlParam::Text("pLine1", print),
      SqlParam::Text("pLine4", logo),
      SqlParam::Text("pLine5", paper_sale),
      SqlParam::Text("pof_no", key_),
  };
  Params rent_params = {
      SqlParam::Text("pLine1", print),
      SqlParam::Text("pLine2", logo),
      SqlParam::Text("pLine3", Chosen(*ui_->rgRentSlip, *rent_sys_, "LINE3")),
      SqlParam::Text("pLine4", Chosen(*ui_->rgReturnSlip, *rent_sys_, "LINE4")),
      SqlParam::Text("pLine8", Chosen(*ui_->rgCard, *rent_sys_, "LINE8")),
      SqlParam::Text("pBusiness", Chosen(*ui_->rgBusiness, *rent_sys_, "BUSINESS")),
      SqlParam::Text("pView1", Chosen(*ui_->rgRentPrint, *rent_sys_, "VIEW1")),
      SqlParam::Text("pView2", Chosen(*ui_->rgReturnPrint, *rent_sys_, "VIEW2")),
      SqlParam::Text("pSkin_Rent", Chosen(*ui_->rgSkin, *rent_sys_, "SKIN_RENT")),
      SqlParam::Text("pCash_Drawer", Chosen(*ui_->rgCashDrawer, *rent_sys_, "CASH_DRAWER")),
      SqlParam::Text("pCom_Port", ui_->rgComPort->ItemIndex() == 1 ? "2" : "1"),
      SqlParam::Text("pPaper_Sale", paper_sale),
      SqlParam::Text("pof_no", key_),
  };
  // Each entry field's parameter is named after its column.
  for (const TextField& field : TextFields()) {
    // The field's table decides which statement gets the value. OF_NAME becomes pOF_NAME while the
    // statement says :pOf_Name, so the names have to be matched without regard to case. A field
    // added to TextFields needs its placeholder in the statement for the same table.
    Params& params = field.table == veltosys_ ? velto_params : rent_params;
    params.push_back(
        SqlParam::Text(std::string("p") + field.column, plat::ui::ToCp874(field.edit->text())));
  }
  Params scale_params;
  for (const NumberField& field : ScaleFields()) {
    // Trimmed first, so a box holding only blanks counts as empty and is stored as 0.
    const std::string text = plat::ui::ToCp874(field.edit->text().trimmed());
    scale_params.push_back(SqlParam::Number(std::string("p") + field.column,
                                            text.empty() ? 0 : plat::StrToFloat(text)));
  }
  const bool scale_stored = !scale_->IsEmpty();
  d_sys_->StartTransaction();
  try {
    ExecStatement(*query_, kUpdateVeltosys, velto_params);
    ExecStatement(*query_, kUpdateRentSys, rent_params);
    ExecStatement(*query_, scale_stored ? kUpdateScale : kInsertScale, scale_params);
    d_sys_->Commit(true);
  } catch (...) {
    // A failure can also come from Commit, so the rollback is made only while the transaction is
    // still open. Rethrowing hands the failure to SaveClick, which tells the clerk.
    if (d_sys_->InTransaction()) d_sys_->Rollback();
    throw;
  }
}

void TRef_rent_sys::CancelClick() {
  LoadChoices();
  SetBrowseButtons(true);
  SetFieldsReadOnly(true);
}

// Rereads rent_sys first, so a value changed elsewhere reaches the choices: a COM_PORT that has
// become 7 then shows as the first port.
void TRef_rent_sys::RefreshClick() {
  rent_sys_->Refresh();
  LoadChoices();
}

void TRef_rent_sys::LoadChoices() {
  // rgLogo stands here twice and the later row wins: the choice shown is LINE4 of veltosys, the
  // same column that WriteRows falls back to for the logo. Keep that order when moving rows.
  const struct {
    plat::ui::RadioGroup* group;
    rz::TRZTable* table;
    const char* column;
  } kChoices[] = {
      {ui_->rgPrint, rent_sys_, "LINE1"},
      {ui_->rgLogo, rent_sys_, "LINE2"},
      {ui_->rgLogo, veltosys_, "LINE4"},
      {ui_->rgCard, rent_sys_, "LINE8"},
      {ui_->rgRentSlip, rent_sys_, "LINE3"},
      {ui_->rgReturnSlip, rent_sys_, "LINE4"},
      {ui_->rgRentPrint, rent_sys_, "VIEW1"},
      {ui_->rgReturnPrint, rent_sys_, "VIEW2"},
      {ui_->rgCashDrawer, rent_sys_, "CASH_DRAWER"},
      {ui_->rgPaperSale, veltosys_, "LINE5"},
      {ui_->rgBusiness, rent_sys_, "BUSINESS"},
      {ui_->rgTypeVat, veltosys_, "TYPE_VAT"},
      {ui_->rgSkin, rent_sys_, "SKIN_RENT"},
  };
  for (const auto& choice : kChoices) {
    // The number is a position counted from zero, so 2 selects the third item. One past the last
    // item selects none, as a LINE5 of 5 does in rgPaperSale, and Chosen then keeps the stored
    // text.
    const std::string stored = choice.table->FieldByName(choice.column)->AsString();
    choice.group->SetItemIndex(stored.empty() ? 0 : plat::StrToInt(stored));
  }
  // The port is stored as its number; the counter takes any other as COM1.
  ui_->rgComPort->SetItemIndex(rent_sys_->FieldByName("COM_PORT")->AsString() == "2" ? 1 : 0);
}

// The reverse of LoadChoices. A selected third item gives 2; with no item selected, a stored 5
// comes back as 5, so a save does not replace a setting that this window cannot show.
std::string TRef_rent_sys::Chosen(const plat::ui::RadioGroup& group, rz::TRZTable& table,
                                  const char* column) const {
  if (group.ItemIndex() < 0) return table.FieldByName(column)->AsString();
  return std::to_string(group.ItemIndex());
}

// One list drives the Enter order, the length limits, showing, locking and saving, so a field
// added here joins them all. It is built anew on each call, and each column must exist in the
// table named beside it.
std::vector<TRef_rent_sys::TextField> TRef_rent_sys::TextFields() const {
  return {
      {ui_->eOF_NAME, veltosys_, "OF_NAME"}, {ui_->eOF_TAXID, veltosys_, "OF_TAXID"},
      {ui_->eOF_ADD1, veltosys_, "OF_ADD1"}, {ui_->eOF_ADD2, veltosys_, "OF_ADD2"},
      {ui_->eOF_ADD4, veltosys_, "OF_ADD4"}, {ui_->eOF_ZIP, veltosys_, "OF_ZIP"},
      {ui_->eOF_TEL, veltosys_, "OF_TEL"},   {ui_->eOF_FAX, veltosys_, "OF_FAX"},
      {ui_->ePREFIX1, rent_sys_, "PREFIX1"}, {ui_->ePREFIX2, rent_sys_, "PREFIX2"},
      {ui_->ePREFIX3, rent_sys_, "PREFIX3"}, {ui_->ePREFIX4, rent_sys_, "PREFIX4"},
      {ui_->eHEAD1, rent_sys_, "HEAD1"},     {ui_->eFOOT1, rent_sys_, "FOOT1"},
      {ui_->eHEAD2, rent_sys_, "HEAD2"},     {ui_->eFOOT2, rent_sys_, "FOOT2"},
  };
}

// The column name serves twice: to read scale_ in ShowRows and, with p in front, as the parameter
// name in WriteRows, so Scale1 fills :pScale1. No table is given because all five belong to
// scale_.
std::vector<TRef_rent_sys::NumberField> TRef_rent_sys::ScaleFields() const {
  return {{ui_->eSCALE1, "Scale1"},
          {ui_->eSCALE2, "Scale2"},
          {ui_->eSCALE3, "Scale3"},
          {ui_->eSCALE4, "Scale4"},
          {ui_->eSCALE5, "Scale5"}};
}

void TRef_rent_sys::ShowRows() {
  for (const TextField& field : TextFields()) {
    field.edit->setText(plat::ui::ToQString(field.table->FieldByName(field.column)->AsString()));
  }
  for (const NumberField& field : ScaleFields()) {
    // Without a scale row there is no value to read, so each box shows 0, which is also what an
    // empty box is saved as.
    field.edit->setText(scale_->IsEmpty() ? QStringLiteral("0")
                                          : plat::ui::ToQString(plat::FloatToStr(
                                                scale_->FieldByName(field.column)->AsFloat())));
  }
}

// The two sets of buttons are exact opposites: Save and Cancel can be clicked only while editing,
// and Edit, Refresh and Close only while browsing.
void TRef_rent_sys::SetBrowseButtons(bool browsing) {
  ui_->btnEdit->setEnabled(browsing);
  ui_->btnRefresh->setEnabled(browsing);
  ui_->btnClose->setEnabled(browsing);
  ui_->btnCancel->setEnabled(!browsing);
  ui_->btnSave->setEnabled(!browsing);
}

// Goes with SetBrowseButtons: editing starts with false in both calls, and browsing returns with
// true in both. FormActivate does not call it, so the fields' read-only state at the start comes
// from the form itself.
void TRef_rent_sys::SetFieldsReadOnly(bool read_only) {
  for (const TextField& field : TextFields()) field.edit->setReadOnly(read_only);
  for (const NumberField& field : ScaleFields()) field.edit->setReadOnly(read_only);
}

void OpenShopSettings(plat::ui::MainFrame& frame) { frame.ShowChild(new TRef_rent_sys); }

}  // namespace app
