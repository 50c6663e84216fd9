/*
 * Runs the barcode editor dialog, which works on two symbols: a sample on the form and the target
 * control being edited. Loading fills the widgets from the target and copies it to the sample;
 * after that, widget signals change only the sample. The target is written when OK or Apply calls
 * ApplyToBarCode, through its setters and in an order that matters. The dialog also prints sheets
 * of labels from the sample and exports barcode types to HTML.
 */
#include "barcode/qt/ean_setup_form.h"

#include <QPrinter>
#include <QRegularExpression>
#include <array>
#include <exception>

#include "barcode/barcode_types.h"
#include "barcode/qt/editor_colors.h"
#include "barcode/qt/html_export.h"
#include "barcode/qt/label_grid.h"
#include "barcode/qt/label_printing.h"
#include "barcode/qt/picture_export.h"
#include "platform/dialogs/dialogs.h"
#include "platform/report/printer_facts.h"
#include "platform/rtl/convert.h"
#include "platform/ui/qt_text.h"
#include "ui_ean_setup_form.h"

namespace barcode {
namespace {

using plat::ui::ToCp874;
using plat::ui::ToQString;

// Number of positions in the label mask. The box array has one slot more, so a box is indexed by
// its digit number and slot 0 stays null.
constexpr int kMaskLength = 50;
using MaskBoxes = std::array<QAbstractButton*, kMaskLength + 1>;

// The digit boxes are found by name ("C" and the digit's number, in any
// case), so a form may offer fewer than the mask holds.
MaskBoxes FindMaskBoxes(const QWidget& root) {
  static const QRegularExpression kName("^c([0-9]+)$", QRegularExpression::CaseInsensitiveOption);
  MaskBoxes boxes{};
  for (QAbstractButton* box : root.findChildren<QAbstractButton*>()) {
    const QRegularExpressionMatch match = kName.match(box->objectName());
    if (!match.hasMatch()) continue;
    const int n = match.captured(1).toInt();
    // Names such as C0 or C51 fall outside the mask and are passed over. When two boxes carry the
    // same number, the first one found is kept.
    if (n >= 1 && n <= kMaskLength && boxes[n] == nullptr) boxes[n] = box;
  }
  return boxes;
}

plat::TFontChoice ToFontChoice(const QFont& font) {
  return {ToCp874(font.family()), font.pointSize(), font.bold(),
          font.italic(),          font.underline(), font.strikeOut()};
}

QFont ToQFont(const plat::TFontChoice& choice) {
  QFont font(ToQString(choice.name), choice.size);
  font.setBold(choice.bold);
  font.setItalic(choice.italic);
  font.setUnderline(choice.underline);
  font.setStrikeOut(choice.strike_out);
  return font;
}

// Spaces around the number are ignored; an empty text or one like "12x" gives the fallback.
int IntOr(const QString& text, int fallback) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? value : fallback;
}

// The widgets of one caption, so that the top and bottom captions share the same load and apply
// code. The two functions below fill it by position: several fields have the same type, so a
// swapped pair would compile and silently mix up the boxes.
struct CaptionControls {
  QCheckBox* visible;
  plat::ui::RadioGroup* alignment;
  QCheckBox* auto_caption;
  QCheckBox* auto_size;
  QLineEdit* text;
  QLabel* font;
  QGroupBox* group;
};

CaptionControls TopCaptionControls(const Ui::TEANSETUPFMT& ui) {
  return {ui.CA_Visible, ui.CA_Alignment, ui.CA_AutoCaption, ui.CA_AutoSize,
          ui.CA_TEXT,    ui.CA_Font,      ui.CA_Group};
}

CaptionControls BottomCaptionControls(const Ui::TEANSETUPFMT& ui) {
  return {ui.BCA_Visible, ui.BCA_Alignment, ui.BCA_AutoCaption, ui.BCA_AutoSize,
          ui.BCA_TEXT,    ui.BCA_FONT,      ui.BCA_Group};
}

void LoadCaption(const CaptionControls& c, const TBarcodeCaption& caption) {
  c.visible->setChecked(caption.Visible());
  c.alignment->SetItemIndex(static_cast<int>(caption.Alignment()));
  c.auto_caption->setChecked(caption.AutoCaption());
  c.auto_size->setChecked(caption.AutoSize());
  c.text->setText(ToQString(caption.Text()));
  // Set here as well as by the toggled signal, which stays silent when the check box already had
  // this state.
  c.text->setEnabled(!caption.AutoCaption());
  c.font->setFont(caption.Font());
}

// The target's code and type must be up to date before this runs, because an automatic caption is
// made from them.
void ApplyCaption(const CaptionControls& c, TBarcodeCaption& caption, const TCustomEAN& target) {
  caption.SetVisible(c.visible->isChecked());
  caption.SetAutoCaption(c.auto_caption->isChecked(), target.BarCode(), target.TypBarCode());
  caption.SetAutoSize(c.auto_size->isChecked());
  caption.SetFont(c.font->font());
  caption.SetText(ToCp874(c.text->text()));
  // A negative index, as with no button chosen, becomes 0. The buttons have to follow the order of
  // TCaptionAlignment.
  caption.SetAlignment(static_cast<TCaptionAlignment>(std::max(0, c.alignment->ItemIndex())));
}

}  // namespace

