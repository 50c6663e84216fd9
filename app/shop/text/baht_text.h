#pragma once

#include <string>
#include <string_view>

namespace app {

// An amount of money in Thai words for printed documents (code page 874),
// rounded to satang: " หนึ่งพัน สองร้อยห้าสิบบาท เจ็ดสิบห้าสตางค์ " for
// 1250.75, "หนึ่งล้าน บาทถ้วน" for 1000000 (a result without millions begins
// with a blank). Zero and negative amounts give "ศูนย์บาทถ้วน". Raises
// plat::EConvertError for a text that is not a number and for an amount of
// a thousand million baht or more, which the words do not reach.
std::string ThaiBahtText(std::string_view amount);

}  // namespace app
