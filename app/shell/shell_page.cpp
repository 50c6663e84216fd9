/*
 * Opens help and web pages with the desktop's default handler and finds the shipped files among
 * them. OpenShellPage passes a web address straight on; other names go through ShippedFilePath,
 * which tries the folders of ShippedFileFolders in turn. ShippedFileMissingText lists those same
 * folders, so the message names the places that were searched.
 */
#include "app/shell/shell_page.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/shop/app_values.h"
#include "app/shop/data_folder.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

// The folders a shipped file is looked for in, in order, each once.
QStringList ShippedFileFolders() {
  QStringList folders;
  for (const QString& folder :
       {QDir::currentPath(), QCoreApplication::applicationDirPath(),
        QString::fromStdString(LocalPath(data_path))}) {
    if (folder.isEmpty()) continue;
    // Made absolute before the comparison, so the current directory and the program's folder are
    // searched and listed once when they are the same.
    const QString absolute = QDir(folder).absolutePath();
    if (!folders.contains(absolute)) folders << absolute;
  }
  return folders;
}

}  // namespace

QString ShippedFilePath(const QString& name) {
  const QString local = QString::fromStdString(LocalPath(name.toStdString()));
  for (const QString& folder : ShippedFileFolders()) {
    const QString path = QDir(folder).absoluteFilePath(local);
    // A directory of that name does not count, so the search goes on to the next folder.
    if (QFileInfo(path).isFile()) return path;
  }
  return {};
}

QString ShippedFileMissingText() {
  return QString::fromUtf8("ไม่พบในโฟลเดอร์ที่เปิดโปรแกรม โฟลเดอร์ของโปรแกรม และโฟลเดอร์ข้อมูล:\n") +
         ShippedFileFolders().join(QLatin1Char('\n'));
}

void OpenShellPage(const QString& name) {
  const bool web =
      name.startsWith(QLatin1String("http://")) || name.startsWith(QLatin1String("https://"));
  const QString path = web ? QString() : ShippedFilePath(name);
  if (!web && path.isEmpty()) {
    // The name is filled in before the folder list is appended, so a percent sign in a folder's
    // path is not taken for a placeholder.
    plat::ShowInformation(plat::ui::ToCp874(
        QString::fromUtf8("เปิดหน้า \"%1\" ไม่ได้\n").arg(name) + ShippedFileMissingText()));
    return;
  }
  const QUrl url = web ? QUrl(name) : QUrl::fromLocalFile(path);
  if (QDesktopServices::openUrl(url)) return;
  // A desktop without a handler for the page does nothing at all, which the
  // clerk would take for a menu item that works.
  plat::ShowInformation(plat::ui::ToCp874(
      QString::fromUtf8("เปิดหน้านี้ไม่ได้ เครื่องนี้ไม่มีโปรแกรมที่เปิดหน้าเว็บ (HTML) ได้:\n%1\n\n"
                        "ให้เปิดหน้านี้ด้วยเว็บเบราว์เซอร์เอง")
          .arg(web ? name : url.toLocalFile())));
}

}  // namespace app