TEANSetupFmt::TEANSetupFmt(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TEANSETUPFMT>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::Tool);
  setFixedSize(471, 368);
  setWindowTitle("Barcode library - version 4.5");
  for (int n = 1; n <= kMaskLength; ++n) {
    // A digit without a box on the form is null here and skipped.
    if (QAbstractButton* box = FindMaskBoxes(*this)[n]) box->setText(QString("%1. Digit").arg(n));
  }
  ui_->ZAL->setCurrentIndex(0);
  ui_->EAN->SetSecurity(true);

  std::vector<std::string> names;
  // The list index is later cast to TTypBarCode, so the names must come in the order of the type
  // values.
  FillTypBarCodeNames(names, true);
  for (const std::string& name : names) ui_->CBTyp->addItem(ToQString(name));
  ui_->CBTyp->setCurrentIndex(bcEan13);
  // Signals are not connected yet, so the combo box does not pass its type on and the sample is
  // set by hand.
  Sample().SetTypBarCode(bcEan13);
  Sample().resize(Sample().MinSymbolWidth(), Sample().height());
  ui_->EANMEMO->setPlainText(ToQString(Sample().BarCode()));
  // Stays hidden until a target is loaded.
  ui_->EANMEMO->hide();
  FillEditorColors(*ui_->BGColor);
  FillEditorColors(*ui_->LinesColor);
  ui_->BGColor->setCurrentIndex(EditorColorIndex(Qt::white));
  // Read as red, green and blue bytes: 128, 0, 0, a dark red.
  ui_->LinesColor->setCurrentIndex(EditorColorIndex(QColor(0x800000)));
  ShowTypeFacts();
  UpdateGridText();

  // A throwaway control with the default code. It can go when the constructor ends, since the
  // label holds a finished pixmap.
  TEan logo;
  logo.resize(128, 100);
  ui_->AboutPicture->setPixmap(QPixmap::fromImage(BarCodePicture(logo)));
  ui_->AboutText->setText(
      "Thank you for using our barcode components.\n\n"
      "Questions and suggestions are welcome at the shop's support desk.");
  // Connected last, so that the initial values above do not set off the handlers.
  ConnectLiveChanges();
}

TEANSetupFmt::~TEANSetupFmt() = default;

TEan& TEANSetupFmt::Sample() { return *ui_->EAN; }

