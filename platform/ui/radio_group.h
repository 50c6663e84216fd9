#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;

namespace plat::ui {

// A captioned group of radio buttons made from a list of item texts, read
// and set by the index of the checked item; -1 means none is checked (also
// after SetItems). Items fill the columns top to bottom.
class RadioGroup : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(QStringList items READ Items WRITE SetItems)
  Q_PROPERTY(int itemIndex READ ItemIndex WRITE SetItemIndex)
  Q_PROPERTY(int columns READ Columns WRITE SetColumns)

 public:
  explicit RadioGroup(QWidget* parent = nullptr);

  QStringList Items() const { return items_; }
  void SetItems(const QStringList& items);
  int ItemIndex() const;
  // An index outside the items checks none.
  void SetItemIndex(int index);
  int Columns() const { return columns_; }
  void SetColumns(int columns);

 signals:
  // The user checked an item.
  void clicked();

 private:
  void Rebuild();

  QStringList items_;
  int columns_ = 1;
  QButtonGroup* buttons_;
  QGridLayout* layout_;
};

}  // namespace plat::ui
