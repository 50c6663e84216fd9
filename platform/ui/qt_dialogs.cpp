#include "platform/ui/qt_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <array>
#include <utility>

#include "platform/ui/qt_text.h"

namespace plat::ui {
namespace {

// The box buttons and the answers they give, in the order they are offered.
constexpr std::array<std::pair<TMsgDlgBtn, TModalResult>, 7> kButtons{{
    {mbYes, mrYes},
    {mbNo, mrNo},
    {mbOK, mrOk},
    {mbCancel, mrCancel},
    {mbAbort, mrAbort},
    {mbRetry, mrRetry},
    {mbIgnore, mrIgnore},
}};

QMessageBox::StandardButton QtButton(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return QMessageBox::Yes;
    case mbNo:
      return QMessageBox::No;
    case mbOK:
      return QMessageBox::Ok;
    case mbCancel:
      return QMessageBox::Cancel;
    case mbAbort:
      return QMessageBox::Abort;
    case mbRetry:
      return QMessageBox::Retry;
    case mbIgnore:
      return QMessageBox::Ignore;
  }
  return QMessageBox::NoButton;
}

QMessageBox::Icon BoxIcon(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return QMessageBox::Warning;
    case TMsgDlgType::mtError:
      return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
      return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
      return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
      return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

QString BoxCaption(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return QStringLiteral("Warning");
    case TMsgDlgType::mtError:
      return QStringLiteral("Error");
    case TMsgDlgType::mtInformation:
      return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation:
      return QStringLiteral("Confirm");
    case TMsgDlgType::mtCustom:
      break;
  }
  return QApplication::applicationDisplayName();
}

// "HTML file|*.htm;*.html|All|*" as Qt writes it: "HTML file (*.htm *.html);;All (*)".
QString QtFilter(const std::string& filter) {
  const QStringList parts = ToQString(filter).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    filters += parts[i] + " (" + patterns.replace(u';', u' ') + ")";
  }
  return filters.join(QStringLiteral(";;"));
}

// Watches the windows shown after a box closed until the events queued by
// then are handled, then asks the window system to bring the last of them
// to the front and activate it; when none was shown, the window the box
// stood over. Frees itself.
class FrontAfterBox : public QObject {
 public:
  explicit FrontAfterBox(QWidget* under_box)
      : QObject(QApplication::instance()), front_(under_box) {
    QApplication::instance()->installEventFilter(this);
    QTimer::singleShot(0, this, [this] {
      if (front_ != nullptr && front_->isVisible()) {
        front_->raise();
        front_->activateWindow();
      }
      deleteLater();
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* shown = static_cast<QWidget*>(watched);
      const Qt::WindowType type = shown->windowType();
      if (shown->isWindow() && type != Qt::Popup && type != Qt::ToolTip) front_ = shown;
    }
    return false;
  }

 private:
  QPointer<QWidget> front_;
};

// Lives while a box is open. Without a window manager nothing gives the
// keyboard back when the box closes: the window under it is left inactive,
// its key handlers no longer see the keys, and they reach its control as
// plain text. So the window that was active is activated again at once,
// inside the program, and the control that had the focus gets it back. The
// window system is asked only after the box's caller is done: asked now,
// for the window under the box, a window manager keeps that window in
// front of the one the caller shows on the box's answer (the slip preview
// after "Yes"); so the last window shown by then is the one asked for.
class KeyboardReturn {
 public:
  KeyboardReturn() : window_(QApplication::activeWindow()), control_(QApplication::focusWidget()) {}
  ~KeyboardReturn() {
    if (window_ == nullptr || !window_->isVisible()) return;
    QApplication::setActiveWindow(window_);  // for the next key
    if (control_ != nullptr && control_->window() == window_ && control_->isVisible()) {
      control_->setFocus(Qt::ActiveWindowFocusReason);
    }
    new FrontAfterBox(window_);
  }
  KeyboardReturn(const KeyboardReturn&) = delete;
  KeyboardReturn& operator=(const KeyboardReturn&) = delete;

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> control_;
};

bool AskText(const std::string& caption, const std::string& prompt, std::string& value,
             QLineEdit::EchoMode echo) {
  const KeyboardReturn keyboard;
  bool ok = false;
  const QString typed = QInputDialog::getText(QApplication::activeWindow(), ToQString(caption),
                                              ToQString(prompt), echo, ToQString(value), &ok);
  if (ok) value = ToCp874(typed);
  return ok;
}

// A text taller than the screen allows (a repair's log) would push the
// box's buttons and its last lines off the screen: it is shown in a
// scrolling view in the label's place, scrolled to its end, where such a
// text says how it ended, with the box within the screen.
void FitToScreen(QMessageBox& box, const QString& text) {
  const QScreen* screen =
      box.parentWidget() != nullptr ? box.parentWidget()->screen() : QApplication::primaryScreen();
  const QRect room = screen->availableGeometry();
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (label == nullptr || grid == nullptr) return;
  const int width = std::min(640, room.width() * 4 / 5);
  const int height = box.fontMetrics()
                         .boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text)
                         .height();
  const int most = room.height() / 2;
  if (height <= most) return;
  auto* view = new QPlainTextEdit(QString(text).remove(u'\r').trimmed(), &box);
  view->setObjectName(QStringLiteral("longText"));
  view->setReadOnly(true);
  view->setFixedSize(width, most);
  view->moveCursor(QTextCursor::End);  // in view once shown
  int row = 0, column = 0, rows = 0, columns = 0;
  grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
  label->hide();
  label->clear();
  grid->addWidget(view, row, column, rows, columns);
}

}  // namespace