// Finds the page by its object name, in any letter case. Without a match the current page stays
// and the result is false.
bool TEANSetupFmt::ActivatePage(const QString& name) {
  for (int i = 0; i < ui_->ZAL->count(); ++i) {
    if (ui_->ZAL->widget(i)->objectName().compare(name, Qt::CaseInsensitive) == 0) {
      ui_->ZAL->setCurrentIndex(i);
      return true;
    }
  }
  return false;
}

void TEANSetupFmt::ConnectLiveChanges() {
  connect(ui_->CBTyp, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when the combo box has no current entry.
    if (index < 0) return;
    Sample().SetTypBarCode(static_cast<TTypBarCode>(index));
    // Brings the width to exactly the minimum. The type setter only widens, so without this a
    // narrower symbol would keep the width of the one before.
    Sample().resize(Sample().MinSymbolWidth(), Sample().height());
    // The new type has put its example in the sample, and the memo follows; a code typed before is
    // replaced.
    ui_->EANMEMO->setPlainText(ToQString(Sample().BarCode()));
    ShowTypeFacts();
  });
  const std::array<std::pair<QCheckBox*, void (TCustomEAN::*)(bool)>, 5> flags = {{
      {ui_->Transparent, &TCustomEAN::SetTransparent},
      {ui_->FontAutoSize, &TCustomEAN::SetFontAutoSize},
      {ui_->StartStopLines, &TCustomEAN::SetStartStopLines},
      {ui_->ShowLabels, &TCustomEAN::SetShowLabels},
      {ui_->SecurityZoom, &TCustomEAN::SetSecurity},
  }};
  for (const auto& [box, setter] : flags) {
    // The setter is captured by value, because the table is gone once this function returns.
    connect(box, &QCheckBox::toggled, this, [this, setter](bool on) { (Sample().*setter)(on); });
  }
  // The activated signal comes only from the user's choice, not from setCurrentIndex, so loading a
  // target does not pass through this handler.
  connect(ui_->LinesColor, &QComboBox::activated, this,
          [this](int index) { Sample().SetLinesColor(EditorColor(index)); });
  connect(ui_->BGColor, &QComboBox::activated, this, &TEANSetupFmt::ChooseBackground);
  connect(ui_->BtnFont, &QPushButton::clicked, this, [this] { ChooseFont(*ui_->EAN_Font); });
  connect(ui_->FONT_UP, &QPushButton::clicked, this, [this] { ChooseFont(*ui_->CA_Font); });
  connect(ui_->FONT_DOWN, &QPushButton::clicked, this, [this] { ChooseFont(*ui_->BCA_FONT); });
  connect(ui_->CA_Visible, &QCheckBox::toggled, this, &TEANSetupFmt::ShowCaptionGroups);
  connect(ui_->BCA_Visible, &QCheckBox::toggled, this, &TEANSetupFmt::ShowCaptionGroups);
  // A checked automatic caption locks its text box, as setDisabled takes the check state directly.
  connect(ui_->CA_AutoCaption, &QCheckBox::toggled, ui_->CA_TEXT, &QWidget::setDisabled);
  connect(ui_->BCA_AutoCaption, &QCheckBox::toggled, ui_->BCA_TEXT, &QWidget::setDisabled);
  connect(ui_->PDF_ErrorLevel, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) Sample().PDF417().SetSecurityLevel(static_cast<psPDF417ErrorCorrection>(index));
  });
  connect(ui_->PDF_MODE, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) Sample().PDF417().SetMode(static_cast<psPDF417Mode>(index));
  });
  connect(ui_->PDF_COLS, &QLineEdit::textChanged, this,
          [this](const QString& text) { Sample().PDF417().SetCols(IntOr(text, 5)); });
  connect(ui_->PDF_ROWS, &QLineEdit::textChanged, this,
          [this](const QString& text) { Sample().PDF417().SetRows(IntOr(text, 0)); });
  connect(ui_->PDF_TRUNCATED, &QCheckBox::toggled, this,
          [this](bool on) { Sample().PDF417().SetTruncated(on); });
  for (QLineEdit* edit : {ui_->E_WIDTH, ui_->E_HEIGHT, ui_->E_LEFT, ui_->E_TOP, ui_->E_RIGHT,
                          ui_->E_BOTTOM, ui_->E_SPACEX, ui_->E_SPACEY}) {
    connect(edit, &QLineEdit::textChanged, this, &TEANSetupFmt::UpdateGridText);
  }
  connect(ui_->BtnPrint, &QPushButton::clicked, this, &TEANSetupFmt::PrintLabels);
  connect(ui_->BtnExportHtml, &QPushButton::clicked, this, &TEANSetupFmt::ExportToHtml);
  // Writes to the target before closing. Apply does the same and stays open, so Cancel drops only
  // what has not been applied yet.
  connect(ui_->BtnOk, &QPushButton::clicked, this, [this] {
    ApplyToBarCode();
    accept();
  });
  connect(ui_->BtnApply, &QPushButton::clicked, this, &TEANSetupFmt::ApplyToBarCode);
  connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the type from the sample, which must already have it. The add-up box is shown for EAN-13
