#pragma once

// Pages opened with the desktop's default handler, as the help items and the
// about box open them.

#include <QString>

namespace app {

// The maker's web page.
inline constexpr char kMakerWebPage[] = "https://www.corvi.example/";

// Opens `name`: a web address ("https://..."), or a file name, which is read
// with "/" for every backslash and against the current directory when
// relative. Where the desktop cannot open it, an information box says so
// with the page's path or address.
void OpenShellPage(const QString& name);

}  // namespace app
