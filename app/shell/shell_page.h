#pragma once

// Pages opened with the desktop's default handler, as the help items and the
// about box open them.

#include <QString>

namespace app {

// The maker's web page.
inline constexpr char kMakerWebPage[] = "https://www.corvi.example/";

// Where a file that comes with the program (the about text, the help pages)
// is read: `name`, with "/" for every backslash, in the current directory
// when it is there, otherwise beside the program, otherwise in the data
// folder; a program started from a desktop shortcut runs in another folder
// than the one it was built in. Where none holds it, the current directory's
// path, so that what is told names the first place looked in.
QString ShippedFilePath(const QString& name);

// Opens `name`: a web address ("https://..."), or a file that comes with the
// program (ShippedFilePath). Where the desktop cannot open it, an information
// box says so with the page's path or address.
void OpenShellPage(const QString& name);

}  // namespace app
