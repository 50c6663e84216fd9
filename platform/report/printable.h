#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <vector>

#include "platform/report/length.h"
#include "platform/report/page_model.h"

namespace plat::report {

class TQuickRep;

// What an element may read while its band is placed.
struct PrintContext {
  const TQuickRep* report = nullptr;
  int page_number = 0;
  int detail_number = 0;  // records the run has reached, 1 for the first
  bool final_pass = false;
  QDateTime started;  // the start of the run, for date and time elements
};

// An element of a band: a box in the band (from the band's top left corner)
// and what it prints there. Disabled elements print nothing.
class TQRPrintable {
 public:
  explicit TQRPrintable(QString name) : name_(std::move(name)) {}
  virtual ~TQRPrintable() = default;
  TQRPrintable(const TQRPrintable&) = delete;
  TQRPrintable& operator=(const TQRPrintable&) = delete;

  const QString& Name() const { return name_; }
  Length Left() const { return left_; }
  Length Top() const { return top_; }
  Length Width() const { return width_; }
  Length Height() const { return height_; }
  void SetLeft(Length value) { left_ = value; }
  void SetTop(Length value) { top_ = value; }
  void SetWidth(Length value) { width_ = value; }
  void SetHeight(Length value) { height_ = value; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

  // The element's entry in the layout file, for properties only a custom
  // element understands.
  const QJsonObject& Properties() const { return properties_; }
  void SetProperties(QJsonObject properties) { properties_ = std::move(properties); }

  // Adds what the element prints to `out`, its band's top left corner lying
  // at `band_origin` (tenths of a millimetre on the page).
  virtual void Place(const PrintContext& context, QPoint band_origin,
                     std::vector<PlacedItem>& out) = 0;

 protected:
  // The element's box on the page, in whole tenths of a millimetre.
  QRect BoxAt(QPoint band_origin) const;

 private:
  QString name_;
  Length left_, top_, width_, height_;
  bool enabled_ = true;
  QJsonObject properties_;
};

}  // namespace plat::report
