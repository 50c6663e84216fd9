// Included before every C++ file by GCC 12: its -Wrestrict takes the
// standard string's own copy, inlined at -O2, for an overlap of exabytes
// (a known false alarm of that release). The pragmas cover the header's
// lines only, so an overlap in our code is still reported.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include <string>
#pragma GCC diagnostic pop
