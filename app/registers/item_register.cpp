// The item register: form TRef_Part_Rent.
#include "app/registers/item_register.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/shop/app_values.h"
#include "app/shop/data_folder.h"
#include "app/shop/database/sql_statement.h"
#include "app/shop/stock_on_hand.h"
#include "platform/data/variant_convert.h"
#include "platform/rtl/convert.h"
#include "platform/ui/data_aware/data_navigator.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt_text.h"
#include "ui_TRef_Part_Rent.h"

namespace app {
namespace {

using plat::ui::ToCp874;
using plat::ui::ToQString;

constexpr char kAlias[] = "d_pro";
// "ไม่สามารถดำเนินการได้..."
constexpr char kCannotDoIt[] =
    "\xe4\xc1\xe8\xca\xd2\xc1\xd2\xc3\xb6\xb4\xd3\xe0\xb9\xd4\xb9\xa1\xd2\xc3\xe4\xb4\xe9...";
// "มีรายการเช่าหรือเอกสารซื้อขายที่ใช้หนังสือนี้อยู่": why an item cannot be deleted
// or change its code.
constexpr char kItemInUse[] =
    "\xc1\xd5\xc3\xd2\xc2\xa1\xd2\xc3\xe0\xaa\xe8\xd2\xcb\xc3"
    "\xd7\xcd\xe0\xcd\xa1\xca\xd2\xc3\xab\xd7\xe9\xcd\xa2\xd2\xc2\xb7\xd5\xe8\xe3\xaa\xe9\xcb\xb9"
    "\xd1\xa7\xca\xd7\xcd\xb9\xd5\xe9\xcd\xc2\xd9\xe8";
constexpr char kTypeNameOfCode[] = "select type_no, type_name from type where type_no =:q_t_no";
constexpr char kTypeCodeOfName[] = "select type_no, type_name from type where type_name =:q_t_no";
// Rental lines, sale lines and intake lines that name the item.
constexpr char kItemUsage[] =
    " select v_code from v_rent where v_code =:pcode "
    " union all select pro_no from invoice1 where pro_no =:pcode "
    " union all select pro_no from order1 where pro_no =:pcode ";
// The navigator's place beside the buttons, and in search mode, where the
// buttons are hidden.
constexpr int kNavigatorX = 347;
constexpr int kSearchModeNavigatorX = 1;

QString NumberText(double value) { return ToQString(plat::FloatToStr(value)); }

// The picture's name as a row of `width` characters keeps it: the file the
// picture is looked for under, the code + ".jpg"; for a code too long for
// that (a 13-digit ISBN in 16 characters) the code alone, from which that
// name follows, rather than a name cut short that names no file.
std::string StoredPictureName(const std::string& code, int32_t width) {
  const std::string file = code + ".jpg";
  return static_cast<int32_t>(file.size()) <= width ? file : code;
}

// A number of the item; an empty one (an item made elsewhere) shows as 0, so
// that saving the item does not fail on it.
RegisterField ItemNumber(std::string column, QLineEdit* control) {
  RegisterField field = NumberField(std::move(column), control);
  field.show = [control](const std::string& text) {
    control->setText(text.empty() ? QStringLiteral("0") : ToQString(text));
    control->setCursorPosition(0);
  };
  return field;
}

}  // namespace

TRef_Part_Rent::TRef_Part_Rent()
    : ChildWindow("TRef_Part_Rent"), form_(std::make_unique<Ui::TRef_Part_Rent>()) {
  form_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  SetStartPosition({1, 2});
  Ui::TRef_Part_Rent& f = *form_;

  RegisterDescription description;
  description.alias = kAlias;
  description.table = "product";
  description.browse_sql = "select * from product";
  description.code_column = "PRO_NO";
  const auto code_text = [code = f.EditProNo] { return ToCp874(code->text()); };
  const auto fixed = [](std::string text) { return [text] { return text; }; };
  RegisterField type = TextField("PRO_TYPE", nullptr);
  type.read = [this] {
    return TypeLookup(kTypeCodeOfName, ToCp874(form_->ComboProType->currentText()), 0);
  };
  type.show = [this](const std::string& code) {
    form_->ComboProType->setCurrentText(
        code.empty() ? QString() : ToQString(TypeLookup(kTypeNameOfCode, code, 1)));
  };
  // Like the type, the note is not locked outside an add or edit (nothing
  // typed there is saved then), and an add keeps it for the next item.
  RegisterField note = TextField("ATTRIB2", nullptr);
  note.read = [edit = f.EditAttrib2] { return ToCp874(edit->text()); };
  note.show = [edit = f.EditAttrib2](const std::string& text) { edit->setText(ToQString(text)); };
  note.keep_on_add = true;
  description.fields = {
      TextField("PRO_NO", f.EditProNo),
      WrittenValue("ATTRIB", ValueKind::kText, code_text),
      TextField("PRO_NAME", f.EditProName),
      TextField("PRO_WRITER", f.EditProWriter),
      TextField("PRO_PUBLISHING", f.EditProPublishing),
      TextField("PRO_UNIT", f.EditProUnit),
      type,
      ItemNumber("PRO_BPRICE", f.EditBPrice),
      ItemNumber("PRO_SPRICE", f.EditSPrice),
      // The sale prices from the shop's quantity thresholds on.
      ItemNumber("PRO_SP2", f.EditSP2),
      ItemNumber("PRO_SP3", f.EditSP3),
      ItemNumber("PRO_SP4", f.EditSP4),
      ItemNumber("PRO_SP5", f.EditSP5),
      ItemNumber("PRO_RPRICE", f.EditRPrice),
      ItemNumber("EARN", f.EditEarn),
      ItemNumber("FINE_C", f.EditFineC),
      ItemNumber("RENT_D", f.EditRentD),
      ItemNumber("PRO_TOTAL", f.EditProTotal),
      note,
      // The picture is always looked for under the code, so that is what
      // the row names, never the caption of a missing picture.
      WrittenValue("PRO_PICT", ValueKind::kText,
                   [this, code_text] {
                     return StoredPictureName(
                         code_text(), register_->Browse().FieldByName("PRO_PICT")->Size());
                   }),
      WrittenValue("FINE", ValueKind::kNumber, fixed("0")),
      WrittenValue("F_VAT", ValueKind::kText, fixed("1")),
      WrittenValue("PRO_PACK", ValueKind::kText, fixed("")),
      WrittenValue("PRO_RORDER", ValueKind::kNumber, fixed("0")),
      WrittenValue("FP", ValueKind::kText, fixed("0")),
      WrittenValue("IN_STOCK", ValueKind::kText, fixed("2")),
  };
  description.enter_order = {f.EditProNo,    f.EditProName,  f.EditProWriter, f.EditProPublishing,
                             f.EditProUnit,  f.ComboProType, f.EditBPrice,    f.EditSPrice,
                             f.EditSP2,      f.EditSP3,      f.EditSP4,       f.EditSP5,
                             f.EditRPrice,   f.EditEarn,     f.EditFineC,     f.EditRentD,
                             f.EditProTotal, f.SaveButton};
  description.edit_focus = f.EditProName;
  FindStandardControls(*this, description);
  // Refresh stays on the item shown.
  description.buttons.refresh = nullptr;
  description.buttons.normal_only = {f.CopyAddButton, f.RefreshButton, f.SearchButton};
  description.usage_sql = kItemUsage;
  description.usage_message = std::string(kCannotDeleteText) + kItemInUse;
  description.code_change_message = std::string(kCannotChangeCodeText) + kItemInUse;
  description.save_failed_message = kCannotDoIt;
  description.after_show = [this] { ShowItemFacts(); };
  description.after_add = [this] {
    ShowPicture(PlaceholderPicture(PictureFolder::kItems), "temp.jpg");
  };
  description.after_cancel = [this] {
    if (register_->PreviousState() == EditState::kAdd) register_->Browse().Last();
  };
  register_ = std::make_unique<RegisterController>(*this, std::move(description));
  query_temp_.SetDatabaseName(kAlias);
  new plat::ui::EnterOrder(*this, {f.EditAttrib2, f.SaveButton});

  search_ = std::make_unique<ItemSearchPanel>(
      kAlias,
      ItemSearchControls{f.PanelSearch, f.RadioSearchBy, f.EditSearch, f.FindButton, f.BackButton,
                         f.ListProduct},
      register_->Browse());

  connect(f.CopyAddButton, &QAbstractButton::clicked, this, [this] {
    plat::ui::RunUserAction([this] { register_->AddCopy({"PRO_NO", "ATTRIB", "PRO_NAME"}); });
  });
  connect(f.RefreshButton, &QAbstractButton::clicked, this,
          [this] { plat::ui::RunUserAction([this] { RefreshKeepingItem(); }); });
  connect(f.SearchButton, &QAbstractButton::clicked, this,
          [this] { plat::ui::RunUserAction([this] { search_->Open(); }); });
  connect(f.EditProUnit, &QLineEdit::textChanged, f.LabelUnit, &QLabel::setText);

  const bool search_mode = part_mode == "1";
  for (QWidget* button :
       {static_cast<QWidget*>(f.AddButton), static_cast<QWidget*>(f.CopyAddButton),
        static_cast<QWidget*>(f.EditButton), static_cast<QWidget*>(f.DeleteButton),
        static_cast<QWidget*>(f.RefreshButton), static_cast<QWidget*>(f.CancelButton),
        static_cast<QWidget*>(f.SaveButton)}) {
    button->setVisible(!search_mode);
  }
  f.Navigator->move(search_mode ? kSearchModeNavigatorX : kNavigatorX, f.Navigator->y());
}

TRef_Part_Rent::~TRef_Part_Rent() {
  search_.reset();
  query_temp_.Close();
}

void TRef_Part_Rent::FormActivate() {
  // A file that cannot be read shows the engine's error; the window stays.
  plat::ui::RunUserAction([this] {
    FillTypeList();
    // Coming back to the window keeps an add or edit in progress.
    if (register_->State() != EditState::kNormal) return;
    search_->Hide();
    register_->Load();
  });
}

void TRef_Part_Rent::FillTypeList() {
  QComboBox& types = *form_->ComboProType;
  const QString shown = types.currentText();
  QStringList names;
  OpenStatement(query_temp_, {"select type_name from type ", " order by type_name "}, {});
  for (query_temp_.First(); !query_temp_.Eof(); query_temp_.Next()) {
    names << ToQString(query_temp_.Fields()[0]->AsString());
  }
  query_temp_.Close();
  types.clear();
  types.addItems(names);
  types.setCurrentText(shown);
}

std::string TRef_Part_Rent::TypeLookup(const char* statement, const std::string& value,
                                       int column) {
  OpenStatement(query_temp_, {statement}, {SqlParam::Text("q_t_no", value)});
  std::string found =
      query_temp_.IsEmpty() ? std::string() : query_temp_.Fields()[column]->AsString();
  query_temp_.Close();
  return found;
}

void TRef_Part_Rent::ShowItemFacts() {
  if (register_ == nullptr || register_->State() != EditState::kNormal) return;
  rz::TRZQuery& items = register_->Browse();
  const bool has_item = items.Active() && !items.IsEmpty();
  const std::string code = has_item ? items.FieldByName("PRO_NO")->AsString() : std::string();
  form_->LabelPosition->setText(QString::fromUtf8("ลำดับที่  %1 จากจำนวน %2 รายการ")
                                    .arg(has_item ? items.RecNo() : 0)
                                    .arg(items.RecordCount()));
  const PictureChoice picture = ChoosePicture(PictureFolder::kItems, code);
  ShowPicture(picture.path, picture.label);
  // No figures, rather than another item's, while the stock cannot be read.
  for (QLabel* figure : {form_->LabelTotal, form_->LabelOut, form_->LabelAfterRent}) {
    figure->clear();
  }
  const ItemStock stock = has_item ? StockOfItem(kAlias, code) : ItemStock{};
  form_->LabelTotal->setText(NumberText(stock.BeforeRental()));
  form_->LabelOut->setText(NumberText(stock.out));
  form_->LabelAfterRent->setText(NumberText(stock.OnHand()));
}

void TRef_Part_Rent::ShowPicture(const std::string& path, const std::string& label) {
  form_->LabelPict->setText(ToQString(label));
  form_->ImagePict->LoadFromFile(path);
}

void TRef_Part_Rent::RefreshKeepingItem() {
  rz::TRZQuery& items = register_->Browse();
  // Closed on items that could not be read: there is no item to keep.
  if (!items.Active()) return register_->Refresh();
  const std::string code =
      items.IsEmpty() ? std::string() : items.FieldByName("PRO_NO")->AsString();
  RefreshAndLocate(items, "PRO_NO", code);
}

void OpenItemRegister(plat::ui::MainFrame& frame) {
  part_mode = "0";
  frame.ShowChild(new TRef_Part_Rent);
}

void OpenItemSearch(plat::ui::MainFrame& frame) {
  part_mode = "1";
  frame.ShowChild(new TRef_Part_Rent);
}

}  // namespace app
