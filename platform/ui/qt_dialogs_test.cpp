/*
 * Opens the Qt service's real boxes and answers them from code, checking what the caller gets
 * back, what the boxes show, and that the headless service gives the same results. A dialog call
 * blocks until its box closes, so each test first hands driver::WhenModal a callback; that
 * callback inspects the box, then clicks, accepts or rejects it, which lets the call return. The
 * QtDialogs object has to outlive the calls, because it is the installed service only while it
 * lives.
 */
#include "platform/ui/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QPushButton>
#include <memory>
#include <variant>

#include "engine/components/password_dialog.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/testing_demo_window.h"

namespace plat::ui {
namespace {

// One user's answer, given to the Qt boxes through their buttons and to the
// headless service through its queues.
struct Answer {
  // A result stands for a pressed button, a text for what is typed or picked; an empty optional
  // means that the user cancels.
  std::variant<TModalResult, std::optional<std::string>> value;
};

// Answers the next Qt box or dialog as `answer` says, and takes its picture.
void AnswerQtBox(const Answer& answer, const QString& picture) {
  // The callback runs after this function has returned, so it holds copies of both arguments.
  driver::WhenModal([answer, picture](QWidget& dialog) {
    driver::SavePicture(dialog, testing::PictureDir() + "/" + picture);
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      const TModalResult result = std::get<TModalResult>(answer.value);
      box->button(result == mrYes  ? QMessageBox::Yes
                  : result == mrNo ? QMessageBox::No
                                   : QMessageBox::Ok)
          ->click();
      return;
    }
    const std::optional<std::string> text = std::get<std::optional<std::string>>(answer.value);
    if (!text) {
      static_cast<QDialog&>(dialog).reject();
      return;
    }
    if (auto* input = qobject_cast<QInputDialog*>(&dialog)) {
      input->setTextValue(QString::fromStdString(*text));
    } else if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      files->selectFile(QString::fromStdString(*text));
    }
    // QFileDialog makes accept protected, so the call goes through QDialog; accept is virtual, so
    // the dialog's own version still runs.
    static_cast<QDialog&>(dialog).accept();
  });
}

TEST(QtDialogsTest, QtAndHeadlessServicesAnswerTheSameCallsAlike) {
  driver::Application();
  const std::string dir = testing::PictureDir().toStdString();
  // "ต้องการลบข้อมูลนี้ ?" and "กำหนดเลขที่ใบสำคัญครั้งแรก"
  const std::string kDelete =
      "\xb5\xe9\xcd\xa7\xa1\xd2\xc3\xc5\xba\xa2\xe9\xcd\xc1\xd9\xc5\xb9\xd5\xe9 ?";
  const std::string kFirstNumber =
      "\xa1\xd3\xcb\xb9\xb4\xe0\xc5\xa2\xb7\xd5\xe8\xe3\xba\xca\xd3\xa4\xd1\xad\xa4\xc3\xd1\xe9\xa7"
      "\xe1\xc3\xa1";
  struct Call {
    Answer answer;
    std::function<std::string()> run;  // the call and what it gave, as text
    const char* picture;
  };
  // The checks at the end pick results by index, so the order of these rows matters and a new one
  // belongs last.
  const std::vector<Call> calls = {
      {{mrYes}, [&] { return std::to_string(AskYesNo(kDelete)); }, "ui_confirm.png"},
      {{mrNo}, [&] { return std::to_string(AskYesNo(kDelete)); }, "ui_confirm_no.png"},
      {{mrOk},
       [&] {
         ShowInformation(kFirstNumber);
         return std::string();
       },
       "ui_information.png"},
      {{std::optional<std::string>("001007")},
       [&] { return InputBox("Shelfwise", kFirstNumber, "000001"); },
       "ui_input.png"},
      {{std::optional<std::string>()},
       [&] { return InputBox("Shelfwise", kFirstNumber, "000001"); },
       "ui_input_cancel.png"},
      {{std::optional<std::string>("secret")},
       [&] {
         std::string password = "old";
         return std::to_string(rz::AskDatabasePassword(password, "dat_rent.abs")) + password;
       },
       "ui_password.png"},
      {{std::optional<std::string>(dir + "/ui_types.html")},
       [&] {
         // The final false turns the overwrite question off; otherwise a file of that name already
         // there would open a second box over this one.
         TSaveDialog save{"Export", "HTML file|*.htm;*.html", "html", "", false};
         return std::to_string(Dialogs().SaveDialog(save)) + save.file_name;
       },
       "ui_save.png"},
  };
  std::vector<std::string> qt_results, headless_results;
  {
    // The rows do not name a service, so the same lambdas run twice: here against Qt, and in the
    // next block against the headless queues.
    QtDialogs qt;
    for (const Call& call : calls) {
      AnswerQtBox(call.answer, call.picture);
      qt_results.push_back(call.run());
    }
  }
  {
    HeadlessDialogs headless;
    for (const Call& call : calls) {
      if (auto* result = std::get_if<TModalResult>(&call.answer.value)) {
        headless.QueueAnswer(*result);
      } else {
        headless.QueueInput(std::get<std::optional<std::string>>(call.answer.value));
      }
      headless_results.push_back(call.run());
    }
  }
  EXPECT_EQ(qt_results, headless_results);
  // Equal lists could be equally wrong, so some values are pinned: the typed number, the default
  // kept on cancel, and "1" (true as text) followed by the password or the path.
  EXPECT_EQ(qt_results[3], "001007");
  EXPECT_EQ(qt_results[4], "000001");
  EXPECT_EQ(qt_results[5], "1secret");
  EXPECT_EQ(qt_results[6], "1" + dir + "/ui_types.html");
}

