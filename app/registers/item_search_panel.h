#pragma once

// The item register's search panel: form TRef_Part_Rent.
// The item register's search panel: a list of the items and a search by
// code, by name, by part of the name or by part of the author, which moves
// the register to the item found. The typed text reaches the statements as
// a parameter; in the part searches a "%" or "_" the user types still acts
// as a LIKE wildcard.

#include <QObject>
#include <string>

#include "engine/sql/query.h"
#include "platform/data/data_source.h"
#include "platform/data/dataset.h"

class QAbstractButton;
class QLineEdit;

namespace plat::ui {
class DataGrid;
class Panel;
class RadioGroup;
}  // namespace plat::ui

namespace app {

// The choices of "ค้นหาโดย", in their order.
enum class ItemSearchBy { kCode = 0, kName = 1, kPartOfName = 2, kPartOfAuthor = 3 };

struct ItemSearchControls {
  plat::ui::Panel* panel = nullptr;
  plat::ui::RadioGroup* search_by = nullptr;
  QLineEdit* text = nullptr;
  QAbstractButton* find = nullptr;
  QAbstractButton* back = nullptr;
  plat::ui::DataGrid* list = nullptr;
};

class ItemSearchPanel : public QObject {
  Q_OBJECT

 public:
  // Runs its statements through the database component of `alias`; moves
  // `items` (the register's rows of product, borrowed) to what it finds.
  // The panel starts hidden, searching by name.
  ItemSearchPanel(const std::string& alias, const ItemSearchControls& controls,
                  plat::TDataSet& items);
  ~ItemSearchPanel() override;

  // Shows the panel with its list read again (in code order when searching
  // by code, else in name order) and the focus in the search text.
  void Open();
  void Hide();
  // The panel's "ค้นหา": says "ไม่พบข้อมูลที่ต้องการค้นหา..." and leaves the
  // register where it was when nothing matches the trimmed text; else moves
  // the register to the first item found (the part searches list what they
  // found and move to the list's first item).
  void Find();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ItemSearchBy SearchBy() const;
  // The register moves to the list's current item; the focus goes to "กลับ".
  void FollowList();
  void MoveItemsTo(const std::string& code);
  // A click in the list copies the row's code, name or author, as the
  // choice searches, into the search text.
  void CopyListRow();

  ItemSearchControls controls_;
  plat::TDataSet& items_;
  rz::TRZQuery list_product_;
  rz::TRZQuery found_;
  plat::TDataSource list_source_;
};

}  // namespace app
