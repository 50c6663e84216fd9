#pragma once

// The repair window: form Tdata_rent_tools.
// The repair window: behind a fixed administrator password it compacts or
// repairs the database file that the data folder's copy of app_path.txt
// names, through the engine, and then shows the shop's name from it.
//
// Both operations replace the file and so need it to themselves: while
// another connection, of this program or of another copy, has it open,
// the engine refuses them; the window then says the file is in use and
// stays ready to try again once the others have closed it. A repair does
// not connect first: it opens even a file too damaged to connect to.
//
// A repaired file always opens in the program: what the repair could not
// carry over of the shop's tables is made again (repaired_shop_file.h).
// What a repair could not carry over the window tells in Thai
// (repair_loss_text.h). A repair that fails, or salvages nothing, leaves
// the file as it was; the window says so in Thai, with what could not be
// read and the way back to the last backup, and stays ready.

#include <functional>
#include <memory>
#include <string>

#include "platform/data/component.h"
#include "platform/ui/child_window.h"

namespace plat {
class TDataSource;
}
namespace plat::ui {
class MainFrame;
}
namespace rz {
class TRZDatabase;
class TRZQuery;
}  // namespace rz
namespace Ui {
class data_rent_tools;
}

namespace app {

class Tdata_rent_tools : public plat::ui::ChildWindow {
  Q_OBJECT

 public:
  explicit Tdata_rent_tools(QWidget* parent = nullptr);
  ~Tdata_rent_tools() override;

 protected:
  // The first activation puts the focus on "Compact".
  void FormActivate() override;
  void FormClose() override;

 private:
  enum class Operation { kCompact, kRepair };

  void Run(Operation operation);
  void Compact();
  // False when the repair failed, having said so and why; the file is then
  // as it was, and cannot be opened to show the shop's name.
  bool Repair();
  // The text in an error box, once; the buttons come back on.
  void ShowRepairLog(const std::string& text);
  // Runs the operation on the disconnected component; false, after saying
  // that the file is in use and enabling the buttons again, when the
  // engine refused it for another connection. Other failures pass.
  bool RunAlone(const std::function<void()>& operation);
  void SetButtonsEnabled(bool enabled);
  // Connects again and shows the shop's name.
  void ShowShopName();

  std::unique_ptr<Ui::data_rent_tools> ui_;
  plat::TComponent form_;  // owns the non-visual components
  rz::TRZDatabase* d_h_tools_;
  rz::TRZQuery* shop_name_;
  plat::TDataSource* shop_name_source_;
};

// Opens the repair window " Corvi Data Tools" in the frame.
void OpenDataTools(plat::ui::MainFrame& frame);

}  // namespace app
