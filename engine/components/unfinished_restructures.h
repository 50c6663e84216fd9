#pragma once

// A restructure builds a table's successor under a name of its own, made of
// a prefix and a number and short whatever the table's name, and gives it
// the table's name only once it is whole (TRZTable::RestructureTable). A
// successor still under such a name was left by a restructure that was cut
// short: it holds a part of the records at most, and the table it was meant
// for is as it was before.

#include <string>

namespace rz {

class TRZDatabase;

// A name for a new successor: "~Restructure~" and a number.
std::string NewSuccessorName();
// Whether the name is "~", a name, "~" and digits: that of a successor, also
// of one made when successors carried their table's name between the "~".
bool IsRestructureSuccessor(const std::string& table_name);
// Drops the successors the database's file holds, except those another
// user is building (they are open there) and those that cannot be read;
// an open for reading only leaves them. Never raises.
void DropUnfinishedRestructures(TRZDatabase& database);

}  // namespace rz