TEST(QtDialogsTest, ABoxShowsItsOwnTitleOrThatOfItsType) {
  driver::Application();
  QtDialogs qt;
  // "ต้องการพิมพ์ ใบเช่า... หรือไม่" under "พิมพ์"
  const std::string kPrint =
      "\xb5\xe9\xcd\xa7\xa1\xd2\xc3\xbe\xd4\xc1\xbe\xec \xe3\xba\xe0\xaa\xe8\xd2... "
      "\xcb\xc3\xd7\xcd\xe4\xc1\xe8";
  const std::string kPrintTitle = "\xbe\xd4\xc1\xbe\xec";
  QString title;
  // The inner callback runs after answer_yes has returned, so it copies the picture pointer; title
  // is taken by reference because the test reads it afterwards.
  const auto answer_yes = [&title](const char* picture) {
    return [&title, picture](QWidget& dialog) {
      title = dialog.windowTitle();
      driver::SavePicture(dialog, testing::PictureDir() + "/" + picture);
      static_cast<QMessageBox&>(dialog).button(QMessageBox::Yes)->click();
    };
  };
  driver::WhenModal(answer_yes("ui_confirm_titled.png"));
  EXPECT_TRUE(AskYesNo(kPrint, kPrintTitle));
  EXPECT_EQ(title, QString::fromUtf8("พิมพ์"));
  driver::WhenModal(answer_yes("ui_confirm_untitled.png"));
  EXPECT_TRUE(AskYesNo(kPrint));
  EXPECT_EQ(title, "Confirm");
}

