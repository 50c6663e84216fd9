#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <utility>

#include "barcode/qt/ean_control.h"
#include "barcode/qt/label_grid.h"

class QLineEdit;

namespace Ui {
class TEANSETUPFMT;
}

namespace barcode {

// The bar code editor: every property of one barcode control on nine pages,
// tried on a sample symbol of its own and written to the control only by OK
// or Apply. Font, colour and save dialogs go through the dialog service.
class TEANSetupFmt : public QDialog {
  Q_OBJECT

 public:
  explicit TEANSetupFmt(QWidget* parent = nullptr);
  ~TEANSetupFmt() override;

  // Remembers `target` and shows its state in the controls and the sample.
  void LoadFromBarCode(TCustomEAN& target);
  // Writes the controls' values to the remembered target; nothing before a
  // target is loaded.
  void ApplyToBarCode();
  // Shows the first page whose object name equals `name` in any case;
  // false when there is none.
  bool ActivatePage(const QString& name);

  TEan& Sample();

 private:
  void ConnectLiveChanges();
  void ShowTypeFacts();
  void ShowCaptionGroups();
  void ChooseFont(QWidget& sample);
  void ChooseBackground(int index);
  // The print page's boxes and the sheet values each one holds.
  std::array<std::pair<QLineEdit*, double*>, 8> SheetFields(LabelSheet& sheet) const;
  void UpdateGridText();
  void PrintLabels();
  void ExportToHtml();

  std::unique_ptr<Ui::TEANSETUPFMT> ui_;
  TCustomEAN* target_ = nullptr;
};

}  // namespace barcode
