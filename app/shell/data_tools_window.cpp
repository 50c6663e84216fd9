// The repair window: form Tdata_rent_tools.
#include "app/shell/data_tools_window.h"

#include <string>

#include "app/shop/app_values.h"
#include "app/shop/data_folder.h"
#include "app/shop/database/shop_database.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/dialogs/dialogs.h"
#include "platform/os/file.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "ui_Tdata_rent_tools.h"

namespace app {
namespace {

constexpr char kAdministratorPassword[] = "kelpa40716";
// The engine's refusal of a whole-file operation on a file that is open.
constexpr std::string_view kOpenDatabase = "Cannot perform this operation on an open database";

std::string Done() { return plat::ui::ToCp874(QStringLiteral("เสร็จแล้ว ...")); }

}  // namespace

Tdata_rent_tools::Tdata_rent_tools(QWidget* parent)
    : ChildWindow("Tdata_rent_tools", parent), ui_(std::make_unique<Ui::data_rent_tools>()) {
  ui_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  SetStartCentered(true);

  // The component keeps the form's own settings; only its file changes.
  form_.BeginLoading();
  d_h_tools_ = new rz::TRZDatabase(&form_);
  d_h_tools_->SetDatabaseName("d_h_tools");
  d_h_tools_->SetMaxConnections(kShopConnectionSlots);
  d_h_tools_->SetMultiUser(true);
  shop_name_ = new rz::TRZQuery(&form_);
  shop_name_->SetDatabaseName("d_h_tools");
  shop_name_->SetSQL("Select of_name from veltosys");
  shop_name_source_ = new plat::TDataSource(&form_);
  shop_name_source_->SetDataSet(shop_name_);
  form_.EndLoading();
  ui_->DBText1->SetDataSource(shop_name_source_);
  ui_->DBText1->SetDataField("of_name");

  plat::ui::OnClick(*ui_->Button3, [this] { Run(Operation::kCompact); });
  plat::ui::OnClick(*ui_->Button2, [this] { Run(Operation::kRepair); });
  connect(ui_->Button1, &QPushButton::clicked, this, &QWidget::close);
}

Tdata_rent_tools::~Tdata_rent_tools() = default;

void Tdata_rent_tools::FormActivate() {
  if (!FirstActivation()) return;
  ui_->Button3->setFocus();
  SetFirstActivation(false);
}

void Tdata_rent_tools::FormClose() { d_h_tools_->Close(); }

void Tdata_rent_tools::Run(Operation operation) {
  if (plat::ui::ToCp874(ui_->Edit1->text()) != kAdministratorPassword) {
    plat::ShowInformation(plat::ui::ToCp874(QStringLiteral("รหัสไม่ถูกต้อง...")));
    return;
  }
  db_file = ReadDataPath(LocalPath(data_path + kAppPathFileName)) + kDatabaseFileName;
  // The operation needs the file to itself, so the window's own connection
  // (the shop's name) closes first.
  d_h_tools_->Close();
  d_h_tools_->SetDatabaseFileName(db_file);
  // Connecting reports a missing file and offers the engine's repair of a
  // file that was not closed correctly. A repair of a file that is there
  // goes without: it opens even a file too damaged to connect to, which is
  // what it is for.
  if (operation == Operation::kCompact || !plat::RegularFileExists(db_file)) {
    d_h_tools_->Open();
    d_h_tools_->Close();
  }
  SetButtonsEnabled(false);
  // Opening takes the file's own slot count; the new file gets the shop's,
  // so that an older file made with a few slots leaves them behind.
  d_h_tools_->SetMaxConnections(kShopConnectionSlots);
  try {
    operation == Operation::kCompact ? Compact() : Repair();
  } catch (...) {
    ShowShopName();
    throw;
  }
  ShowShopName();
}

void Tdata_rent_tools::Compact() {
  try {
    if (!RunAlone([this] { d_h_tools_->CompactDatabase(); })) return;
  } catch (const std::exception& error) {
    // Shown here, then once more by the framework; the buttons stay off.
    plat::ShowInformation(error.what());
    throw;
  }
  plat::ShowInformation(Done());
  SetButtonsEnabled(true);
}

void Tdata_rent_tools::Repair() {
  std::string log;
  bool clean = false;
  if (!RunAlone([&] { clean = d_h_tools_->RepairDatabase(log); })) return;
  if (!clean) {
    plat::Dialogs().MessageDlg(log, plat::TMsgDlgType::mtError, plat::mbOK);
    plat::ShowInformation(log);
  } else {
    // The log names the original kept beside the repaired file.
    plat::ShowInformation(Done() + "\r\n" + log);
  }
  SetButtonsEnabled(true);
}

bool Tdata_rent_tools::RunAlone(const std::function<void()>& operation) {
  try {
    operation();
    return true;
  } catch (const plat::EDatabaseError& error) {
    if (!error.Message().ends_with(kOpenDatabase)) throw;
  }
  plat::ShowInformation(
      plat::ui::ToCp874(QStringLiteral("ฐานข้อมูลกำลังถูกใช้งานอยู่ กรุณาปิดหน้าต่างอื่นและโปรแกรมอื่น"
                                       "ที่เปิดฐานข้อมูลนี้ก่อน แล้วลองใหม่อีกครั้ง")));
  SetButtonsEnabled(true);
  return false;
}

void Tdata_rent_tools::SetButtonsEnabled(bool enabled) {
  ui_->Button3->setEnabled(enabled);
  ui_->Button2->setEnabled(enabled);
}

void Tdata_rent_tools::ShowShopName() {
  d_h_tools_->Open();
  shop_name_->Close();
  shop_name_->Open();
}

void OpenDataTools(plat::ui::MainFrame& frame) { frame.ShowChild(new Tdata_rent_tools); }

}  // namespace app
