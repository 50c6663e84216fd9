// The data-folder window: form TRef_Database.
#include "app/shell/data_folder_window.h"

#include <fstream>

#include "app/shop/app_values.h"
#include "app/shop/data_folder.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/rtl/exception.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/main_frame.h"
#include "ui_TRef_Database.h"

namespace app {
namespace {

// Shown in the memo as it stands. PointAtMemoFolder turns the separators, which gives
// "C:/Shelfwise20/dat_rent.abs" in db_file.
constexpr char kDefaultFolder[] = "C:\\Shelfwise20\\";

}  // namespace

TRef_Database::TRef_Database(QWidget* parent)
    : ChildWindow("TRef_Database", parent), ui_(std::make_unique<Ui::Ref_Database>()) {
  ui_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  SetStartCentered(true);

  // The component keeps the form's own settings; only its file changes.
  form_.BeginLoading();
  d_path_ = new rz::TRZDatabase(&form_);
  // The query finds this component by the name "d_path", so both SetDatabaseName calls must agree.
  d_path_->SetDatabaseName("d_path");
  d_path_->SetMaxConnections(100);
  d_path_->SetMultiUser(true);
  query_ = new rz::TRZQuery(&form_);
  query_->SetDatabaseName("d_path");
  form_.EndLoading();

  plat::ui::OnClick(*ui_->Button1, [this] { UseDefaultClick(); });
  plat::ui::OnClick(*ui_->Button3, [this] { TestClick(); });
  plat::ui::OnClick(*ui_->Button2, [this] { SaveClick(); });
}

// Defined here, where Ui::Ref_Database is a complete type, because the unique_ptr has to delete
// it.
TRef_Database::~TRef_Database() = default;

void TRef_Database::FormActivate() {
  if (!FirstActivation()) return;
  plat::ui::RunUserAction([this] {
    ui_->Memo1->setPlainText(
        QString::fromLocal8Bit(ReadAppPathText(LocalPath(data_path + kAppPathFileName))));
    PointAtMemoFolder();
    // Cleared last, so that if the reading throws, the next activation tries again.
    SetFirstActivation(false);
  });
}

void TRef_Database::FormClose() { d_path_->Close(); }

void TRef_Database::PointAtMemoFolder() {
  db_file =
      DataFolderFromText(ui_->Memo1->toPlainText().toLocal8Bit().toStdString()) + kDatabaseFileName;
}

void TRef_Database::UseDefaultClick() {
  ui_->Memo1->setPlainText(kDefaultFolder);
  PointAtMemoFolder();
}

void TRef_Database::TestClick() {
  // Only this test's result is shown: a test that fails on the way (no
  // file, no table) reads "ติดต่อไม่ได้ ..." under the engine's reason.
  bool connected = false;
  try {
    PointAtMemoFolder();
    // The connection closes before the file name changes, so the query below opens the folder now
    // in the memo and not the one tested before.
    d_path_->Close();
    d_path_->SetDatabaseFileName(db_file);
    query_->Close();
    query_->SetSQL("select of_name from veltosys ");
    query_->Open();
    // An empty table counts as no connection: it raises no error, yet the result reads as failed.
    connected = query_->RecordCount() >= 1;
    query_->Close();
  } catch (...) {
    // The label is set before the exception goes on, so it already shows this result when the
    // error is reported.
    ShowTestResult(false);
    throw;
  }
  ShowTestResult(connected);
}

void TRef_Database::ShowTestResult(bool connected) {
  ui_->Label1->setText(connected ? QStringLiteral("ติดต่อได้ ...")
                                 : QStringLiteral("ติดต่อไม่ได้ ..."));
  ui_->Label1->setVisible(true);
}

void TRef_Database::SaveClick() {
  const std::string text = ui_->Memo1->toPlainText().toLocal8Bit().toStdString();
  // The name has no folder, so the file goes to the current folder, while FormActivate reads the
  // copy under data_path. Binary mode keeps the line breaks as they are in the memo's text.
  std::ofstream file(kAppPathFileName, std::ios::binary | std::ios::trunc);
  // Writes are buffered, so a full disk may show only at the flush; the window closes only after
  // both succeed.
  if (!(file << text) || !file.flush()) {
    throw plat::Exception(std::string("Cannot create file \"") + kAppPathFileName + "\".");
  }
  close();
}

void OpenDataFolder(plat::ui::MainFrame& frame) { frame.ShowChild(new TRef_Database); }

}  // namespace app
