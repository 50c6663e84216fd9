#include "app/shell/shell_page.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "app/shop/data_folder.h"

namespace app {

void OpenShellPage(const QString& name) {
  const bool web =
      name.startsWith(QLatin1String("http://")) || name.startsWith(QLatin1String("https://"));
  const QUrl url = web ? QUrl(name)
                       : QUrl::fromLocalFile(QDir::current().absoluteFilePath(
                             QString::fromStdString(LocalPath(name.toStdString()))));
  QDesktopServices::openUrl(url);
}

}  // namespace app
