// The item list with stock on hand: form Tfind_product_code.
#include "app/registers/item_list.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <array>

#include "app/shop/database/database_setup.h"
#include "app/shop/database/shop_error_text.h"
#include "app/shop/database/sql_statement.h"
#include "app/shop/unread_figures.h"
#include "platform/report/preview_window.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/wait_cursor.h"
#include "ui_Tfind_product_code.h"

namespace app {
namespace {

using plat::ui::ToCp874;
using plat::ui::ToQString;

constexpr char kAlias[] = "d_find";
// Where every activation puts the window in the frame.
constexpr QPoint kPlace(15, 5);
constexpr char kLayout[] = ":/forms/Tfind_product_code.report";

// One "ค้นหาโดย" choice: the label over the search text, the statement,
// how the search text becomes :mspr_no, and whether the list is read in
// place through the index of its order. A condition the order's index
// narrows, or one most items meet (every item, a group), shows its first
// screen at once in place, where a copy would first copy and sort every
// item it meets; a part of a name or code, which few items contain and no
// index narrows, is found sooner by one pass over the table than by
// following the order's index to every item.
struct SearchChoice {
  const char* label;
  const char* statement;
  enum class Value { kAsTyped, kPart, kNoCode } value;
  bool in_place;
};

// A text no item code equals, so that "not like" it lists every item.
// "aา1lสสp2wสากดwp"
constexpr char kNoItemCode[] =
    "a\xd2"
    "1l\xca\xca"
    "p2w\xca\xd2\xa1\xb4"
    "wp";

const std::array<SearchChoice, 6>& SearchChoices() {
  using Value = SearchChoice::Value;
  static const std::array<SearchChoice, 6> kChoices = {{
      {"ชื่อสินค้า ที่ต้องการค้นหา", "select * from Product where pro_name like :mspr_no", Value::kAsTyped,
       true},
      {"ส่วนหนึ่งของชื่อสินค้า ที่ต้องการค้นหา", "select * from Product where pro_name like :mspr_no",
       Value::kPart, false},
      {"รหัสสินค้า ที่ต้องการค้นหา", "select * from Product where pro_no like :mspr_no", Value::kAsTyped,
       true},
      {"ส่วนหนึ่งของรหัสสินค้า ที่ต้องการค้นหา", "select * from Product where pro_no like :mspr_no",
       Value::kPart, false},
      {"กลุ่มสินค้า ที่ต้องการค้นหา", "select * from Product where pro_group like :mspr_no", Value::kPart,
       true},
      {"สินค้าทั้งหมด", "select * from Product where pro_no not like :mspr_no ", Value::kNoCode, true},
  }};
  return kChoices;
}

void Declare(plat::TField& field, const char* name, plat::TDataSet& data, int32_t size = 0) {
  field.SetFieldName(name);
  if (size > 0) field.SetSize(size);
  field.SetDataSet(&data);
}

}  // namespace

Tfind_product_code::Tfind_product_code()
    : ChildWindow("Tfind_product_code"), form_(std::make_unique<Ui::Tfind_product_code>()) {
  form_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  SetStartPosition(kPlace);
  DeclareDatabase(database_, kAlias);
  SetUpDatabase(database_);
  query1_.SetDatabaseName(kAlias);
  query1_.SetSQL("select * from Product");
  Declare(pro_no_, "PRO_NO", query1_, 15);
  Declare(pro_name_, "PRO_NAME", query1_, 50);
  Declare(pro_unit_, "PRO_UNIT", query1_, 10);
  Declare(pro_group_, "PRO_GROUP", query1_, 5);
  Declare(pro_bprice_, "PRO_BPRICE", query1_);
  Declare(pro_sprice_, "PRO_SPRICE", query1_);
  Declare(pro_total_, "PRO_TOTAL", query1_);
  for (plat::TFloatField* calculated : {&m_pro_total_, &total_after_rent_}) {
    calculated->SetFieldKind(plat::TFieldKind::fkCalculated);
  }
  Declare(m_pro_total_, "m_pro_total", query1_);
  Declare(total_after_rent_, "total_after_rent", query1_);
  query1_.OnCalcFields = [this](plat::TDataSet*) { CalcStock(); };
  // A file that cannot be opened is told at once; the window opens.
  plat::ui::RunUserAction([this] { database_.Open(); });

  source_.SetDataSet(&query1_);
  plat::ui::DataGrid& grid = *form_->Grid;
  grid.SetReadOnly(true);
  using plat::ui::DataGridColumn;
  DataGridColumn buying("PRO_BPRICE", QString::fromUtf8("ราคาทุน"));
  DataGridColumn selling("PRO_SPRICE", QString::fromUtf8("ราคาขาย"));
  buying.visible = selling.visible = false;
  grid.SetColumns({DataGridColumn("PRO_NO", QString::fromUtf8("รหัส"), 130),
                   DataGridColumn("PRO_NAME", QString::fromUtf8("ชื่อ"), 260),
                   DataGridColumn("m_pro_total", QString::fromUtf8("จำนวนที่มี"), 90),
                   DataGridColumn("total_after_rent", QString::fromUtf8("คงเหลือหลังจากเช่า-ยืม"), 160),
                   DataGridColumn("PRO_UNIT", QString::fromUtf8("หน่วยนับ"), 70), buying, selling,
                   DataGridColumn("PRO_GROUP", QString::fromUtf8("กลุ่ม"), 60)});
  grid.SetDataSource(&source_);
  grid.OnCellClick = [this](int) { CopyCellToSearchText(); };
  grid.OnMoveFailed = CloseOnUnreadRows(query1_);
  grid.OnDblClick = [this] {
    if (!query1_.Active() || query1_.IsEmpty()) return;
    form_->EditSearch->setText(ToQString(pro_name_.AsString()));
    Search();
  };

  const auto user_action = [](std::function<void()> action) {
    return [action] { plat::ui::RunUserAction(action); };
  };
  connect(form_->EditSearch, &QLineEdit::returnPressed, this, user_action([this] { Search(); }));
  connect(form_->RadioSearchBy, &plat::ui::RadioGroup::clicked, this,
          user_action([this] { ChooseSearchBy(); }));
  connect(form_->RadioOrderBy, &plat::ui::RadioGroup::clicked, this,
          user_action([this] { Search(); }));
  connect(form_->PrintButton, &QAbstractButton::clicked, this, user_action([this] { Preview(); }));
  connect(form_->CloseButton, &QAbstractButton::clicked, this, &QWidget::close);
  form_->RadioOrderBy->SetItemIndex(0);
}

Tfind_product_code::~Tfind_product_code() {
  quick_rep1_.reset();
  source_.SetDataSet(nullptr);
  query1_.Close();
  database_.Close();
}

void Tfind_product_code::FormActivate() {
  if (QWidget* frame = parentWidget()) frame->move(kPlace);
  if (!FirstActivation()) return;
  form_->EditSearch->setFocus();
  form_->RadioSearchBy->SetItemIndex(0);
  form_->PrintButton->setEnabled(false);
  SetFirstActivation(false);
}

void Tfind_product_code::CalcStock() {
  if (unread_ != nullptr) return;
  try {
    sums_.ReadItem(kAlias, pro_no_.AsString());
  } catch (const std::exception&) {
    unread_ = std::current_exception();
    // A row fetched while the grid scrolls has no caller to tell.
    QTimer::singleShot(0, this, [this] {
      if (query1_.Active()) plat::ui::RunUserAction([this] { CheckStockRead(); });
    });
    return;
  }
  const ItemStock stock = sums_.Of(pro_no_.AsString(), pro_total_.AsFloat());
  m_pro_total_.SetAsFloat(stock.BeforeRental());
  total_after_rent_.SetAsFloat(stock.OnHand());
}

void Tfind_product_code::CheckStockRead() {
  if (unread_ == nullptr) return;
  query1_.Close();
  try {
    std::rethrow_exception(unread_);
  } catch (const std::exception& error) {
    // Another copy's lock says nothing of the file: it is told as a lock,
    // as every window tells it, and the next search reads afresh.
    if (IsLockFailure(error)) {
      unread_ = nullptr;
      throw;
    }
    throw EUnreadFigures(error);
  }
}

void Tfind_product_code::Search() {
  const plat::ui::WaitCursor wait;
  const int by = std::max(form_->RadioSearchBy->ItemIndex(), 0);
  const SearchChoice& choice = SearchChoices().at(by);
  const std::string text = ToCp874(form_->EditSearch->text());
  std::string value = text;
  if (choice.value == SearchChoice::Value::kPart) value = "%" + text + "%";
  if (choice.value == SearchChoice::Value::kNoCode) value = kNoItemCode;
  const char* order =
      form_->RadioOrderBy->ItemIndex() == 1 ? " order by  Pro_No " : " order by  Pro_Name ";
  query1_.Close();
  sums_ = StockSums();
  // The grid only reads the list.
  query1_.SetRequestLive(choice.in_place);
  OpenStatement(query1_, {choice.statement, order}, {SqlParam::Text("mspr_no", value)});
  CheckStockRead();
  setWindowTitle(QString::fromUtf8(" ค้นหา่ "));
}

void Tfind_product_code::ChooseSearchBy() {
  const int by = std::max(form_->RadioSearchBy->ItemIndex(), 0);
  form_->LabelSearch->setText(QString::fromUtf8(SearchChoices().at(by).label));
  form_->PrintButton->setEnabled(true);
  Search();
  form_->EditSearch->setFocus();
}

void Tfind_product_code::CopyCellToSearchText() {
  if (!query1_.Active() || query1_.IsEmpty()) return;
  const plat::TField* field = form_->Grid->SelectedField();
  const std::string& name = field != nullptr ? field->FieldName() : std::string();
  plat::TField& copied = name == "PRO_NAME"    ? static_cast<plat::TField&>(pro_name_)
                         : name == "PRO_GROUP" ? static_cast<plat::TField&>(pro_group_)
                                               : static_cast<plat::TField&>(pro_no_);
  form_->EditSearch->setText(ToQString(copied.AsString()));
  form_->EditSearch->setFocus();
}

std::unique_ptr<plat::report::TQuickRep> Tfind_product_code::MakeQuickRep1() {
  auto report = std::make_unique<plat::report::TQuickRep>(QString::fromUtf8(kLayout));
  report->BindDataSet("Query1", &query1_);
  return report;
}

void Tfind_product_code::ReadEveryItemsStock() {
  if (unread_ != nullptr || !query1_.Active()) return;
  const plat::ui::WaitCursor wait;
  try {
    sums_.Read(kAlias);
  } catch (const std::exception&) {
    unread_ = std::current_exception();
  }
  // The preview closes with the list.
  CheckStockRead();
}

void Tfind_product_code::Preview() {
  CheckStockRead();
  sums_ = StockSums();
  quick_rep1_ = MakeQuickRep1();
  quick_rep1_->AfterPreview = [this] { quick_rep1_.reset(); };
  quick_rep1_->Preview();
  // The first page shows its rows' stock as read one by one. A list still
  // being counted once that page is on the screen is long: one read of
  // every item's sums costs less than a read for each of its items.
  plat::report::TQRPreview* preview = quick_rep1_->PreviewWindow();
  if (preview == nullptr) return;
  connect(preview, &plat::report::TQRPreview::FirstPageShown, this, [this, preview] {
    if (preview->Counting()) plat::ui::RunUserAction([this] { ReadEveryItemsStock(); });
  });
  // Items that could not be read (a damaged table): the rows read before
  // them are not the list, and a list left open would read them again at
  // the next repaint or activation and tell it once more.
  connect(preview, &plat::report::TQRPreview::Failed, this, [this] { query1_.Close(); });
}

void OpenItemList(plat::ui::MainFrame& frame) { frame.ShowChild(new Tfind_product_code); }

}  // namespace app
