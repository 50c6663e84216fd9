// The member register: form TRef_Cust.
#include "app/registers/member_register.h"

#include "app/registers/member_search_panel.h"
#include "app/shop/data_folder.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/qt_text.h"
#include "ui_TRef_Cust.h"

namespace app {
namespace {

using plat::ui::ToCp874;
using plat::ui::ToQString;

// "สมาชิกนี้มีรายการเช่า-ยืมอยู่": why a member cannot be deleted or change code.
constexpr char kMemberInUse[] =
    "\xca\xc1\xd2\xaa\xd4\xa1\xb9\xd5\xe9\xc1\xd5\xc3\xd2\xc2"
    "\xa1\xd2\xc3\xe0\xaa\xe8\xd2-\xc2\xd7\xc1\xcd\xc2\xd9\xe8";

// The sex list's entries "ชาย" and "หญิง" are stored as "1" and "2";
// anything else as empty.
RegisterField SexField(QComboBox* sex) {
  RegisterField field = TextField("CUST_SEX", sex);
  // The choice in the list stays when a new member is begun, so the new row takes the sex that is
  // shown.
  field.keep_on_add = true;
  field.read = [sex] {
    const int index = sex->currentIndex();
    return index == 0 ? std::string("1") : index == 1 ? std::string("2") : std::string();
  };
  field.show = [sex](const std::string& stored) {
    // Index -1 selects nothing, and read turns that back into an empty value. A stored "9"
    // therefore shows as a blank list and is not kept by its old value.
    sex->setCurrentIndex(stored == "1" ? 0 : stored == "2" ? 1 : -1);
  };
  return field;
}

}  // namespace

// Builds the description of the table, its fields and its buttons, then hands it to the
// controller, which runs the register from it. The form must be set up first, because the fields
// hold pointers to its controls and the lambdas refer to the form.
TRef_Cust::TRef_Cust() : ChildWindow("TRef_Cust"), form_(std::make_unique<Ui::TRef_Cust>()) {
  form_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  SetStartPosition({50, 1});
  Ui::TRef_Cust& f = *form_;

  RegisterDescription description;
  description.alias = "d_cust";
  description.table = "customer_rent";
  description.browse_sql = "select * from customer_rent order by cust_no";
  description.code_column = "CUST_NO";
  // The value comes from the code box and not from an input of its own, so the picture name
  // follows the code: M4 writes "M4.jpg", and changing the code to M5 writes "M5.jpg". The label
  // merely shows what is stored.
  RegisterField picture = WrittenValue("CUST_PICT", ValueKind::kText,
                                       [&f] { return ToCp874(f.EditCustNo->text()) + ".jpg"; });
  picture.show = [&f](const std::string& stored) { f.LabelCustPict->setText(ToQString(stored)); };
  RegisterField grade = TextField("CUST_GROUP", f.ComboGrade);
  grade.keep_on_add = true;
  description.fields = {TextField("CUST_NO", f.EditCustNo),
                        TextField("CUST_NAME", f.EditCustName),
                        picture,
                        SexField(f.ComboSex),
                        TextField("CUST_BIRTH", f.EditBirth),
                        TextField("CUST_CARD", f.EditCard),
                        TextField("CUST_APPROVE", f.EditApprove),
                        TextField("CUST_EXPIRE", f.EditExpire),
                        TextField("MEM_APPROVE", f.EditMemApprove),
                        TextField("MEM_EXPIRE", f.EditMemExpire),
                        TextField("CUST_ADD1", f.EditAdd1),
                        TextField("CUST_ADD2", f.EditAdd2),
                        TextField("CUST_ADD4", f.EditAdd4),
                        TextField("CUST_ZIP", f.EditZip),
                        TextField("CUST_TEL", f.EditTel),
                        TextField("CUST_FAX", f.EditFax),
                        TextField("CUST_EMAIL", f.EditEmail),
                        grade};
  description.enter_order = {
      f.EditCustNo, f.EditCustName, f.ComboSex,       f.EditBirth,     f.EditCard,   f.EditApprove,
      f.EditExpire, f.EditAdd1,     f.EditAdd2,       f.EditAdd4,      f.EditZip,    f.EditTel,
      f.EditFax,    f.EditEmail,    f.EditMemApprove, f.EditMemExpire, f.ComboGrade, f.SaveButton};
  FindStandardControls(*this, description);
  description.buttons.normal_only = {f.SearchButton, f.CardButton, f.EnvelopeButton};
  // The member's code is bound to :pcode, and a row found means the member has rental lines. The
  // two messages below tell the user why the deletion or the change of code was refused.
  description.usage_sql = " select m_code from v_rent where m_code =:pcode ";
  description.usage_message = std::string(kCannotDeleteText) + kMemberInUse;
  description.code_change_message = std::string(kCannotChangeCodeText) + kMemberInUse;
  // The photo is not a field of the table, so it is refreshed after the register has shown a
  // member and the code box holds that member's code.
  description.after_show = [this] { ShowPhoto(); };
  register_ = std::make_unique<RegisterController>(*this, std::move(description));
  // The search panel works on the controller, so the controller has to exist before it.
  search_ = std::make_unique<MemberSearchPanel>(f, *register_);

  connect(f.SearchButton, &QPushButton::clicked, this, [this] { search_->Open(); });
  plat::ui::OnClick(*f.CardButton, [this] {
    // The setting is read afresh at every press: a change made in the
    // settings while the register is open shows on the next card.
    rz::TRZQuery setting;
    setting.SetDatabaseName(register_->Database().DatabaseName());
    OpenStatement(setting, {" select line8 from rent_sys "}, {});
    // A missing settings row and a setting outside "0" to "4" both end as an empty layout, and
    // then the button does nothing.
    const std::string layout =
        setting.IsEmpty() ? std::string() : MemberCardLayout(setting.Fields()[0]->AsString());
    setting.Close();
    if (!layout.empty()) Preview(TMemberPrintout::Card(layout, ShownMember()));
  });
  plat::ui::OnClick(*f.EnvelopeButton,
                    [this] { Preview(TMemberPrintout::Envelope(ShownMember())); });
}

// The printout points at the register's dataset, so it is freed while the register still exists.
TRef_Cust::~TRef_Cust() { printout_.reset(); }

RegisterMember TRef_Cust::ShownMember() {
  // The dataset is passed by address, so a printout reads the row the register stands on when it
  // prints. The photo is an image taken from the screen at the moment of the press.
  return {&register_->Browse(), form_->Photo->pixmap().toImage(),
          register_->Database().DatabaseName()};
}

void TRef_Cust::Preview(std::unique_ptr<TMemberPrintout> printout) {
  printout_ = std::move(printout);
  // Closing the preview frees the printout, after which Printout() is null again. The handler is
  // set before the preview opens so that the close finds it in place.
  printout_->QuickRep().AfterPreview = [this] { printout_.reset(); };
  printout_->QuickRep().Preview();
}

void TRef_Cust::FormActivate() {
  // The work below belongs to the first activation. Coming back to the window later must not
  // reload the lists or move the user to another member.
  if (!FirstActivation()) return;
  rz::TRZQuery grades;
  grades.SetDatabaseName(register_->Database().DatabaseName());
  OpenStatement(grades, {" select grade from grade ", " order by grade "}, {});
  form_->ComboGrade->clear();
  for (grades.First(); !grades.Eof(); grades.Next()) {
    form_->ComboGrade->addItem(ToQString(grades.Fields()[0]->AsString()));
  }
  grades.Close();
  // The first entries are chosen before the load. With no members in the table there is no row to
  // replace them, so they remain as the defaults of the first member added.
  form_->ComboGrade->setCurrentIndex(0);
  form_->ComboSex->setCurrentIndex(0);
  register_->Load();
  // The rows are ordered by cust_no, so the register opens on the highest code.
  register_->Browse().Last();
  // Cleared last, so if one of the reads above raises, the next activation starts the loading
  // again.
  SetFirstActivation(false);
}

void TRef_Cust::ShowPhoto() {
  // The picture is looked up by the code in the box, not by the stored CUST_PICT. Without a file
  // for the code, the label carries the "not found" text.
  const PictureChoice photo =
      ChoosePicture(PictureFolder::kMembers, ToCp874(form_->EditCustNo->text()));
  form_->Photo->LoadFromFile(photo.path);
  form_->LabelPhoto->setText(ToQString(photo.label));
}

void OpenMembers(plat::ui::MainFrame& frame) { frame.ShowChild(new TRef_Cust); }

}  // namespace app
