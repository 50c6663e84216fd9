#pragma once

// The texts every register shows, code page 874.

namespace app {

// "ขณะนี้ ไม่สามารถบันทึกข้อมูลได้ ": a save that the engine refused or that
// changed no row.
inline constexpr char kSaveFailedText[] =
    "\xa2\xb3\xd0\xb9\xd5\xe9 \xe4\xc1\xe8\xca\xd2\xc1\xd2\xc3\xb6\xba\xd1\xb9\xb7\xd6\xa1\xa2\xe9"
    "\xcd\xc1\xd9\xc5\xe4\xb4\xe9 ";
// "ข้อมูลไม่ครบ ไม่สามารถบันทึกได้": a save without a code.
inline constexpr char kIncompleteText[] =
    "\xa2\xe9\xcd\xc1\xd9\xc5\xe4\xc1\xe8\xa4\xc3\xba \xe4\xc1\xe8\xca\xd2\xc1\xd2\xc3\xb6\xba\xd1"
    "\xb9\xb7\xd6\xa1\xe4\xb4\xe9";
// "รหัสข้อมูลซ้ำ ...": the typed code belongs to another row.
inline constexpr char kDuplicateCodeText[] =
    "\xc3\xcb\xd1\xca\xa2\xe9\xcd\xc1\xd9\xc5\xab\xe9\xd3 ...";
// "ต้องการลบข้อมูลนี้ ?": the question before a delete.
inline constexpr char kDeleteQuestionText[] =
    "\xb5\xe9\xcd\xa7\xa1\xd2\xc3\xc5\xba\xa2\xe9\xcd\xc1\xd9\xc5\xb9\xd5\xe9 ?";

}  // namespace app