// only.
void TEANSetupFmt::ShowTypeFacts() {
  ui_->AddUp->setVisible(Sample().TypBarCode() == bcEan13);
  ui_->ZNAKY->setText(ToQString(CharSetDisplayText(Sample().TypBarCode())));
}

void TEANSetupFmt::ShowCaptionGroups() {
  ui_->CA_Group->setVisible(ui_->CA_Visible->isChecked());
  ui_->BCA_Group->setVisible(ui_->BCA_Visible->isChecked());
}

// The label's own font is where the choice is kept: the dialog starts from it, and ApplyToBarCode
// reads the main and caption fonts back from such labels. Cancelling leaves it alone.
void TEANSetupFmt::ChooseFont(QWidget& sample) {
  plat::TFontChoice choice = ToFontChoice(sample.font());
  if (plat::Dialogs().FontDialog(choice)) sample.setFont(ToQFont(choice));
}

void TEANSetupFmt::ChooseBackground(int index) {
  // Only the user-defined entry opens the colour dialog.
  if (index != kUserColorIndex) return;
  // The mask strips the alpha byte: 0xFF800000 becomes 0x800000.
  plat::TColorRgb rgb = EditorUserColor().rgb() & 0xFFFFFF;
  if (!plat::Dialogs().ColorDialog(rgb)) return;
  SetEditorUserColor(QColor(rgb));
  // Both combo boxes offer the same user colour, so the entry is changed in each.
  ui_->BGColor->SetColor(kUserColorIndex, QColor(rgb));
  ui_->LinesColor->SetColor(kUserColorIndex, QColor(rgb));
}

// Pairs each edit with its sheet field, so that counting and printing read the same table. The
// pointers lead into the caller's sheet, which must outlive the result.
std::array<std::pair<QLineEdit*, double*>, 8> TEANSetupFmt::SheetFields(LabelSheet& sheet) const {
  return {{
      {ui_->E_WIDTH, &sheet.width},
      {ui_->E_HEIGHT, &sheet.height},
      {ui_->E_LEFT, &sheet.left},
      {ui_->E_TOP, &sheet.top},
      {ui_->E_RIGHT, &sheet.right},
      {ui_->E_BOTTOM, &sheet.bottom},
      {ui_->E_SPACEX, &sheet.space_x},
      {ui_->E_SPACEY, &sheet.space_y},
  }};
}

void TEANSetupFmt::UpdateGridText() {
  LabelSheet sheet;
  for (const auto& [edit, value] : SheetFields(sheet)) {
    bool ok = false;
    *value = edit->text().trimmed().toDouble(&ok);
    // Happens while a number is being typed; the last grid text and count stay until all eight
    // fields can be read.
    if (!ok) return;
  }
  // Built without a name, this stands for the system's default printer, whose printable area
  // limits the grid.
  QPrinter printer;
  const plat::report::PrinterFacts facts = plat::report::FactsOf(printer);
  const LabelGrid grid = CountLabelGrid(sheet, facts.printable_width_mm, facts.printable_height_mm);
  ui_->LBL_FORMAT->setText(QString::asprintf("Cols : %d,  Rows:%d", grid.cols, grid.rows));
  // Proposes one full page, such as 3 columns by 8 rows for 24 labels. A count typed earlier is
  // overwritten whenever a sheet field changes.
  ui_->E_COUNT->setText(QString::number(grid.cols * grid.rows));
}

