#pragma once

// The item register: form TRef_Part_Rent.
// Table `product`: in register mode browse, search,
// add, add a copy, edit and delete items; in search mode browse and search
// only. Beside the item it shows its stock figures (stock_on_hand.h) and its
// picture.

#include <memory>
#include <string>

#include "app/registers/item_search_panel.h"
#include "app/registers/register_controller.h"
#include "engine/sql/query.h"
#include "platform/ui/child_window.h"
#include "platform/ui/main_frame.h"

namespace Ui {
class TRef_Part_Rent;
}  // namespace Ui

namespace app {

// The mode is read from part_mode ("1" search, else register) when the
// window is made. Its activation work runs on every activation: the type
// list is read again (keeping the type typed in an add or edit, which stays
// in progress) and, in the normal state, the current item shown again with
// the search panel hidden. A new or edited item's PRO_PICT is its code +
// ".jpg", or the code alone where that name is longer than the column; an
// item that rental lines or trade lines use is not deleted, nor its code
// changed.
class TRef_Part_Rent : public plat::ui::ChildWindow {
 public:
  TRef_Part_Rent();
  ~TRef_Part_Rent() override;

  RegisterController& Register() { return *register_; }
  ItemSearchPanel& Search() { return *search_; }

 protected:
  void FormActivate() override;

 private:
  // The type list read again, the shown or typed type name kept.
  void FillTypeList();
  // The first column of the first row of the type statement with :q_t_no;
  // empty when there is none.
  std::string TypeLookup(const char* statement, const std::string& value, int column);
  // The position line, the stock figures and the picture of the item shown
  // (in the normal state).
  void ShowItemFacts();
  void ShowPicture(const std::string& path, const std::string& label);
  void RefreshKeepingItem();

  std::unique_ptr<Ui::TRef_Part_Rent> form_;
  std::unique_ptr<RegisterController> register_;
  rz::TRZQuery query_temp_;
  std::unique_ptr<ItemSearchPanel> search_;
};

// Open a new item window in the frame, in register mode (part_mode "0") or
// in search mode (part_mode "1").
void OpenItemRegister(plat::ui::MainFrame& frame);
void OpenItemSearch(plat::ui::MainFrame& frame);

}  // namespace app
