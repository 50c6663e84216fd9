// The label printing window: form Tprint_barcode.
#include "app/labels/print_barcode_window.h"

#include <QCheckBox>
#include <QKeyEvent>

#include "app/shop/app_values.h"
#include "app/shop/database/database_setup.h"
#include "platform/data/variant_convert.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "ui_Tprint_barcode.h"

namespace app {
namespace {

using plat::ui::RunUserAction;
using plat::ui::ToCp874;
using plat::ui::ToQString;

constexpr char kAlias[] = "print_barcode";
constexpr char kEan13Refused[] = "พิมพ์เฉพาะรหัส EAN 13 เท่านั้น ...";
constexpr char kCode128Refused[] =
    "พิมพ์รหัสเฉพาะที่มีจำนวนหลักเป็นเลขคู่ เท่านั้น  เช่น 2, 4 , 6, 8, 10, หรือ 12 หลัก ...";

// Only the length counts, not the characters: 13 for EAN-13, an even
// 2 to 12 for Code 128.
bool CodeLengthFits(size_t length, bool ean13) {
  // For example, 12 characters fit Code 128 but not EAN-13, while 3 or 14 fit neither.
  return ean13 ? length == 13 : length >= 2 && length <= 12 && length % 2 == 0;
}

void Refuse(const char* message) { plat::ShowInformation(ToCp874(QString::fromUtf8(message))); }

}  // namespace

Tprint_barcode::Tprint_barcode(QWidget* parent)
    : ChildWindow("Tprint_barcode", parent), ui_(std::make_unique<Ui::Tprint_barcode>()) {
  ui_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  SetStartPosition({1, 1});
  // Every choice of the menu item opens a further window on the same alias.
  DeclareDatabase(Database1, kAlias);
  Query1.SetDatabaseName(kAlias);
  // Read in place through the index of the chosen order: a copied result
  // would copy every item before the list shows. The list is only read.
  Query1.SetRequestLive(true);
  // Rows reach the grid through this chain: Query1 feeds DataSource1, which the grid is given
  // below. The destructor cuts the link at the grid's end.
  DataSource1.SetDataSet(&Query1);
  ui_->Ean2->SetTypBarCode(barcode::bcCode128);
  // The form's lists of items are set after its other properties, so the
  // defaults are chosen here.
  ui_->RadioGroup1->SetItemIndex(0);
  // These indexes go unchanged into the label values when printing: 0 in RadioGroup2 prints no
  // rules, 0 in RadioGroup3 no names, and 1 in RadioGroup4 centres the name. Reordering the
  // choices on the form would change what they mean to the sheet. RadioGroup6 at 1 lists and
  // searches by name.
  ui_->RadioGroup2->SetItemIndex(0);
  ui_->RadioGroup3->SetItemIndex(0);
  ui_->RadioGroup4->SetItemIndex(1);
  ui_->RadioGroup6->SetItemIndex(1);
  // The A12 and A15 sheets are not made.
  ui_->PageControl1->setTabEnabled(ui_->PageControl1->indexOf(ui_->TabSheet5), false);
  ui_->PageControl1->setTabEnabled(ui_->PageControl1->indexOf(ui_->TabSheet6), false);

  plat::ui::DataGridColumn code("pro_no", QString::fromUtf8("รหัส"), 120);
  plat::ui::DataGridColumn name("pro_name", QString::fromUtf8("ชื่อ"), 500);
  code.title_alignment = name.title_alignment = Qt::AlignCenter;
  ui_->DBGrid1->SetColumns({code, name});
  ui_->DBGrid1->SetReadOnly(true);
  ui_->DBGrid1->SetDataSource(&DataSource1);
  ui_->DBGrid1->OnCellClick = [this](int) { RunUserAction([this] { DBGrid1CellClick(); }); };

  connect(ui_->RadioGroup6, &plat::ui::RadioGroup::clicked, this,
          [this] { RunUserAction([this] { RadioGroup6Click(); }); });
  // Both fields are watched through eventFilter: Edit5 for Enter, Edit1 for losing the focus.
  ui_->Edit5->installEventFilter(this);
  ui_->Edit1->installEventFilter(this);

  struct PrintButton {
    QPushButton* button;
    // A reference is enough, since the forms are constants that live as long as the program.
    const LabelSheetForm& form;
    bool ean13;
    const char* page;
    int positions;
  };
  // Each row must agree with its sheet and its page: `ean13` selects the length rule, `page`
  // begins the names of the check boxes, and `positions` is how many of them are read.
  for (const PrintButton& print : {PrintButton{ui_->Button1, Tbarcode_a4_ean13, true, "A4", 30},
                                   PrintButton{ui_->Button6, Tbarcode_a4_128, false, "A4", 30},
                                   PrintButton{ui_->Button2, Tbarcode_a9_ean13, true, "A9", 30},
                                   PrintButton{ui_->Button7, Tbarcode_a9_128, false, "A9", 30},
                                   PrintButton{ui_->Button3, Tbarcode_a10_ean13, true, "A10", 24},
                                   PrintButton{ui_->Button4, Tbarcode_a10_128, false, "A10", 24}}) {
    // The row is captured by copy because this list is gone by the time a button is clicked.
    connect(print.button, &QPushButton::clicked, this, [this, print] {
      RunUserAction([this, &print] {
        PrintLabels(print.form, print.ean13, QLatin1String(print.page), print.positions);
      });
    });
  }
  SetUpDatabase(Database1);
}

Tprint_barcode::~Tprint_barcode() {
  // The grid, a child widget, outlives the members it reads.
  ui_->DBGrid1->SetDataSource(nullptr);
}

void Tprint_barcode::FormActivate() {
  // Later activations stop here, so coming back to the window keeps the user's ticks, page and
  // chosen item.
  if (!FirstActivation()) return;
  ui_->PageControl1->setCurrentWidget(ui_->TabSheet1);
  // This takes in the check boxes of all the sheet pages at once, so a check box added to the form
  // for another purpose would be ticked too.
  for (QCheckBox* position : findChildren<QCheckBox*>()) position->setChecked(true);
  RunUserAction([this] { OpenList(); });
  ui_->Edit5->setFocus();
  SetFirstActivation(false);
}

void Tprint_barcode::FormClose() {
  // The query closes before the database it reads from.
  Query1.Close();
  Database1.Close();
}

bool Tprint_barcode::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->Edit5 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      RunUserAction([this] { Edit5KeyPress(); });
      // Enter is consumed here, so the edit field does not handle it as well. The focus change
      // below is passed on, because the field still needs it.
      return true;
    }
  }
  if (watched == ui_->Edit1 && event->type() == QEvent::FocusOut) Edit1Exit();
  return ChildWindow::eventFilter(watched, event);
}

