#pragma once

namespace plat {
class TField;
}

namespace plat::ui {

// How many characters a box may take for `field`: as many as the text field
// stores (code page 874 has one byte a character), so that nothing typed is
// cut off silently when it is stored; any length (QLineEdit's largest) for
// another field or none.
int TextLimitOf(const TField* field);

}  // namespace plat::ui
