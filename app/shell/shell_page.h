#pragma once

// Pages opened with the desktop's default handler, as the help items and the
// about box open them.

#include <QString>

namespace app {

// The maker's web page.
inline constexpr char kMakerWebPage[] = "https://www.corvi.example/";

// Opens `name`: a web address ("https://..."), or a file name, which is read
// with "/" for every backslash and against the current directory when
// relative. The result is not checked: a page that cannot be opened
// reports nothing.
void OpenShellPage(const QString& name);

}  // namespace app
