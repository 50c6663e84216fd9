#pragma once

// Printout layouts as one base and thin variants (slips, rental reports,
// member cards). A variant file (forms/<name>.report, a Qt resource under
// /forms) names its "base" layout and says only what differs from it:
//   "paper":  the paper, replacing the base's;
//   "set":    { element name: { property: value } } merged into the
//             base's elements of that name, in whichever band;
//   "add":    { band name: [ elements ] } appended to the base's bands;
//   "preprintedKeep": [ names ] the frames and fixed captions that stay on
//             in pre-printed mode (the base's list when not given).
// A file without "base" is a complete layout (layout_reader.h).

#include <QString>
#include <QStringList>

namespace plat::report {
class TQuickRep;
}

namespace app {

// Reads layout `name` with its bases into the empty `report` and gives the
// pre-printed list. Raises plat::Exception when a file is missing or not a
// layout.
void ReadLayoutVariant(const QString& name, plat::report::TQuickRep& report,
                       QStringList& preprinted_keep);

}  // namespace app
