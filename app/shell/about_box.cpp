// The about box: form TAboutMe.
#include "app/shell/about_box.h"

#include <QFile>
#include <QStyle>

#include "app/shell/shell_page.h"
#include "platform/rtl/exception.h"
#include "platform/ui/control_color.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

constexpr char kTextFile[] = "Shelfwise30LC.txt";
constexpr char16_t kLine[] = u"โปรแกรมบริหารห้องสมุดและร้านเข่าหนังสือ";
const QColor kPurple(0x80, 0x00, 0x80);

// Reads the whole file as UTF-8. An empty path means that the file was not found, so the error
// then explains that in place of a path; when a path exists but does not open, the error names it.
QString ReadText(const QString& file_name) {
  const QString path = ShippedFilePath(file_name);
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    const QString why = path.isEmpty() ? ShippedFileMissingText() : path;
    throw plat::Exception(plat::ui::ToCp874(
        QString::fromUtf8("เปิดไฟล์ \"%1\" ไม่ได้\n").arg(file_name) + why));
  }
  return QString::fromUtf8(file.readAll());
}

}  // namespace

TAboutMe::TAboutMe(QWidget* parent) : ChildWindow("TAboutMe", parent) {
  form.setupUi(this);
  SetBorderStyle(Border::kFixed);
  // No border icons: the picture closes the box.
  SetBorderIcons({.system_menu = false, .minimize = false, .maximize = false});
  SetStartCentered(true);
  plat::ui::SetControlColor(*form.Panel1, kPurple);
  // The casts give the braced list one element type, which the range-for needs to deduce it.
  for (QWidget* text : {static_cast<QWidget*>(form.Label1), static_cast<QWidget*>(form.Label2),
                        static_cast<QWidget*>(form.Label3), static_cast<QWidget*>(form.Label4)}) {
    plat::ui::SetFontColor(*text, Qt::white);
  }
  plat::ui::SetControlColor(*form.Memo1, Qt::white);
  plat::ui::SetFontColor(*form.Memo1, Qt::black);
  form.Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogCloseButton).pixmap(32, 32));
  connect(form.Image1, &plat::ui::Label::clicked, this, &QWidget::close);
  connect(form.Label4, &plat::ui::Label::clicked, this,
          [] { OpenShellPage(QString::fromLatin1(kMakerWebPage)); });
  // The hover effect takes two handlers: moving over Label4 turns it yellow, and moving over
  // Panel1 turns it white again. Nothing else here resets the colour, so it stays yellow until the
  // panel next sees the mouse.
  connect(form.Label4, &plat::ui::Label::mouseMoved, this,
          [this] { plat::ui::SetFontColor(*form.Label4, Qt::yellow); });
  connect(form.Panel1, &plat::ui::Panel::mouseMoved, this,
          [this] { plat::ui::SetFontColor(*form.Label4, Qt::white); });
}

void TAboutMe::FormActivate() {
  if (!FirstActivation()) return;
  // Cleared before the file is read, so a read that throws is not tried again when the box is
  // activated later.
  SetFirstActivation(false);
  plat::ui::RunUserAction([this] {
    // Comes first because it is the step that can throw.
    form.Memo1->setPlainText(ReadText(QString::fromLatin1(kTextFile)));
    form.Label1->setText(QStringLiteral("Corvi Shelfwise"));
    form.Label2->setText(QString::fromUtf16(kLine));
    form.Label3->setText(QStringLiteral("VER 3.0"));
    form.Label4->setText(QString::fromLatin1(kMakerWebPage));
  });
}

void OpenAboutMe(plat::ui::MainFrame& frame) {
  frame.ShowChild(new TAboutMe);
}

}  // namespace app