void TEANSetupFmt::PrintLabels() {
  // An error (a size that is not a number, no printer) must not travel
  // through the window system's event loop: it is shown, and nothing printed.
  try {
    LabelSheet sheet;
    // Unlike UpdateGridText, which quietly gives up, StrToFloat raises for a text that is not a
    // number, and the handler below shows the message.
    for (const auto& [edit, value] : SheetFields(sheet)) *value = plat::StrToFloat(ToCp874(edit->text()));
    // A count that cannot be read prints one label.
    const int count = plat::StrToIntDef(ToCp874(ui_->E_COUNT->text()), 1);
    PrintBarCodeLabels(Sample(), sheet, count, ui_->E_NEXT->isChecked());
  } catch (const std::exception& error) {
    plat::Dialogs().MessageDlg(error.what(), plat::TMsgDlgType::mtError, plat::mbOK);
  }
}

void TEANSetupFmt::ExportToHtml() {
  plat::TSaveDialog dialog{"", "HTML file|*.htm;*.html", "html", "", false};
  if (!plat::Dialogs().SaveDialog(dialog)) return;
  // An error must not travel through the window system's event loop.
  try {
    // A loaded target is exported as it stands, without edits not yet applied; the sample serves
    // when there is none.
    ExportBarCodeTypesToHtml(target_ != nullptr ? *target_ : Sample(), dialog.file_name,
                             HtmlPictureKind::kJpg);
  } catch (const std::exception& error) {
    plat::Dialogs().MessageDlg(error.what(), plat::TMsgDlgType::mtError, plat::mbOK);
  }
}

// Keeps a pointer to the target, which must live as long as the dialog can still apply or export.
void TEANSetupFmt::LoadFromBarCode(TCustomEAN& target) {
  target_ = &target;
  // Must come before the code: a changed index makes the handler write the type's example into the
  // memo, which the next line replaces with the target's code.
  ui_->CBTyp->setCurrentIndex(target.TypBarCode());
  ui_->EANMEMO->setPlainText(ToQString(target.BarCode()));
  ui_->EANMEMO->show();
  ui_->AddUp->setChecked(target.Ean13AddUp());
  ui_->BGColor->setCurrentIndex(EditorColorIndex(target.BackgroundColor()));
  ui_->LinesColor->setCurrentIndex(EditorColorIndex(target.LinesColor()));
  ui_->Transparent->setChecked(target.Transparent());
  ui_->FontAutoSize->setChecked(target.FontAutoSize());
  ui_->EAN_Font->setFont(target.Font());
  ui_->StartStopLines->setChecked(target.StartStopLines());
  ui_->ShowLabels->setChecked(target.ShowLabels());
  ui_->SecurityZoom->setChecked(target.Security());
  ui_->EAN_ANGLE->setValue(target.Angle());
  ui_->EAN_Width->setValue(target.width());
  ui_->EAN_Height->setValue(target.height());
  const std::string& mask = target.LabelMask();
  const MaskBoxes boxes = FindMaskBoxes(*this);
  for (int n = 1; n <= kMaskLength; ++n) {
    if (boxes[n] != nullptr) {
      // A digit is shown when its mask character is an underscore or the mask ends before it. For
      // "_ _" only box 2 is cleared, and an empty mask checks them all.
      boxes[n]->setChecked(mask.size() < static_cast<size_t>(n) || mask[n - 1] == '_');
    }
  }
  // The sample already has the target's type here, through the combo box handler.
  ShowTypeFacts();
  LoadCaption(TopCaptionControls(*ui_), target.Caption());
  LoadCaption(BottomCaptionControls(*ui_), target.CaptionBottom());
  // Called directly, as the toggled signals fire only for boxes whose state changed.
  ShowCaptionGroups();
  const TpsPDF417& pdf = target.PDF417();
  // Widgets whose value changes here pass it to the sample by signal. Assign does not copy the
  // PDF417 options.
  ui_->PDF_ErrorLevel->setCurrentIndex(pdf.SecurityLevel());
  ui_->PDF_MODE->setCurrentIndex(pdf.Mode());
  ui_->PDF_COLS->setText(QString::number(pdf.Cols()));
  ui_->PDF_ROWS->setText(QString::number(pdf.Rows()));
  ui_->PDF_TRUNCATED->setChecked(pdf.Truncated());
  // Comes last to replace the example code and other values that the handlers above may have put
  // in the sample.
  Sample().Assign(target);
}

