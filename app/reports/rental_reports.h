#pragma once

// The openers of the rental side's report windows, for the main menu: each
// shows a new window of its kind as a child window of the frame.

#include "platform/ui/main_frame.h"

namespace app {

// "สินค้าระหว่างเช่า-ยืม": TRflag1, items out on rent.
void OpenRentalLinesOut(plat::ui::MainFrame& frame);
// "สินค้าคืน..กรณีปกติ": TRflag2, items returned on time.
void OpenReturnedOnTime(plat::ui::MainFrame& frame);
// "สินค้าส่งคืนแล้ว.. แต่เกินกำหนดเสียค่าปรับ": TRflag3, items returned late.
void OpenReturnedLate(plat::ui::MainFrame& frame);
// "สินค้าเกินกำหนดแล้ว.. ยังไม่ส่งคืน": TRflag4, items overdue.
void OpenOverdueLines(plat::ui::MainFrame& frame);
// "สินค้าที่เช่า-ยืม  ตามความนิยม": TRproduct2, popular items.
void OpenPopularItems(plat::ui::MainFrame& frame);
// "ทะเบียนสมาชิก (เช่า-ยืม)": TRmember1, the member list.
void OpenMemberList(plat::ui::MainFrame& frame);
// "รายรับ ( เช่า )": TRdebit1, rental income.
void OpenRentalIncome(plat::ui::MainFrame& frame);

}  // namespace app
