// The repair window: form Tdata_rent_tools.
#include "app/shell/data_tools_window.h"

#include <string>

#include "app/shell/repair_loss_text.h"
#include "app/shell/repaired_shop_file.h"
#include "app/shell/start_folder.h"
#include "app/shop/app_values.h"
#include "app/shop/data_folder.h"
#include "app/shop/database/shop_database.h"
#include "app/shop/database/shop_error_text.h"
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

std::string Thai(const char* utf8) { return plat::ui::ToCp874(QString::fromUtf8(utf8)); }

// The engine's repair puts its copy in the place of the file only with
// the original kept, and its log then ends by naming it.
bool KeptOriginal(const std::string& log) {
  return log.find("The original database is kept as '") != std::string::npos;
}

// An engine text without the code the engine ends it with.
std::string WithoutCode(const std::string& text) {
  return text.substr(0, text.rfind(" - Native error: "));
}

// A repair that left the file as it was: why, and the way back.
std::string RepairFailureText(const std::string& unread, bool nothing_salvaged) {
  std::string text = Thai("ซ่อมแฟ้มข้อมูลของร้านไม่สำเร็จ ") +
                     (nothing_salvaged ? Thai("ไม่มีตารางใดที่กู้ได้ ") : "") +
                     Thai("แฟ้มยังอยู่ที่เดิมตามเดิม:\r\n") + db_file + "\r\n\r\n";
  const std::string short_file = ShortFileText(unread);
  if (!short_file.empty()) text += short_file + "\r\n";
  text += Thai("สิ่งที่อ่านไม่ได้:\r\n") + unread + "\r\n\r\n" + RestoreBackupAdvice();
  return text;
}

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
  RequireKnownDataFolder();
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
  if (operation == Operation::kRepair) {
    // A failed repair has said why the file does not open.
    if (Repair()) ShowShopName();
    return;
  }
  try {
    Compact();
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

bool Tdata_rent_tools::Repair() {
  std::string log;
  bool clean = false;
  try {
    if (!RunAlone([&] { clean = d_h_tools_->RepairDatabase(log); })) return true;
  } catch (const std::exception& error) {
    ShowRepairLog(RepairFailureText(WithoutCode(error.what()), false));
    return false;
  }
  if (!KeptOriginal(log)) {
    ShowRepairLog(RepairFailureText(log, true));
    return false;
  }
  const RemadeShopTables remade = RemakeLostShopTables(*d_h_tools_, log);
  if (!remade.Empty() || !clean) {
    ShowRepairLog(RepairLossText(log, remade));
  } else {
    plat::ShowInformation(RepairDoneText(Done(), log));
  }
  SetButtonsEnabled(true);
  return true;
}

void Tdata_rent_tools::ShowRepairLog(const std::string& text) {
  plat::Dialogs().MessageDlg(text, plat::TMsgDlgType::mtError, plat::mbOK);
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
