#pragma once

#include <QLabel>
#include <string>

namespace plat::ui {

// A picture from a BMP or JPEG file, drawn at its own size or stretched to
// the control.
class Picture : public QLabel {
  Q_OBJECT
  Q_PROPERTY(bool stretch READ Stretch WRITE SetStretch)

 public:
  explicit Picture(QWidget* parent = nullptr);

  // Shows the file's picture and returns true; false, with the picture
  // emptied, when the file is missing or cannot be read as a picture. The
  // path is a local one (LocalPath), spelled as the file system spells it.
  bool LoadFromFile(const std::string& path);
  bool Stretch() const { return hasScaledContents(); }
  void SetStretch(bool stretch) { setScaledContents(stretch); }
};

}  // namespace plat::ui
