// The trade-document window: form Tmobile.
// Its construction, keys, states and closing; browsing is in
// trade_document_browse.cpp, the header in trade_document_header.cpp and the
// line panel in trade_document_lines.cpp.
#include "app/trade/trade_document_window.h"

#include <QColor>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

#include "app/shop/app_values.h"
#include "app/shop/database/database_setup.h"
#include "app/shop/number_box.h"
#include "app/shop/text/payment_term.h"
#include "app/trade/trade_kind.h"
#include "app/trade/trade_window_support.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_registry.h"
#include "ui_Tmobile.h"

namespace app {
namespace {

using plat::ui::OnClick;
using plat::ui::RunUserAction;
using plat::ui::ToCp874;
using plat::ui::ToQString;
using trade::Column;
using trade::Field;
using trade::kWindowAlias;
using trade::Say;

// Brush colours of Shape2, picked by SetEditState: blue while adding, green while editing, yellow
// in every other state.
const QColor kBlue(Qt::blue);
const QColor kGreen(Qt::green);
const QColor kYellow(Qt::yellow);

// The type is tested before the cast because only a key event may be read as a QKeyEvent. Qt
// reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both are accepted.
bool IsEnter(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// Wires the form without loading a document. The store borrows Database1 and starts with kind 0,
// which is outside the 1 to 4 that choose its tables, so nothing may be read or saved through it
// until a real kind is set. LoadShop runs later, from the first activation.
Tmobile::Tmobile(ShopClock clock, QWidget* parent)
    : ChildWindow("Tmobile", parent),
      ui_(std::make_unique<Ui::Tmobile>()),
      clock_(std::move(clock)),
      store_(Database1, 0) {
  ui_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  SetStartPosition({0, 0});
  // The queries are tied to this database by name, not by pointer, so the name set here and the
  // one given to each query in the loop below must stay the same.
  Database1.SetDatabaseName(kWindowAlias);
  for (rz::TRZQuery* query : {&q_master, &Table4, &list_cust, &list_sale, &list_part}) {
    query->SetDatabaseName(kWindowAlias);
  }
  // The document and item lists are read in place: a copied one costs all
  // its rows at every opening (the document list at every save of a new
  // document) and is searched row by row. They are only browsed.
  for (rz::TRZQuery* list : {&q_master, &list_part}) list->SetRequestLive(true);
  Data_Master.SetDataSet(&q_master);
  Data_Lines.SetDataSet(&Table4);
  Data_Cust.SetDataSet(&list_cust);
  Data_Part.SetDataSet(&list_part);
  // Only moving and refreshing are offered. Insert, edit and delete are left out so that changes
  // go through this window's own buttons and their handlers.
  ui_->DBNavigator1->SetVisibleButtons(
      {plat::ui::NavigateButton::kFirst, plat::ui::NavigateButton::kPrior,
       plat::ui::NavigateButton::kNext, plat::ui::NavigateButton::kLast,
       plat::ui::NavigateButton::kRefresh});
  ui_->DBNavigator1->SetDataSource(&Data_Master);
  ui_->DBGrid1->SetColumns({Column("inv_no", "เลขใบสำคัญ", 200)});
  ui_->DBGrid1->SetReadOnly(true);
  ui_->DBGrid1->SetDataSource(&Data_Master);
  ui_->DBGrid2->SetColumns(
      {Column("PRO_NO", "รหัสสินค้า", 100), Column("PRO_NAME", "ชื่อสินค้า", 250),
       Column("PRO_QTY", "จำนวน", 70, "###,##0.00"), Column("PRO_UNIT", "หน่วยนับ", 70),
       Column("UNIT_PRICE", "ราคา/หน่วย", 90, "###,##0.00"), Column("DISCOUNT", "ลด%", 50),
       Column("PRICE", "เป็นเงิน", 110, "###,###,##0.00")});
  ui_->DBGrid2->SetReadOnly(true);
  ui_->DBGrid2->SetDataSource(&Data_Lines);
  ui_->DBGrid3->SetColumns({Column("pro_no", "รหัสสินค้า", 130), Column("pro_name", "ชื่อสินค้า", 380)});
  ui_->DBGrid3->SetReadOnly(true);
  ui_->DBGrid3->SetDataSource(&Data_Part);
  ui_->DBGrid4->SetColumns({Column("cust_no", "รหัส", 100), Column("cust_name", "ชื่อ", 600)});
  ui_->DBGrid4->SetReadOnly(true);
  ui_->DBGrid4->SetDataSource(&Data_Cust);
  // An empty first entry lets a document have no payment term. It also shifts the list by one: the
  // first of PaymentTerms() sits at index 1, not 0.
  ui_->ComboBox1->addItem(QString());
  for (const std::string& term : PaymentTerms()) ui_->ComboBox1->addItem(ToQString(term));
  ui_->Image1->SetStretch(true);
  ui_->Panel8->hide();

  // The source reports more than moves to another row. Reports are ignored while loading_ is set
  // or the list has no row, and one for the number already shown does not load the document again.
  Data_Master.OnDataChange = [this](plat::TDataSource*, plat::TField*) {
    if (loading_ || q_master.IsEmpty() || !q_master.Active()) return;
    if (Field(q_master, "inv_no") != shown_number_)
      RunUserAction([this] { DataMasterDataChange(); });
  };
  OnClick(*ui_->SpeedButton1, [this] { AddClick(); });
  OnClick(*ui_->SpeedButton4, [this] { EditClick(); });
  OnClick(*ui_->SpeedButton3, [this] { DeleteClick(); });
  OnClick(*ui_->SpeedButton6, [this] { DontSaveClick(); });
  OnClick(*ui_->SpeedButton8, [this] { SaveClick(); });
  OnClick(*ui_->SpeedButton2, [this] { close(); });
  // Opens the search page with Panel2 hidden. Button3 and Button8 both bring the panel back when
  // they return to the main page, and any further way back has to do the same.
  OnClick(*ui_->SpeedButton5, [this] {
    ui_->Panel2->hide();
    ShowPage(ui_->Inv_Seek);
  });
  OnClick(*ui_->Button3, [this] {
    ui_->Panel2->show();
    ShowPage(ui_->MainPage);
  });
  OnClick(*ui_->SpeedButton9, [this] { PrintClick(1); });
  OnClick(*ui_->SpeedButton10, [this] { PrintClick(2); });
  OnClick(*ui_->SpeedButton7, [this] { PrintClick(0); });
  OnClick(*ui_->Button7, [this] { UsePartyClick(); });
  OnClick(*ui_->Button8, [this] {
    ShowPage(ui_->MainPage);
    ui_->Panel2->show();
    ui_->Edit2->setFocus();
  });
  OnClick(*ui_->BitBtn1, [this] { AddLineClick(); });
  OnClick(*ui_->BitBtn3, [this] { EditLineClick(); });
  OnClick(*ui_->BitBtn2, [this] { DeleteLineClick(); });
  OnClick(*ui_->Button1, [this] { CloseLinePanel(); });
  OnClick(*ui_->Button2, [this] { LineOkClick(); });
  // Edit26 holds a code or a name depending on this choice, as copy_party_row shows, so text
  // entered under the other choice is dropped.
  connect(ui_->RadioGroup2, &plat::ui::RadioGroup::clicked, this, [this] {
    ui_->Edit26->clear();
    ui_->Edit26->setFocus();
  });
  connect(ui_->RadioGroup1, &plat::ui::RadioGroup::clicked, this, [this] {
    ui_->Label9->setText(ui_->RadioGroup1->ItemIndex() == 0 ? QString::fromUtf8("รหัสสินค้า ")
                                                            : QString::fromUtf8("ชื่อสินค้า "));
  });
  // The handlers below capture this lambda by value, because the local variable is gone when the
  // constructor returns while the handlers live on.
  const auto copy_party_row = [this] {
    const char* column = ui_->RadioGroup2->ItemIndex() == 0 ? "cust_no" : "cust_name";
    ui_->Edit26->setText(ToQString(Field(list_cust, column)));
  };
  ui_->DBGrid4->OnCellClick = [copy_party_row](int) { copy_party_row(); };
  // A clerk who reached the row with the arrow keys means that row, as a
  // click would.
  ui_->DBGrid4->OnEnterKey = [this, copy_party_row] {
    // The row is copied before the focus moves, so a second Enter presses Button7 with the chosen
    // party already in Edit26.
    copy_party_row();
    ui_->Button7->setFocus();
  };
  // Enter walks the columns: 0 goes to 1, 4 goes to 5, and 5 goes back to 0, so it does not stop
  // on column 6, the line's amount. With no column selected (a negative index) it starts at 0.
  ui_->DBGrid2->OnEnterKey = [this] {
    const int column = ui_->DBGrid2->SelectedIndex();
    ui_->DBGrid2->SetSelectedIndex(column >= 0 && column < 5 ? column + 1 : 0);
  };
  ui_->DBGrid3->OnCellClick = [this](int) { RunUserAction([this] { ItemListChoose(); }); };
  ui_->DBGrid3->OnEnterKey = [this] { RunUserAction([this] { ItemListChoose(); }); };
  ui_->ComboBox3->OnDropDown = [this] { RunUserAction([this] { ListSalesStaff(); }); };
  // The activated signal comes only from a choice made by the user, not from code setting the box,
  // so filling the boxes from a stored header does not run SalesPersonClick.
  for (QComboBox* box : std::initializer_list<QComboBox*>{ui_->ComboBox1, ui_->ComboBox3}) {
    connect(box, &QComboBox::activated, this,
            [this] { RunUserAction([this] { SalesPersonClick(); }); });
  }
  new plat::ui::EnterOrder(*this, {ui_->DBEdit1, ui_->ComboBox1, ui_->DBEdit4, ui_->ComboBox3,
                                   ui_->DBEdit6, ui_->DBEdit3, ui_->SpeedButton8});
  new plat::ui::EnterOrder(
      *this, {ui_->Edit3, ui_->Edit4, ui_->Edit9, ui_->Edit11, ui_->Edit12, ui_->Edit13});
  new plat::ui::EnterOrder(*this, {ui_->Edit26, ui_->Button7});
  new plat::ui::EnterOrder(*this, {ui_->DBEdit17, ui_->DBEdit18, ui_->Edit5});
  new plat::ui::EnterOrder(*this, {ui_->Edit7, ui_->Edit10, ui_->Edit6, ui_->Button2});
  // These boxes need more than a step to the next one. Qt calls the filter installed last first,
  // so the window sees Enter in Edit5 ahead of any filter that its Enter order above put on it.
  for (QWidget* box : std::initializer_list<QWidget*>{ui_->DBEdit2, ui_->Edit2, ui_->MaskEdit1,
                                                      ui_->Edit5, ui_->Edit8}) {
    box->installEventFilter(this);
  }
  // Enter on a focused button presses it, as Space does.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(true);
  SetUpDatabase(Database1);
}

// ui_ is itself a member, so this body is the last place where the grids can still be reached
// through it.
Tmobile::~Tmobile() {
  // The grids and the navigator, child widgets, outlive the members they read.
  for (plat::ui::DataGrid* grid : {ui_->DBGrid1, ui_->DBGrid2, ui_->DBGrid3, ui_->DBGrid4}) {
    grid->SetDataSource(nullptr);
  }
  ui_->DBNavigator1->SetDataSource(nullptr);
}

// Focus events are acted on and then passed to the base class, so the box still gets them. An
// Enter handled here returns true and goes no further; Enter in DBEdit2 outside the "normal" state
// is left to the base class.
bool Tmobile::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->MaskEdit1 && event->type() == QEvent::FocusIn) {
    RunUserAction([this] { CodeEnter(); });
  } else if (watched == ui_->Edit8 && event->type() == QEvent::FocusIn) {
    ui_->Edit1->clear();
    ui_->DBEdit19->clear();
    ui_->Edit10->clear();
  } else if (watched == ui_->Edit5 && event->type() == QEvent::FocusOut) {
    // This also runs after Enter in Edit5: the branch below calls QuantityChanged, then moves the
    // focus, which sends this FocusOut. QuantityChanged must therefore bear being run twice for
    // one quantity.
    RunUserAction([this] { QuantityChanged(); });
  } else if (IsEnter(event)) {
    if ((watched == ui_->Edit2 || watched == ui_->DBEdit2) && edit_state_ == "normal") {
      // Nothing of the header can change while browsing: Enter goes on to
      // the lines.
      ui_->DBGrid2->setFocus();
    } else if (watched == ui_->Edit2) {
      RunUserAction([this] { PartyCodeEnter(); });
    } else if (watched == ui_->MaskEdit1) {
      RunUserAction([this] { CodeKeyPress(); });
    } else if (watched == ui_->Edit5) {
      // The number is checked before it is used. When the check or the calculation fails, the
      // focus stays in Edit5 for the clerk to correct it.
      if (CheckNumberBox(*ui_->Edit5) && RunUserAction([this] { QuantityChanged(); })) {
        QLineEdit* next = stock_item_ ? ui_->Edit10 : ui_->Edit7;
        next->setFocus();
        next->selectAll();  // what is typed replaces the proposed price
      }
    } else if (watched == ui_->Edit8) {
      // Starting values for the line begun from Edit8. The quantity 1 is selected, so typing 5
      // gives 5 and not 15.
      ui_->DBEdit19->clear();
      ui_->Edit1->setText("0");
      ui_->Edit5->setText("1");
      ui_->Edit10->setText("1");
      ui_->Edit5->setFocus();
      ui_->Edit5->selectAll();
    } else {
      return ChildWindow::eventFilter(watched, event);
    }
    return true;
  }
  return ChildWindow::eventFilter(watched, event);
}

// Returns the box's text in code page 874. A widget that is neither a line edit nor a combo box
// gives an empty string, the same as an empty box.
std::string Tmobile::Box(const QWidget* box) const {
  if (auto* edit = qobject_cast<const QLineEdit*>(box)) return ToCp874(edit->text());
  if (auto* combo = qobject_cast<const QComboBox*>(box)) return ToCp874(combo->currentText());
  return {};
}

void Tmobile::FormActivate() {
  if (!FirstActivation()) return;
  // Cleared first: an activation that fails part-way is not repeated.
  SetFirstActivation(false);
  RunUserAction([this] { LoadShop(); });
}

// Fits captions and visible controls to doc_kind_, so it has to run again whenever the kind
// changes. It only shows or hides the print buttons; SetPrintButtons decides whether they can be
// pressed.
void Tmobile::SetKindCaptions() {
  const bool sale = IsSaleKind(doc_kind_);
  const bool vat = IsVatKind(doc_kind_);
  ui_->Label8->setText(QString::fromUtf8(sale ? "รหัสลูกค้า" : "รหัสผู้ขาย"));
  ui_->Label10->setText(QString::fromUtf8(sale ? "ชื่อลูกค้า" : "ชื่อผู้ขาย"));
  ui_->Label5->setText(QString::fromUtf8(sale ? "พนักงานขาย" : "พนักงาน"));
  ui_->Label7->setText(QString::fromUtf8(sale ? "อ้างถึงใบสั่งซื้อ" : "อ้างถึง"));
  ui_->SpeedButton9->setText(QString::fromUtf8(!sale ? "ใบสั่งซื้อ"
                                               : vat ? "ใบส่งสินค้า/กำกับ"
                                                     : "ใบส่งของ"));
  ui_->SpeedButton10->setText(QString::fromUtf8(!sale ? "------" : vat ? "ใบเสร็จ/กำกับ" : "ใบเสร็จ"));
  ui_->SpeedButton7->setText(QString::fromUtf8(sale && vat ? "เอกสารชุด" : "------"));
  for (QWidget* print :
       std::initializer_list<QWidget*>{ui_->SpeedButton9, ui_->SpeedButton10, ui_->SpeedButton7}) {
    print->setVisible(sale);
  }
  // The document-wide discount is offered only for kinds without VAT, where it comes off the sum
  // of the lines: 2 pieces at 53.50 less 10 leave 97.
  for (QWidget* discount : std::initializer_list<QWidget*>{ui_->DBEdit6, ui_->Label6, ui_->Label19,
                                                           ui_->Label20, ui_->Label21}) {
    discount->setVisible(!vat);
  }
  ui_->Label16->setVisible(vat);
  ui_->Label22->setVisible(vat);
}

// Works from the current document's state, so it must be called again after held_number_,
// awaiting_first_line_, lines_read_ or doc_kind_ changes.
void Tmobile::SetPrintButtons() {
  // A header waiting for its first line is not stored yet; a document whose
  // lines cannot be read would print without them.
  const bool shown = !held_number_.empty() && !awaiting_first_line_ && lines_read_;
  ui_->SpeedButton9->setEnabled(shown && IsSaleKind(doc_kind_));
  ui_->SpeedButton10->setEnabled(shown && IsSaleKind(doc_kind_));
  ui_->SpeedButton7->setEnabled(shown && doc_kind_ == 2);
}

// Sets the state and its colour only; buttons and boxes are switched by SetButtonState and
// SetHeaderEditable. The names are compared as text, here and in eventFilter, so a misspelt one
// would show yellow without an error.
void Tmobile::SetEditState(const std::string& state) {
  edit_state_ = state;
  ui_->Shape2->SetBrushColor(state == "add" ? kBlue : state == "edit" ? kGreen : kYellow);
}

// State 1 means a header is being entered; any other value means browsing. Save and cancel are
// enabled exactly when add, edit, delete, search and close are not, so an entry ends only through
// one of those two.
void Tmobile::SetButtonState(int state) {
  const bool entering = state == 1;
  for (QWidget* button :
       std::initializer_list<QWidget*>{ui_->SpeedButton1, ui_->SpeedButton4, ui_->SpeedButton3,
                                       ui_->SpeedButton5, ui_->SpeedButton2}) {
    button->setEnabled(!entering);
  }
  ui_->SpeedButton6->setEnabled(entering);
  ui_->SpeedButton8->setEnabled(entering);
  // Moving to another document would replace the header under the clerk's hands, so the navigator
  // is locked during entry, as is the button to the search page.
  ui_->DBNavigator1->setEnabled(!entering);
  for (QWidget* line : std::initializer_list<QWidget*>{ui_->BitBtn1, ui_->BitBtn2, ui_->BitBtn3}) {
    line->setVisible(!entering);
  }
  ui_->Shape3->setVisible(!entering);
  if (entering) {
    for (QWidget* print : std::initializer_list<QWidget*>{ui_->SpeedButton9, ui_->SpeedButton10,
                                                          ui_->SpeedButton7}) {
      print->setEnabled(false);
    }
  } else {
    // Print buttons are not simply switched back on: the document's state decides, so it must be
    // up to date before this is called to leave entry.
    SetPrintButtons();
  }
}

// Line edits become read-only rather than disabled, so they still take the focus and eventFilter
// can send Enter in Edit2 on to the lines while browsing. A combo box has no such mode in Qt and
// is disabled instead.
void Tmobile::SetHeaderEditable(bool editable) {
  for (QLineEdit* box : {ui_->Edit2, ui_->DBEdit1, ui_->DBEdit4, ui_->DBEdit3, ui_->DBEdit6}) {
    box->setReadOnly(!editable);
  }
  ui_->ComboBox1->setEnabled(editable);
  ui_->ComboBox3->setEnabled(editable);
}

void Tmobile::ShowPage(QWidget* page) { ui_->PageControl1->setCurrentWidget(page); }

// Clearing trade_open lets OpenTradeDocuments create the window again. The queries are closed
// before the database they read through.
void Tmobile::FormClose() {
  trade_open = false;
  for (rz::TRZQuery* query : {&list_cust, &list_sale, &list_part, &q_master, &Table4}) {
    query->Close();
  }
  Database1.Close();
}

// Allows one trade window at a time, whatever the mode. The mode travels in the global trade_mode,
// set before the window is built because the constructor takes only a clock and a parent; a
// refused call leaves the open window's mode untouched.
void OpenTradeDocuments(plat::ui::MainFrame& frame, int32_t mode) {
  if (trade_open || plat::ui::Windows().IsOpen("Tmobile")) {
    Say(" ปิดรายการ.. ก่อน ");
    return;
  }
  trade_mode = mode;
  frame.ShowChild(new Tmobile);
}

}  // namespace app
