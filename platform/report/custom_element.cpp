/*
 * Places an attached object's drawing on the page: Print supplies a paint function, which travels
 * in the item for the painter to call later.
 */
#include "platform/report/custom_element.h"

namespace plat::report {

void TQRCustom::Place(const PrintContext& context, QPoint band_origin,
                      std::vector<PlacedItem>& out) {
  if (!context.final_pass || printable_ == nullptr) return;
  PlacedItem item;
  item.kind = PlacedItem::Kind::kCustom;
  item.box = BoxAt(band_origin);
  // Print receives the item's own box, so a size it sets there is the one placed.
  item.paint = printable_->Print(context, item.box);
  if (!item.paint) return;
  item.name = Name();
  out.push_back(std::move(item));
}

}  // namespace plat::report
