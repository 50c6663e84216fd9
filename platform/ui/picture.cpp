/*
 * Loads an image file into a label, and empties the label when the file cannot be read.
 */
#include "platform/ui/picture.h"

#include <QFile>
#include <QPixmap>

namespace plat::ui {

Picture::Picture(QWidget* parent) : QLabel(parent) {}

bool Picture::LoadFromFile(const std::string& path) {
  QPixmap picture;
  if (!picture.load(QFile::decodeName(path.c_str()))) {
    clear();
    return false;
  }
  setPixmap(picture);
  return true;
}

}  // namespace plat::ui