// A text of more lines than the screen holds (a repair's log, whose last
// line names the kept file): the box stays within the screen, its OK button
// on it, the text in a view that scrolls, showing its last line at first.
TEST(QtDialogsTest, ATextTallerThanTheScreenScrollsInABoxThatFitsIt) {
  driver::Application();
  QtDialogs qt;
  std::string log;
  // The scrolling view replaces the label only when the text is taller than half the available
  // screen. At 800 pixels the limit is 400, which these 90 lines and the closing one pass even at
  // five pixels a line (455).
  for (int i = 1; i <= 90; ++i) {
    log += "Table 'v_rent': page " + std::to_string(i) + " could not be read.\r\n";
  }
  log += "The original database is kept as '/data/dat_rent.abs.bak3'.\r\n";
  // Set only once the view has been found and examined, so the test fails if the box kept its
  // plain label.
  bool checked = false;
  driver::WhenModal([&](QWidget& dialog) {
    driver::SavePicture(dialog, testing::PictureDir() + "/ui_long_text_box.png");
    const QRect screen = dialog.screen()->availableGeometry();
    EXPECT_LE(dialog.frameGeometry().height(), screen.height());
    EXPECT_TRUE(screen.contains(dialog.geometry())) << dialog.width() << "x" << dialog.height();
    QAbstractButton* ok = static_cast<QMessageBox&>(dialog).button(QMessageBox::Ok);
    EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    auto* view = dialog.findChild<QPlainTextEdit*>("longText");
    if (view != nullptr) {
      // The box drops carriage returns and outer blanks before filling the view, so the expected
      // text gets the same treatment.
      EXPECT_EQ(view->toPlainText().trimmed(), QString::fromStdString(log).remove('\r').trimmed());
      // The cursor was left at the end of the text, so its rectangle lying inside the viewport
      // proves that the view opened scrolled down.
      const QRect last = view->cursorRect(view->textCursor());
      EXPECT_TRUE(view->viewport()->rect().contains(last));
      EXPECT_TRUE(view->cursorForPosition(last.center()).block().text().contains("bak3"));
      checked = true;
    }
    ok->click();
  });
  qt.MessageDlg(log, TMsgDlgType::mtError, mbOK);
  EXPECT_TRUE(checked);
}

TEST(QtDialogsTest, PasswordPromptHidesWhatIsTypedAndSaveDialogAddsTheDefaultExtension) {
  driver::Application();
  QtDialogs qt;
  driver::WhenModal([](QWidget& dialog) {
    auto& input = static_cast<QInputDialog&>(dialog);
    EXPECT_EQ(input.windowTitle(), "Database authentication");
    EXPECT_EQ(input.textEchoMode(), QLineEdit::Password);
    input.reject();
  });
  // A cancelled prompt must not touch the caller's string, and a value set beforehand shows that.
  std::string password = "kept";
  EXPECT_FALSE(rz::AskDatabasePassword(password, ""));
  EXPECT_EQ(password, "kept");

  const QString dir = testing::PictureDir();
  driver::WhenModal([dir](QWidget& dialog) {
    auto& files = static_cast<QFileDialog&>(dialog);
    EXPECT_EQ(files.nameFilters(), QStringList{"HTML file (*.htm *.html)"});
    // Named without an extension on purpose: the default suffix turns ui_export into
    // ui_export.html.
    files.selectFile(dir + "/ui_export");
    static_cast<QDialog&>(files).accept();
  });
  TSaveDialog save{"Export", "HTML file|*.htm;*.html", "html", "", true};
  ASSERT_TRUE(Dialogs().SaveDialog(save));
  EXPECT_EQ(save.file_name, (dir + "/ui_export.html").toStdString());
}

TEST(QtDialogsTest, FontAndColourDialogsAnswerWhatWasChosen) {
  driver::Application();
  QtDialogs qt;
  driver::WhenModal([](QWidget& dialog) {
    auto& fonts = static_cast<QFontDialog&>(dialog);
    EXPECT_EQ(fonts.currentFont().family(), "Liberation Sans");
    fonts.setCurrentFont(QFont("Loma", 14));
    static_cast<QDialog&>(fonts).accept();
  });
  TFontChoice font{"Liberation Sans", 12};
  ASSERT_TRUE(Dialogs().FontDialog(font));
  EXPECT_EQ(font.name, "Loma");
  EXPECT_EQ(font.size, 14);

  driver::WhenModal([](QWidget& dialog) {
    auto& colors = static_cast<QColorDialog&>(dialog);
    colors.setCurrentColor(QColor(0x80, 0, 0));
    colors.accept();
  });
  TColorRgb color = 0;
  ASSERT_TRUE(Dialogs().ColorDialog(color));
  // Red is the high byte: the dialog's opaque 0xFF800000 loses its alpha to the 0xFFFFFF mask and
  // leaves 0x800000.
  EXPECT_EQ(color, 0x800000u);
  // Cancelling gives an invalid QColor, on which the service returns false before writing, so the
  // earlier colour stays.
  driver::WhenModal([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
  EXPECT_FALSE(Dialogs().ColorDialog(color));
  EXPECT_EQ(color, 0x800000u);
}

}  // namespace
}  // namespace plat::ui