TModalResult QtDialogs::MessageDlg(const std::string& text, TMsgDlgType type,
                                   TMsgDlgButtons buttons) {
  return TitledMessageDlg(text, ToCp874(BoxCaption(type)), type, buttons);
}

TModalResult QtDialogs::TitledMessageDlg(const std::string& text, const std::string& title,
                                         TMsgDlgType type, TMsgDlgButtons buttons) {
  const KeyboardReturn keyboard;
  QMessageBox box(BoxIcon(type), ToQString(title), ToQString(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  for (const auto& [button, answer] : kButtons) {
    if (buttons & button) box.addButton(QtButton(button));
  }
  if (box.buttons().isEmpty()) box.addButton(QMessageBox::Ok);
  FitToScreen(box, ToQString(text));
  box.exec();
  const QAbstractButton* pressed = box.clickedButton();
  for (const auto& [button, answer] : kButtons) {
    if (pressed != nullptr && pressed == box.button(QtButton(button))) return answer;
  }
  return ClosedAnswer(buttons);
}

bool QtDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                           std::string& value) {
  return AskText(caption, prompt, value, QLineEdit::Normal);
}

bool QtDialogs::PasswordQuery(const std::string& caption, const std::string& prompt,
                              std::string& value) {
  return AskText(caption, prompt, value, QLineEdit::Password);
}

bool QtDialogs::SaveDialog(TSaveDialog& dialog) {
  const KeyboardReturn keyboard;
  QFileDialog box(QApplication::activeWindow(), ToQString(dialog.title));
  box.setOption(QFileDialog::DontUseNativeDialog);
  box.setOption(QFileDialog::DontConfirmOverwrite, !dialog.overwrite_prompt);
  box.setAcceptMode(QFileDialog::AcceptSave);
  box.setNameFilter(QtFilter(dialog.filter));
  box.setDefaultSuffix(ToQString(dialog.default_ext));
  if (!dialog.file_name.empty()) box.selectFile(QFile::decodeName(dialog.file_name.c_str()));
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
  dialog.file_name = QFile::encodeName(box.selectedFiles().front()).toStdString();
  return true;
}

bool QtDialogs::FontDialog(TFontChoice& font) {
  const KeyboardReturn keyboard;
  QFont initial(ToQString(font.name), font.size, font.bold ? QFont::Bold : QFont::Normal,
                font.italic);
  initial.setUnderline(font.underline);
  initial.setStrikeOut(font.strike_out);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, initial, QApplication::activeWindow(), QString(),
                                            QFontDialog::DontUseNativeDialog);
  if (!ok) return false;
  font = {ToCp874(chosen.family()), chosen.pointSize(), chosen.bold(),
          chosen.italic(),          chosen.underline(), chosen.strikeOut()};
  return true;
}

bool QtDialogs::ColorDialog(TColorRgb& color) {
  const KeyboardReturn keyboard;
  const QColor chosen = QColorDialog::getColor(QColor::fromRgb(color), QApplication::activeWindow(),
                                               QString(), QColorDialog::DontUseNativeDialog);
  if (!chosen.isValid()) return false;
  color = chosen.rgb() & 0xFFFFFFu;
  return true;
}

}  // namespace plat::ui