void TEANSetupFmt::ApplyToBarCode() {
  // Without a loaded target there is nothing to write to, and the OK button just closes the
  // dialog.
  if (target_ == nullptr) return;
  TCustomEAN& target = *target_;
  // Goes before the code, since a changed type overwrites the code with its example. Going through
  // the setters also completes the check digit and raises the target's events.
  target.SetTypBarCode(static_cast<TTypBarCode>(ui_->CBTyp->currentIndex()));
  target.SetBarCode(ToCp874(ui_->EANMEMO->toPlainText()));
  target.SetEan13AddUp(ui_->AddUp->isChecked());
  target.SetBackgroundColor(EditorColor(ui_->BGColor->currentIndex()));
  target.SetLinesColor(EditorColor(ui_->LinesColor->currentIndex()));
  target.SetTransparent(ui_->Transparent->isChecked());
  target.SetFont(ui_->EAN_Font->font());
  target.SetFontAutoSize(ui_->FontAutoSize->isChecked());
  target.SetStartStopLines(ui_->StartStopLines->isChecked());
  target.SetShowLabels(ui_->ShowLabels->isChecked());
  target.SetSecurity(ui_->SecurityZoom->isChecked());
  const MaskBoxes boxes = FindMaskBoxes(*this);
  // The mask is written at its full 50 characters, so an empty one that was loaded comes back as
  // 50 underscores when no box is cleared. Digits without a box count as shown.
  std::string mask(kMaskLength, '_');
  for (int n = 1; n <= kMaskLength; ++n) {
    if (boxes[n] != nullptr && !boxes[n]->isChecked()) mask[n - 1] = ' ';
  }
  target.SetLabelMask(mask);
  // Follows the type, whose setter may widen the control, so the width entered here has the last
  // word, even below MinSymbolWidth. The position is kept, and OnResize is told.
  target.SetBounds(target.x(), target.y(), ui_->EAN_Width->value(), ui_->EAN_Height->value());
  target.SetAngle(ui_->EAN_ANGLE->value());
  // The captions wait until code and type are stored, because ApplyCaption reads both from the
  // target.
  ApplyCaption(TopCaptionControls(*ui_), target.Caption(), target);
  ApplyCaption(BottomCaptionControls(*ui_), target.CaptionBottom(), target);
  TpsPDF417& pdf = target.PDF417();
  pdf.SetSecurityLevel(static_cast<psPDF417ErrorCorrection>(ui_->PDF_ErrorLevel->currentIndex()));
  pdf.SetMode(static_cast<psPDF417Mode>(ui_->PDF_MODE->currentIndex()));
  pdf.SetCols(IntOr(ui_->PDF_COLS->text(), 5));
  pdf.SetRows(IntOr(ui_->PDF_ROWS->text(), 0));
  pdf.SetTruncated(ui_->PDF_TRUNCATED->isChecked());
}

}  // namespace barcode