bool Tprint_barcode::SearchByCode() const { return ui_->RadioGroup6->ItemIndex() == 0; }

// The order must follow the same choice as the field that Edit5KeyPress searches. Running the
// query afresh also brings in items added since the list was last opened.
void Tprint_barcode::OpenList() {
  SetUpDatabase(Database1);
  Query1.Close();
  Query1.SQL().Clear();
  Query1.SQL().Add(" select pro_no, pro_name from product ");
  Query1.SQL().Add(SearchByCode() ? " order by pro_no " : " order by pro_name ");
  Query1.Prepare();
  Query1.Open();
  // Only the two fields are filled here. The code appears as stored, without a completed 13th
  // digit, until a search, a click in the list or leaving the code field.
  TakeCurrentRow();
}

void Tprint_barcode::RadioGroup6Click() {
  OpenList();
  ui_->Edit5->setFocus();
}

void Tprint_barcode::TakeCurrentRow() {
  ui_->Edit1->setText(ToQString(Query1.FieldByName("pro_no")->AsString()));
  ui_->Edit2->setText(ToQString(Query1.FieldByName("pro_name")->AsString()));
}

// The order matters: Ean1 must have the new code before CompleteCodeField reads it back. With the
// automatic digit on, "885123456789" goes into Ean1 and returns to Edit1 as "8851234567898". Ean2
// gets the code as stored, since `code` is taken before the completion.
void Tprint_barcode::ShowCurrentItem() {
  TakeCurrentRow();
  const std::string code = ToCp874(ui_->Edit1->text());
  ui_->Ean1->SetBarCode(code);
  ui_->Ean2->SetBarCode(code);
  CompleteCodeField();
}

void Tprint_barcode::CompleteCodeField() {
  // Item 1 of RadioGroup1 is the automatic digit; otherwise the field keeps what was stored or
  // typed. The text comes from Ean1, so callers set its code first.
  if (ui_->RadioGroup1->ItemIndex() == 1) ui_->Edit1->setText(ToQString(ui_->Ean1->BarCode()));
}

void Tprint_barcode::Edit5KeyPress() {
  // A partial key matches the beginning of the field, so typing the first letters of a name is
  // enough.
  Query1.Locate(SearchByCode() ? "pro_no" : "pro_name",
                {plat::VarFromString(ToCp874(ui_->Edit5->text()))}, plat::loPartialKey);
  ShowCurrentItem();
}

void Tprint_barcode::DBGrid1CellClick() {
  // The click made the clicked row current; looking its text up again would
  // take the first item of the same name (or of a code that differs only in
  // case) instead.
  ui_->Edit5->setText(ToQString(Query1.FieldByName(SearchByCode() ? "pro_no" : "pro_name")->AsString()));
  ShowCurrentItem();
}

// A code typed by hand gets its check digit here, as it passes through neither the search nor the
// list.
void Tprint_barcode::Edit1Exit() {
  ui_->Ean1->SetBarCode(ToCp874(ui_->Edit1->text()));
  CompleteCodeField();
}

void Tprint_barcode::PrintLabels(const LabelSheetForm& form, bool ean13, const QString& page,
                                 int positions) {
  // Code page 874 has one byte for each character, so size() counts characters, Thai ones
  // included. The check comes before any label value is written, and a refused code leaves them
  // all as they were.
  const std::string code = ToCp874(ui_->Edit1->text());
  if (!CodeLengthFits(code.size(), ean13)) {
    Refuse(ean13 ? kEan13Refused : kCode128Refused);
    return;
  }
  // Text that is not a number raises here, and RunUserAction ends the click with an error box
  // before a sheet opens.
  bar_top = plat::StrToFloat(ToCp874(ui_->Edit3->text()));
  bar_left = plat::StrToFloat(ToCp874(ui_->Edit4->text()));
  bar_lines = ui_->RadioGroup2->ItemIndex();
  bar_show_name = ui_->RadioGroup3->ItemIndex();
  bar_align = ui_->RadioGroup4->ItemIndex();
  bar_text = code;
  bar_name = ToCp874(ui_->Edit2->text());
  for (int k = 1; k <= positions; ++k) {
    // The check boxes are found by name: on the A10 page k = 24 reads "A10Pos24" into bar_pos[23].
    // Flags past `positions` keep their old values, which the smaller sheet does not read. Every
    // name up to `positions` must exist on the form.
    bar_pos[k - 1] = findChild<QCheckBox*>(page + "Pos" + QString::number(k))->isChecked();
  }
  // The sheet receives only its form here and reads the rest from the label values while it runs,
  // so they must all be written by now.
  PreviewLabelSheet(form);
}

void OpenPrintBarcode(plat::ui::MainFrame& frame) { frame.ShowChild(new Tprint_barcode); }

}  // namespace app
