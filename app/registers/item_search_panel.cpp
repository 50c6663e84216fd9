// The item register's search panel: form TRef_Part_Rent.
#include "app/registers/item_search_panel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>

#include "app/shop/database/sql_statement.h"
#include "app/shop/unread_figures.h"
#include "platform/data/variant_convert.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/trim.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/panel.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"

namespace app {
namespace {

using plat::ui::ToCp874;
using plat::ui::ToQString;

// "ไม่พบข้อมูลที่ต้องการค้นหา..."
constexpr char kNotFound[] =
    "\xe4\xc1\xe8\xbe\xba\xa2\xe9\xcd\xc1\xd9\xc5\xb7\xd5\xe8\xb5\xe9\xcd\xa7\xa1\xd2\xc3\xa4\xe9"
    "\xb9\xcb\xd2...";
// The trailing space matters because a where or order clause is put straight after this text.
// pro_no is the key used to move the register; the grid's four columns and CopyListRow() read from
// the same select, so a column dropped here breaks them.
constexpr char kListSelect[] = " select pro_no, pro_name, pro_writer, attrib2 from product ";

// The condition of a choice and the value of its parameter :ptext.
struct Condition {
  std::string where;
  std::string value;
};

// The typed text goes into the parameter and never into the SQL, so a quote in "O'Brien's tale" is
// plain data. The two name and author part searches wrap it in "%": "Br" becomes "%Br%". A "%" or
// "_" typed there still works as a wildcard, while in the two equality searches it is an ordinary
// character.
Condition ConditionOf(ItemSearchBy by, const std::string& text) {
  switch (by) {
    case ItemSearchBy::kCode:
      return {" where pro_no =:ptext ", text};
    case ItemSearchBy::kName:
      return {" where pro_name =:ptext ", text};
    case ItemSearchBy::kPartOfName:
      return {" where pro_name like :ptext ", "%" + text + "%"};
    // Leaves the switch for the return below it, so a value outside the four cases also gets the
    // author search.
    case ItemSearchBy::kPartOfAuthor:
      break;
  }
  return {" where pro_writer like :ptext ", "%" + text + "%"};
}

}  // namespace

// The panel keeps a reference to the register's own data set and moves its current row, so that
// data set must outlive the panel.
ItemSearchPanel::ItemSearchPanel(const std::string& alias, const ItemSearchControls& controls,
                                 plat::TDataSet& items)
    : controls_(controls), items_(items) {
  list_product_.SetDatabaseName(alias);
  found_.SetDatabaseName(alias);
  list_source_.SetDataSet(&list_product_);
  plat::ui::DataGrid& list = *controls_.list;
  list.SetReadOnly(true);
  list.setSelectionBehavior(QAbstractItemView::SelectRows);
  list.SetColumns({plat::ui::DataGridColumn("PRO_NO", QString::fromUtf8("รหัส"), 130),
                   plat::ui::DataGridColumn("PRO_NAME", QString::fromUtf8("ชื่อหนังสือ"), 300),
                   plat::ui::DataGridColumn("PRO_WRITER", QString::fromUtf8("ชื่อผู้แต่ง"), 180),
                   plat::ui::DataGridColumn("ATTRIB2", QString::fromUtf8("ที่เก็บ"), 100)});
  list.SetDataSource(&list_source_);
  list.OnMoveFailed = CloseOnUnreadRows(list_product_);
  list.OnCellClick = [this](int) { CopyListRow(); };
  list.OnEnterKey = [this] { FollowList(); };
  list.installEventFilter(this);

  // Radio buttons and ItemSearchBy are matched by index alone, here and in SearchBy(), so their
  // orders must stay the same.
  controls_.search_by->SetItemIndex(static_cast<int>(ItemSearchBy::kName));
  connect(controls_.search_by, &plat::ui::RadioGroup::clicked, this,
          [this] { controls_.text->setFocus(); });
  connect(controls_.find, &QAbstractButton::clicked, this,
          [this] { plat::ui::RunUserAction([this] { Find(); }); });
  connect(controls_.back, &QAbstractButton::clicked, this, &ItemSearchPanel::Hide);
  new plat::ui::EnterOrder(*controls_.panel, {controls_.text, controls_.find});
  controls_.panel->hide();
}

ItemSearchPanel::~ItemSearchPanel() {
  // Detached first, so the grid's source no longer refers to the list when it is closed and
  // destroyed.
  list_source_.SetDataSet(nullptr);
  found_.Close();
  list_product_.Close();
}

ItemSearchBy ItemSearchPanel::SearchBy() const {
  return static_cast<ItemSearchBy>(controls_.search_by->ItemIndex());
}

// Opening reads the whole product table again, replacing the rows an earlier part search left.
// Both author and name choices start in name order.
void ItemSearchPanel::Open() {
  const char* order =
      SearchBy() == ItemSearchBy::kCode ? " order by pro_no " : " order by pro_name ";
  controls_.panel->show();
  controls_.panel->BringToFront();
  OpenStatement(list_product_, {kListSelect, order}, {});
  controls_.text->setFocus();
}

void ItemSearchPanel::Hide() { controls_.panel->hide(); }

void ItemSearchPanel::Find() {
  const ItemSearchBy by = SearchBy();
  const std::string typed = ToCp874(controls_.text->text());
  // Spaces around the text are dropped before the search, so " P2 " finds the item P2.
  const Condition condition = ConditionOf(by, std::string(plat::Trim(typed)));
  const std::vector<SqlParam> params = {SqlParam::Text("ptext", condition.value)};
  // A separate query tests for a match first, so a search without one leaves both the list and the
  // register's item as they were.
  OpenStatement(found_, {" select pro_no from product ", condition.where}, params);
  if (found_.IsEmpty()) {
    found_.Close();
    plat::ShowInformation(kNotFound);
    return;
  }
  if (by == ItemSearchBy::kCode || by == ItemSearchBy::kName) {
    // The code is taken before the query closes. With several items of the same name, just the
    // first row returned is shown.
    MoveItemsTo(found_.Fields()[0]->AsString());
    found_.Close();
    controls_.back->setFocus();
    return;
  }
  found_.Close();
  const char* order =
      by == ItemSearchBy::kPartOfName ? " order by pro_name " : " order by pro_writer ";
  // Same condition and parameter as the test above, now ordered. The register then shows the first
  // row: author part "a" lists Flann before Laura, so Flann's item appears.
  OpenStatement(list_product_, {kListSelect, condition.where, order}, params);
  MoveItemsTo(list_product_.FieldByName("PRO_NO")->AsString());
  controls_.list->setFocus();
}

void ItemSearchPanel::MoveItemsTo(const std::string& code) {
  // The code was read from the same table, so it is looked up as stored:
  // the key's index finds it, where a search without regard to case would
  // read the items one by one.
  items_.Locate("PRO_NO", {plat::VarFromString(code)}, 0);
}

// Runs on Enter in the list and when the list loses focus. After Enter, moving the focus to the
// back button can bring a second call, which looks up the same row again.
void ItemSearchPanel::FollowList() {
  if (!list_product_.Active() || list_product_.IsEmpty()) return;
  plat::ui::RunUserAction([this] { MoveItemsTo(list_product_.FieldByName("PRO_NO")->AsString()); });
  controls_.back->setFocus();
}

// Fills the search text from the column the current choice searches, such as the writer for an
// author search. The register's item does not move here.
void ItemSearchPanel::CopyListRow() {
  if (!list_product_.Active() || list_product_.IsEmpty()) return;
  const char* column = "PRO_NO";
  if (SearchBy() == ItemSearchBy::kName || SearchBy() == ItemSearchBy::kPartOfName) {
    column = "PRO_NAME";
  } else if (SearchBy() == ItemSearchBy::kPartOfAuthor) {
    column = "PRO_WRITER";
  }
  controls_.text->setText(ToQString(list_product_.FieldByName(column)->AsString()));
}

bool ItemSearchPanel::eventFilter(QObject* watched, QEvent* event) {
  // The visibility test keeps a focus loss after the panel is hidden from moving the register's
  // item.
  if (watched == controls_.list && event->type() == QEvent::FocusOut &&
      controls_.panel->isVisible()) {
    FollowList();
  }
  // The base filter returns false, so the grid still handles its own focus event.
  return QObject::eventFilter(watched, event);
}

}  // namespace app
