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
// than the one it was built in. Empty where none holds it.
QString ShippedFilePath(const QString& name);

// For a file no such folder holds: that it was not found, and the folders
// looked in, one a line.
QString ShippedFileMissingText();

// Opens `name`: a web address ("https://..."), or a file that comes with the
// program (ShippedFilePath). An information box says where it was looked
// for when no folder holds it, and the page's path or address where the
// desktop cannot open it.
void OpenShellPage(const QString& name);

}  // namespace app
